#include "clocksession.h"
#include "dialogdriver.h"
#include "frmmain.h"
#include "frmstartlist.h"
#include "journal.h"
#include "pgcluster.h"
#include "racedbaddress.h"
#include "racedbschema.h"
#include "racedbsettings.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

// File / Race database ... on a real main window and a real PostgreSQL server: the dialog keeps
// the URI and the station with the other settings and never a password; the window forwards
// its journal's starts there, and the start-times list reads them back, with their station,
// from the race database.
class TestFrmMainRaceDb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void dialogStoresAndRestores();
    void dialogRefusesPassword_data();
    void dialogRefusesPassword();
    void forwardsAndListsWithStation();
    void withoutRaceDbTheListIsAsEver();

private:
    PgCluster m_cluster;
    QTemporaryDir m_dir;
};

namespace {

QString Cell(QTableView *table, int row, int column) {
    return table->model()->index(row, column).data().toString();
}

QStringList Column(QTableView *table, int column) {
    QStringList texts;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        texts << Cell(table, row, column);
    return texts;
}

QString Heading(QTableView *table, int column) {
    return table->model()->headerData(column, Qt::Horizontal).toString();
}

QWidget *OpenStartList(frmMain &w) {
    MenuAction(w, QStringLiteral("mnuStartTimesList"))->trigger();
    return w.findChild<QWidget *>(QStringLiteral("frmStartList"));
}

} // namespace

void TestFrmMainRaceDb::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_cluster.create(), qPrintable(m_cluster.why()));
    QString why;
    const std::optional<RaceDbAddress> owner =
        RaceDbAddress::parse(m_cluster.socketUri(PgCluster::owner()), why);
    QVERIFY2(owner, qPrintable(why));
    {
        QSqlDatabase db = owner->connection(QStringLiteral("owner"));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QVERIFY2(RaceDbSchema::init(db, why), qPrintable(why));
        QVERIFY2(RaceDbSchema::addStation(db, QStringLiteral("line1"), why), qPrintable(why));
        QVERIFY2(RaceDbSchema::addStation(db, QStringLiteral("line2"), why), qPrintable(why));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("owner"));
    // line1's PC is also the office's: it reads every line.
    QVERIFY2(m_cluster.sql(QStringLiteral("GRANT startclock_office TO line1")),
             qPrintable(m_cluster.why()));
}

void TestFrmMainRaceDb::init() {
    RaceDbSettings::store({});
}

