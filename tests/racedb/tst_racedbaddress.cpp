/*
 * Checks RaceDbAddress::parse against a table of URIs. parse_data gives each row the URI, whether
 * it should be accepted, and the host, port, user, database and options expected. parse either
 * compares those fields or, for a refused URI, checks that the reason given is non-empty and never
 * echoes the password.
 */
#include "racedbaddress.h"

#include <QTest>

// A connection URI as libpq reads it, taken apart for Qt's driver; a password never taken.
class TestRaceDbAddress : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

void TestRaceDbAddress::parse_data() {
    QTest::addColumn<QString>("uri");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("options");

    QTest::newRow("full") << "postgresql://line1@db.example:6543/race?sslmode=verify-full" << true
                          << "db.example" << 6543 << "line1"
                          << "race"
                          << "sslmode='verify-full'";
    // With no port in the URI, port is expected as -1; with no user, user is expected to be an
    // empty string.
    QTest::newRow("no_user_no_port")
        << "postgres://10.0.0.5/race" << true << "10.0.0.5" << -1 << ""
        << "race"
        << "";
    // The percent-encoded host decodes to a socket folder path, and the port after it is kept.
    QTest::newRow("socket_folder") << "postgresql://office@%2Fvar%2Frun%2Fpostgresql:5433/race"
                                   << true << "/var/run/postgresql" << 5433 << "office"
                                   << "race"
                                   << "";
    // The brackets around an IPv6 host are not part of the expected host.
    QTest::newRow("ipv6") << "postgresql://[::1]:5432/race" << true << "::1" << 5432 << ""
                          << "race"
                          << "";
    // With no host, host is expected empty; query parameters become options in URI order, each as
    // key='value'.
    QTest::newRow("service") << "postgresql:///race?service=office&connect_timeout=5" << true << ""
                             << -1 << ""
                             << "race"
                             << "service='office';connect_timeout='5'";
    // A null string, since refused rows return before their fields are compared.
    const QString none;
    // Refused, and the refusal never repeats the URI.
    QTest::newRow("password") << "postgresql://line1:s3cret@db/race" << false << none << -1 << none
                              << none << none;
    // Refused even though the password is empty, and no PGPASSFILE hint is checked, because this
    // URI has no "s3cret".
    QTest::newRow("empty_password")
        << "postgresql://line1:@db/race" << false << none << -1 << none << none << none;
    QTest::newRow("password_parameter")
        << "postgresql://db/race?password=s3cret" << false << none << -1 << none << none << none;
    // A value that would end the quoting and add a keyword of its own.
    QTest::newRow("option_injection") << "postgresql://db/race?sslmode=require'%20host='evil"
                                      << false << none << -1 << none << none << none;
    QTest::newRow("unknown_parameter") << "postgresql://db/race?options=-c%20role%3Dx" << false
                                       << none << -1 << none << none << none;
    QTest::newRow("no_database") << "postgresql://db" << false << none << -1 << none << none
                                 << none;
    QTest::newRow("bad_port") << "postgresql://db:port/race" << false << none << -1 << none << none
                              << none;
    QTest::newRow("other_scheme") << "mysql://db/race" << false << none << -1 << none << none
                                  << none;
}

void TestRaceDbAddress::parse() {
    QFETCH(QString, uri);
    QFETCH(bool, taken);
    QString why;
    const std::optional<RaceDbAddress> address = RaceDbAddress::parse(uri, why);
    QCOMPARE(address.has_value(), taken);
    if (!taken) {
        QVERIFY(!why.isEmpty());
        QVERIFY2(!why.contains(QLatin1String("s3cret")), qPrintable(why));
        // Only a URI that actually carries a password is expected to point the user to PGPASSFILE.
        if (uri.contains(QLatin1String("s3cret")))
            QVERIFY2(why.contains(QLatin1String("PGPASSFILE")), qPrintable(why));
        return;
    }
    QTEST(address->host, "host");
    QTEST(address->port, "port");
    QTEST(address->user, "user");
    QTEST(address->database, "database");
    // Joining with ';' makes the list one string: for example, two options give
    // "service='office';connect_timeout='5'".
    QTEST(address->options.join(QLatin1Char(';')), "options");
}

QTEST_GUILESS_MAIN(TestRaceDbAddress)
#include "tst_racedbaddress.moc"
