#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Where a start came from: the device its clock was on (the path bound or given, a link as
// given) and whether that was a simulated clock. Unknown for records of an earlier journal.
struct StartSource {
    QString device;                // empty: unknown
    std::optional<bool> simulated; // no value: unknown
    bool isSimulated() const { return simulated.value_or(false); }
};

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
    StartSource source;
    // The clock's time minus the PC's, as estimated when it was received; unknown for records
    // of an earlier journal, and until the clock's start lines have told it.
    std::optional<qint64> clockOffsetMs;
    // Printed in the clock's answer to a fetch of its memory, not as it was made: its time says
    // nothing of the clock's offset.
    bool fetched = false;
    // The number of its last change in its journal (change_seq): 0 in a journal of a form
    // without change numbers.
    qint64 change = 0;
    // The station that sent it, for a start read from the race database; empty for one of
    // this PC's journal. Not part of the journal's CSV or JSON.
    QString station;
};

// RFC 4180 in UTF-8: the header
// "received_utc,start_number,clock_time,ideal_time,difference,device,simulated,clock_offset_ms"
// (what came later last, so that readers of the first columns read on), then one record per
// start, CR LF after each line, a field quoted only when it holds a quote, a comma or a line end,
// empty fields where a value is absent. Times received are ISO 8601 UTC to the millisecond;
// simulated is true or false; clock_offset_ms is the clock's time minus the PC's in whole
// milliseconds, signed.
QByteArray StartRecordsCsv(const QList<JournalStart> &starts);
// The header line and one record's line of that CSV, each with its CR LF.
QByteArray StartRecordsCsvHeader();
QByteArray StartRecordCsvLine(const JournalStart &start);
// One record as a JSON object on one line (LF at its end), with the CSV's field names:
// start_number and clock_offset_ms numbers, simulated true or false, the others strings, null
// where a value is absent.
QByteArray StartRecordJsonLine(const JournalStart &start);
