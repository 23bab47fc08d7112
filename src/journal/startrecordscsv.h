#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// One start record as the journal holds it.
struct JournalStart {
    qint64 id = 0;
    QDateTime receivedUtc; // when its line was complete
    int startNumber = 0;
    QString clockTime;
    QString idealTime;         // empty: no ideal-time line before it
    QString difference;        // empty: no difference line after it (yet)
    int printed = 1;           // how often the clock printed it
    QDateTime lastReceivedUtc; // when it was last printed
};

// RFC 4180 in UTF-8: the header "received_utc,start_number,clock_time,ideal_time,difference",
// then one record per start, CR LF after each line, a field quoted only when it holds a quote,
// a comma or a line end, empty fields where a value is absent. Times received are ISO 8601 UTC
// to the millisecond.
QByteArray StartRecordsCsv(const QList<JournalStart> &starts);
// The header line and one record's line of that CSV, each with its CR LF.
QByteArray StartRecordsCsvHeader();
QByteArray StartRecordCsvLine(const JournalStart &start);
// One record as a JSON object on one line (LF at its end), with the CSV's field names:
// start_number a number, the others strings, null where a value is absent.
QByteArray StartRecordJsonLine(const JournalStart &start);
