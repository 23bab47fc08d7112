#pragma once

#include "clockoffsetestimator.h"
#include "journalrows.h"
#include "journalstatements.h"

#include <QHash>
#include <QList>
#include <QPair>

#include <functional>
#include <optional>

// Writes the rows of a batch inside the writer's open transaction, one statement or two each:
// a start printed again is merged into its record, an answer finds its frame, a difference its
// start. Knows the rows written to the file so far that later rows refer to.
class JournalRowWriter {
public:
    // Runs a statement; false when it failed, which ends the batch.
    using Run = std::function<bool(QSqlQuery &)>;

    // What later rows refer to, of the rows written to one file.
    struct Written {
        // The last frames written (at most JournalRecentFrames), oldest first: each key with
        // its row.
        QList<QPair<quint64, qint64>> frames;
        std::optional<JournalStart> lastStart;
    };

    // A new file: nothing written to it is known.
    void restart() {
        m_written = {};
        m_known.clear();
    }
    const Written &written() const { return m_written; }
    void setWritten(const Written &written) { m_written = written; }
    // Where a kept file merged is noted; none outside a merge.
    void setKeptMerged(QSqlQuery *statement) { m_keptMerged = statement; }
    // False when a statement failed.
    bool write(JournalStatements &statements, const JournalRow &row, const Run &run);
    // The start records committed with the batch: new, and changed.
    QList<JournalStart> takeAdded() { return std::exchange(m_added, {}); }
    QList<JournalStart> takeChanged() { return std::exchange(m_changed, {}); }
    // Whether the batch written so far added a record.
    bool hasAdded() const { return !m_added.isEmpty(); }
    // A print again of a start whose record this writer wrote or merged into before: its
    // merge only counts one more printing.
    bool isKnownReprint(const StartRow &row) const;

private:
    bool writeRow(const ChunkRow &row);
    bool writeRow(const FrameRow &row);
    bool writeRow(const AnswerRow &row);
    bool writeRow(const PortEventRow &row);
    bool writeRow(const StartRow &row);
    bool writeRow(const DifferenceRow &row);
    bool writeRow(const KeptMergedRow &row);
    // A start printed again: its record is found and counted once more; nothing when it is
    // new.
    std::optional<bool> mergeReprint(const StartRow &row);
    std::optional<qint64> offsetOf(const StartRow &start);

    // Set for the row being written.
    JournalStatements *m_s = nullptr;
    const Run *m_run = nullptr;

    Written m_written;
    QSqlQuery *m_keptMerged = nullptr;
    QList<JournalStart> m_added;
    QList<JournalStart> m_changed;
    // The records written or merged so far, by number and clock time: their receptions.
    QHash<QPair<int, QString>, QList<qint64>> m_known;
    void know(const JournalStart &start);
    // The clock's offset from its start lines, and the source they came from.
    ClockOffsetEstimator m_offsets;
    StartSource m_offsetSource;
};
