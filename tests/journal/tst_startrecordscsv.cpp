/*
 * Exports two start records with StartRecordsCsv and reads them back with Python's csv module,
 * field by field. readBack_data supplies clock, ideal and difference texts holding quotes, commas,
 * line ends and UTF-8. readBack builds the records, checks the header line, and compares each data
 * row with what went in. ReadWithPython turns every row into one line with escaped line ends, and
 * Shown escapes the expected fields the same way so the two can be compared; without python3 the
 * test is skipped.
 */
#include "startrecordscsv.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// The export read back by an independent CSV reader (Python's csv module): every field comes
// back as it was, whatever quotes, commas and line ends it holds.
class TestStartRecordsCsv : public QObject {
    Q_OBJECT

private slots:
    void readBack_data();
    void readBack();
};

namespace {

// The rows as the reader sees them: fields joined by a unit separator, one row a line, line
// ends inside fields shown as \r and \n.
QStringList ReadWithPython(const QByteArray &csv) {
    // readBack compares the result with this exact one-row marker and skips the test on it.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return {QStringLiteral("no python3")};
    QProcess reader;
    // newline='' hands line ends inside quoted fields to the fields unchanged, and strict=True
    // makes bad quoting raise, which leaves too few rows and fails the count.
    reader.start(
        python,
        {QStringLiteral("-c"),
         QStringLiteral("import csv, io, sys\n"
                        "text = sys.stdin.buffer.read().decode('utf-8')\n"
                        "for row in csv.reader(io.StringIO(text, newline=''), strict=True):\n"
                        "    print('\\x1f'.join(f.replace('\\r', '\\\\r').replace('\\n', '\\\\n') "
                        "for f in row))\n")});
    reader.write(csv);
    reader.closeWriteChannel();
    reader.waitForFinished();
    // The last print ends with a newline, so splitting leaves an empty final entry that removeAll
    // drops.
    QStringList rows = QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'));
    rows.removeAll(QString());
    return rows;
}

// Escapes as the script does, so "a\rb" is compared as the four characters a, backslash, r, b.
QString Shown(const QString &field) {
    QString shown = field;
    return shown.replace(QLatin1Char('\r'), QStringLiteral("\\r"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

} // namespace

void TestStartRecordsCsv::readBack_data() {
    QTest::addColumn<QString>("clockTime");
    QTest::addColumn<QString>("idealTime");
    QTest::addColumn<QString>("difference");
    QTest::newRow("plain") << "11:01:01.32"
                           << "11:00:30.00"
                           << "+1.32";
    QTest::newRow("absent_values") << "11:01:01.3" << QString() << QString();
    QTest::newRow("quotes") << "\"11\":01"
                            << "a \"b\" c"
                            << "\"";
    QTest::newRow("commas") << "11,01"
                            << ",,"
                            << "-0,5";
    QTest::newRow("line_ends") << "11\r\n01"
                               << "a\rb"
                               << "c\nd";
    QTest::newRow("utf8") << QString::fromUtf8("11:01 \xc3\xa9t\xc3\xa9") << QString() << "+1";
}

void TestStartRecordsCsv::readBack() {
    QFETCH(QString, clockTime);
    QFETCH(QString, idealTime);
    QFETCH(QString, difference);
    // A fixed UTC time makes the exported text known: 09:30:01.250 gives
    // "2024-05-01T09:30:01.250Z", and addSecs(60) gives 09:31:01.250 for the second record.
    const QDateTime received(QDate(2024, 5, 1), QTime(9, 30, 1, 250), Qt::UTC);
    // The first of unknown source (a record of an earlier journal), the second a rehearsal's.
    QList<JournalStart> starts{{1, received, 27, clockTime, idealTime, difference},
                               {2, received.addSecs(60), 28, "11:02:00.0", "", ""}};
    // The device column gets the same awkward text as the clock time, so it too must survive
    // quoting; simulated true is exported as "true".
    starts[1].source = {clockTime, true};
    starts[1].clockOffsetMs = -1234;
    const QByteArray csv = StartRecordsCsv(starts);
    QVERIFY(csv.startsWith("received_utc,start_number,clock_time,ideal_time,difference,device,"
                           "simulated,clock_offset_ms\r\n"));

    const QStringList rows = ReadWithPython(csv);
    if (rows == QStringList{QStringLiteral("no python3")})
        QSKIP("no CSV reader: python3 is not installed");
    const QChar us(0x1f);
    // One header row and two records.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(1), QStringList({"2024-05-01T09:30:01.250Z", "27", Shown(clockTime),
                                      Shown(idealTime), Shown(difference), "", "", ""})
                             .join(us));
    QCOMPARE(rows.at(2), QStringList({"2024-05-01T09:31:01.250Z", "28", "11:02:00.0", "", "",
                                      Shown(clockTime), "true", "-1234"})
                             .join(us));
}

QTEST_GUILESS_MAIN(TestStartRecordsCsv)
#include "tst_startrecordscsv.moc"
