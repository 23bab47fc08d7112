#pragma once

#include "startrecordscsv.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <variant>

// A start printed again within this time of its first reception is the same start.
inline constexpr qint64 JournalReprintWindowMs = 24 * 3600 * 1000;
// A late answer may come after later frames were added: any of the last this many frames can
// be answered.
inline constexpr int JournalRecentFrames = 64;

// The rows the journal writes, one type per kind, each with its time in UTC milliseconds since
// 1970 where it has one.

// Bytes as the port read them.
struct ChunkRow {
    qint64 ms = 0;
    QByteArray bytes;
};

// A frame written, under the caller's key, with its answer once it came before the frame was
// handed to the writer (empty: "none"; a negative time: none).
struct FrameRow {
    quint64 key = 0;
    qint64 ms = 0;
    QString command;
    QByteArray frame;
    QString answer;
    int answerAfterMs = -1;
};

// The answer to a frame already handed to the writer, found by the frame's key.
struct AnswerRow {
    quint64 key = 0;
    QString answer;
    int answerAfterMs = 0;
};

// No Com number when 0, no device when empty, no error number when invalid.
struct PortEventRow {
    qint64 ms = 0;
    QString event;
    int comNumber = 0;
    QString device;
    QVariant errorNumber;
};

// A start line; a print again of one of the same source within a day is that start.
struct StartRow {
    qint64 ms = 0;
    int startNumber = 0;
    QString clockTime;
    QString idealTime;
    StartSource source;
    // Printed in the clock's answer to a fetch of its memory: never a sample of its offset.
    bool fetched = false;
    // Merged from an earlier run's kept file: the offset in force then is unknown here.
    bool merged = false;
};

// The difference printed after the last start written.
struct DifferenceRow {
    QString difference;
};

// A kept file merged: its name, noted in the merge's own transaction.
struct KeptMergedRow {
    qint64 ms = 0;
    QString name;
};

using JournalRow = std::variant<ChunkRow, FrameRow, AnswerRow, PortEventRow, StartRow,
                                DifferenceRow, KeptMergedRow>;

inline bool IsStartRow(const JournalRow &row) {
    return std::holds_alternative<StartRow>(row);
}
// A start or its difference: committed at once, with a sync.
inline bool CommitsAtOnce(const JournalRow &row) {
    return IsStartRow(row) || std::holds_alternative<DifferenceRow>(row);
}