void TestFrmMainRaceDb::dialogStoresAndRestores() {
    const QString uri = m_cluster.socketUri(QStringLiteral("line1"));
    Journal journal;
    QVERIFY(journal.open(m_dir.filePath(QStringLiteral("dialog.sqlite"))));
    {
        ClockSession session;
        frmMain w(session);
        const DialogRun run = RunDialog(w, QStringLiteral("mnuRaceDb"), [&](QDialog &dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Race database"));
            QCOMPARE(dialog.findChild<QLineEdit *>("txtUri")->text(), QString());
            QCOMPARE(dialog.findChild<QLabel *>("lblState")->text(), QStringLiteral("not set"));
            dialog.findChild<QLineEdit *>("txtUri")->setText(uri);
            dialog.findChild<QLineEdit *>("txtStation")->setText(QStringLiteral("line1"));
            QTest::mouseClick(dialog.findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
        });
        QVERIFY(run.opened);
        QVERIFY(!run.openAfterDrive);
        QCOMPARE(RaceDbSettings::load().uri, uri);
        QCOMPARE(RaceDbSettings::load().station, QStringLiteral("line1"));
        // No journal yet: nothing forwards until there is one.
        QCOMPARE(w.raceDbState(), QString());
        w.setJournal(&journal, QString());
        QTRY_COMPARE_WITH_TIMEOUT(w.raceDbState(), QStringLiteral("connected"), 15000);
    }
    // The next run finds them, and the dialog shows the connection as it goes.
    ClockSession session;
    frmMain w(session);
    w.setJournal(&journal, QString());
    const DialogRun run = RunDialog(w, QStringLiteral("mnuRaceDb"), [&](QDialog &dialog) {
        QCOMPARE(dialog.findChild<QLineEdit *>("txtUri")->text(), uri);
        QCOMPARE(dialog.findChild<QLineEdit *>("txtStation")->text(), QStringLiteral("line1"));
        QTRY_COMPARE_WITH_TIMEOUT(dialog.findChild<QLabel *>("lblState")->text(),
                                  QStringLiteral("connected"), 15000);
        // Emptied: no race database any more.
        dialog.findChild<QLineEdit *>("txtUri")->clear();
        QTest::mouseClick(dialog.findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
    });
    QVERIFY(run.opened);
    QVERIFY(!run.openAfterDrive);
    QVERIFY(!RaceDbSettings::load().isSet());
    QCOMPARE(w.raceDbState(), QString());
}

void TestFrmMainRaceDb::dialogRefusesPassword_data() {
    QTest::addColumn<QString>("uri");
    QTest::newRow("user-info") << "postgresql://line1:secret@localhost/race";
    QTest::newRow("query") << "postgresql://line1@localhost/race?password=secret";
    QTest::newRow("query-after-another")
        << "postgresql://line1@localhost/race?sslmode=require&password=secret";
}

void TestFrmMainRaceDb::dialogRefusesPassword() {
    QFETCH(QString, uri);
    const RaceDbSettings before{m_cluster.socketUri(QStringLiteral("line2")), QString()};
    RaceDbSettings::store(before);
    ClockSession session;
    frmMain w(session);
    QString problem;
    const DialogRun run = RunDialog(w, QStringLiteral("mnuRaceDb"), [&](QDialog &dialog) {
        dialog.findChild<QLineEdit *>("txtUri")->setText(uri);
        QTest::mouseClick(dialog.findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
        auto *label = dialog.findChild<QLabel *>("lblProblem");
        problem = label->isVisible() ? label->text() : QString();
    });
    QVERIFY(run.opened);
    // Still open, saying why; nothing stored, and the password nowhere in the settings.
    QVERIFY(run.openAfterDrive);
    QVERIFY2(problem.contains(QStringLiteral("password")), qPrintable(problem));
    QVERIFY(!problem.contains(QStringLiteral("secret")));
    QCOMPARE(RaceDbSettings::load().uri, before.uri);
    const QString settingsFile =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/startclock-controller/ports.conf");
    QFile file(settingsFile);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(settingsFile));
    QVERIFY(!file.readAll().contains("secret"));
}

void TestFrmMainRaceDb::forwardsAndListsWithStation() {
    // Another line's start, a minute before this PC's.
    const QDateTime earlier = QDateTime::currentDateTimeUtc().addSecs(-60);
    QVERIFY2(m_cluster.sql(QStringLiteral("INSERT INTO starts (station, station_seq, "
                                          "start_number, clock_time, source, simulated, "
                                          "received_utc, last_received_utc) VALUES ('line2', "
                                          "1, 101, '09:59:01.50', '/dev/ttyUSB1', false, "
                                          "'%1', '%1')")
                               .arg(earlier.toString(Qt::ISODateWithMs))),
             qPrintable(m_cluster.why()));
    RaceDbSettings::store({m_cluster.socketUri(QStringLiteral("line1")), QString()});
    Journal journal;
    QVERIFY(journal.open(m_dir.filePath(QStringLiteral("window.sqlite"))));
    ClockSession session;
    frmMain w(session);
    w.setJournal(&journal, QString());
    QTRY_COMPARE_WITH_TIMEOUT(w.raceDbState(), QStringLiteral("connected"), 15000);
    journal.addStart(QDateTime::currentMSecsSinceEpoch(),
                     {7, QStringLiteral("10:00:01.25"), {}, {}},
                     {QStringLiteral("/dev/ttyUSB0"), false});
    journal.flush();
    QString stored;
    QTRY_VERIFY_WITH_TIMEOUT(
        m_cluster.sql(QStringLiteral("SELECT string_agg(station || ' ' || start_number, ',' "
                                     "ORDER BY received_utc) FROM starts"),
                      &stored) &&
            stored == QStringLiteral("line2 101,line1 7"),
        15000);

    QWidget *list = OpenStartList(w);
    QVERIFY(list);
    auto *table = list->findChild<QTableView *>("tblStarts");
    auto *source = list->findChild<QComboBox *>("cboSource");
    QVERIFY(source->isVisible());
    QCOMPARE(source->currentText(), QStringLiteral("This PC's journal"));
    QCOMPARE(Column(table, 0), QStringList({"7"}));

    source->setCurrentIndex(source->findText(QStringLiteral("Race database")));
    QCOMPARE(Heading(table, 0), QStringLiteral("Station"));
    QCOMPARE(Heading(table, 1), QStringLiteral("Start number"));
    QTRY_COMPARE_WITH_TIMEOUT(table->model()->rowCount(), 2, 15000);
    QCOMPARE(Column(table, 0), QStringList({"line2", "line1"}));
    QCOMPARE(Column(table, 1), QStringList({"101", "7"}));
    QTRY_COMPARE(list->findChild<QLabel *>("lblJournal")->text(),
                 QStringLiteral("Race database: connected"));
    QCOMPARE(list->findChild<QLabel *>("lblCount")->text(), QStringLiteral("2 starts"));

    // The next start comes as the server announces it.
    journal.addStart(QDateTime::currentMSecsSinceEpoch(),
                     {8, QStringLiteral("10:00:31.25"), {}, {}},
                     {QStringLiteral("/dev/ttyUSB0"), false});
    journal.flush();
    QTRY_COMPARE_WITH_TIMEOUT(Column(table, 1), QStringList({"101", "7", "8"}), 15000);
    QCOMPARE(Column(table, 0), QStringList({"line2", "line1", "line1"}));

    // The export says which line each start came from.
    auto *startList = qobject_cast<frmStartList *>(list);
    const QString csv = m_dir.filePath(QStringLiteral("race.csv"));
    QVERIFY(startList->exportCsv(csv));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY(lines.value(0).startsWith("station,received_utc,start_number,"));
    QVERIFY(lines.value(1).startsWith("line2,"));
    QVERIFY(lines.value(3).startsWith("line1,"));
    QVERIFY(lines.value(3).contains(",8,10:00:31.25,"));

    // Back to this PC's journal: its starts alone, and no station.
    source->setCurrentIndex(source->findText(QStringLiteral("This PC's journal")));
    QCOMPARE(Heading(table, 0), QStringLiteral("Start number"));
    QCOMPARE(table->model()->columnCount(), 6);
    QCOMPARE(Column(table, 0), QStringList({"7", "8"}));
    QVERIFY(list->findChild<QLabel *>("lblJournal")->text().startsWith("Journal: "));
}

void TestFrmMainRaceDb::withoutRaceDbTheListIsAsEver() {
    Journal journal;
    QVERIFY(journal.open(m_dir.filePath(QStringLiteral("plain.sqlite"))));
    ClockSession session;
    frmMain w(session);
    w.setJournal(&journal, QString());
    QCOMPARE(w.raceDbState(), QString());
    QWidget *list = OpenStartList(w);
    QVERIFY(list);
    list->show();
    QVERIFY(QTest::qWaitForWindowExposed(list));
    QVERIFY(!list->findChild<QComboBox *>("cboSource")->isVisible());
    QVERIFY(!list->findChild<QLabel *>("lblSource")->isVisible());
    auto *table = list->findChild<QTableView *>("tblStarts");
    QCOMPARE(table->model()->columnCount(), 6);
    QCOMPARE(Heading(table, 0), QStringLiteral("Start number"));

    // Set while the list is open: offered at once; taken away again, the list reads the
    // journal as before.
    RunDialog(w, QStringLiteral("mnuRaceDb"), [&](QDialog &dialog) {
        dialog.findChild<QLineEdit *>("txtUri")->setText(
            m_cluster.socketUri(QStringLiteral("line1")));
        QTest::mouseClick(dialog.findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
    });
    auto *source = list->findChild<QComboBox *>("cboSource");
    QVERIFY(source->isVisible());
    source->setCurrentIndex(1);
    QCOMPARE(Heading(table, 0), QStringLiteral("Station"));
    RunDialog(w, QStringLiteral("mnuRaceDb"), [&](QDialog &dialog) {
        dialog.findChild<QLineEdit *>("txtUri")->clear();
        QTest::mouseClick(dialog.findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
    });
    QVERIFY(!source->isVisible());
    QCOMPARE(Heading(table, 0), QStringLiteral("Start number"));
    QCOMPARE(table->model()->columnCount(), 6);
}

QTEST_MAIN(TestFrmMainRaceDb)
#include "tst_frmmainracedb.moc"
