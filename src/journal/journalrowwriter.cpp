#include "journalrowwriter.h"

#include "journalsql.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

namespace {

QVariant NoInt() {
    return QVariant(QMetaType::fromType<int>());
}

QVariant SimulatedValue(const StartSource &source) {
    return source.simulated ? QVariant(int(*source.simulated)) : NoInt();
}

// One clock's device under the names different programs give it (a name bound to it, a link
// such as the simulated clock's, the device itself) is one device: compared by the file each
// name leads to now, or as written where one leads nowhere. No name matches only no name.
bool SameDevice(const QString &stored, const QString &printed) {
    if (stored == printed)
        return true;
    if (stored.isEmpty() || printed.isEmpty())
        return false;
    const QString canonical = QFileInfo(stored).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(printed).canonicalFilePath();
}

JournalStart NewStart(qint64 id, const StartRow &row) {
    JournalStart start;
    start.id = id;
    start.receivedUtc = QDateTime::fromMSecsSinceEpoch(row.ms, Qt::UTC);
    start.startNumber = row.startNumber;
    start.clockTime = row.clockTime;
    start.idealTime = row.idealTime;
    start.lastReceivedUtc = start.receivedUtc;
    start.source = row.source;
    start.fetched = row.fetched;
    return start;
}

} // namespace

bool JournalRowWriter::write(JournalStatements &statements, const JournalRow &row,
                             const Run &run) {
    m_s = &statements;
    m_run = &run;
    return std::visit([this](const auto &typed) { return writeRow(typed); }, row);
}

bool JournalRowWriter::writeRow(const ChunkRow &row) {
    m_s->chunk.bindValue(0, row.ms);
    m_s->chunk.bindValue(1, row.bytes);
    return (*m_run)(m_s->chunk);
}

bool JournalRowWriter::writeRow(const FrameRow &row) {
    QSqlQuery &q = m_s->frame;
    q.bindValue(0, row.ms);
    q.bindValue(1, row.command);
    q.bindValue(2, row.frame);
    q.bindValue(3, row.answer.isEmpty() ? QStringLiteral("none") : row.answer);
    q.bindValue(4, row.answerAfterMs < 0 ? NoInt() : QVariant(row.answerAfterMs));
    if (!(*m_run)(q))
        return false;
    m_written.frames.append({row.key, q.lastInsertId().toLongLong()});
    if (m_written.frames.size() > JournalRecentFrames)
        m_written.frames.removeFirst();
    return true;
}

bool JournalRowWriter::writeRow(const AnswerRow &row) {
    const auto &frames = m_written.frames;
    const auto frame =
        std::find_if(frames.crbegin(), frames.crend(),
                     [&row](const QPair<quint64, qint64> &f) { return f.first == row.key; });
    if (frame == frames.crend())
        return true;
    m_s->answer.bindValue(0, row.answer);
    m_s->answer.bindValue(1, row.answerAfterMs);
    m_s->answer.bindValue(2, frame->second);
    return (*m_run)(m_s->answer);
}

bool JournalRowWriter::writeRow(const PortEventRow &row) {
    QSqlQuery &q = m_s->port;
    q.bindValue(0, row.ms);
    q.bindValue(1, row.event);
    q.bindValue(2, row.comNumber > 0 ? QVariant(row.comNumber) : NoInt());
    q.bindValue(3, JournalSql::Text(row.device));
    q.bindValue(4, row.errorNumber.isValid() ? row.errorNumber : NoInt());
    return (*m_run)(q);
}

// Printed again (the clock prints every start in its memory at each "US"): the same record,
// with one more printing and the ideal time the clock gave now. Decided inside the transaction
// that stores the print, so that of several programs storing the same start, the later sees
// the earlier's record.
std::optional<bool> JournalRowWriter::mergeReprint(const StartRow &row) {
    QSqlQuery &find = m_s->findStart;
    find.bindValue(0, row.startNumber);
    find.bindValue(1, row.clockTime);
    find.bindValue(2, row.ms - JournalReprintWindowMs);
    find.bindValue(3, row.ms + JournalReprintWindowMs);
    find.bindValue(4, SimulatedValue(row.source));
    find.bindValue(5, row.ms);
    if (!(*m_run)(find))
        return false;
    bool found = false;
    // A record of unknown source takes any print; another clock's start is never merged.
    while (!found && find.next())
        found = find.value(6).isNull() || SameDevice(find.value(5).toString(), row.source.device);
    if (!found) {
        find.finish();
        return std::nullopt;
    }
    JournalStart again = NewStart(find.value(0).toLongLong(), row);
    again.receivedUtc = QDateTime::fromMSecsSinceEpoch(find.value(1).toLongLong(), Qt::UTC);
    if (row.idealTime.isEmpty())
        again.idealTime = find.value(2).toString();
    again.difference = find.value(3).toString();
    again.printed = find.value(4).toInt() + 1;
    again.source.device = find.value(5).toString();
    again.source.simulated =
        find.value(6).isNull() ? std::nullopt : std::optional<bool>(find.value(6).toInt() != 0);
    if (!find.value(7).isNull())
        again.clockOffsetMs = find.value(7).toLongLong();
    again.fetched = find.value(8).toInt() != 0;
    // A print read before the last one stored leaves the last printing as it was.
    const qint64 lastMs =
        find.value(9).isNull() ? find.value(1).toLongLong() : find.value(9).toLongLong();
    again.lastReceivedUtc = QDateTime::fromMSecsSinceEpoch(std::max(lastMs, row.ms), Qt::UTC);
    find.finish();
    m_s->reprint.bindValue(0, row.ms);
    m_s->reprint.bindValue(1, JournalSql::Text(row.idealTime));
    m_s->reprint.bindValue(2, again.id);
    if (!(*m_run)(m_s->reprint))
        return false;
    m_written.lastStart = again;
    m_changed.append(again);
    know(again);
    return true;
}

bool JournalRowWriter::writeRow(const StartRow &row) {
    if (const std::optional<bool> merged = mergeReprint(row))
        return *merged;
    QSqlQuery &q = m_s->start;
    q.bindValue(0, row.ms);
    q.bindValue(1, row.startNumber);
    q.bindValue(2, row.clockTime);
    q.bindValue(3, JournalSql::Text(row.idealTime));
    q.bindValue(4, row.ms);
    q.bindValue(5, JournalSql::Text(row.source.device));
    q.bindValue(6, SimulatedValue(row.source));
    const std::optional<qint64> offset = offsetOf(row);
    q.bindValue(7, JournalSql::Offset(offset));
    q.bindValue(8, int(row.fetched));
    if (!(*m_run)(q))
        return false;
    JournalStart added = NewStart(q.lastInsertId().toLongLong(), row);
    added.clockOffsetMs = offset;
    m_written.lastStart = added;
    m_added.append(added);
    know(added);
    return true;
}

void JournalRowWriter::know(const JournalStart &start) {
    QList<qint64> &receptions = m_known[{start.startNumber, start.clockTime}];
    const qint64 ms = start.receivedUtc.toMSecsSinceEpoch();
    if (!receptions.contains(ms))
        receptions.append(ms);
}

// Only a record of the same clock is ever merged; one whose reception is within the window of
// the print is, so the print's merge finds it (or a nearer one). A record rolled back since is
// still taken for known: the writer finds out as the print adds a record instead.
bool JournalRowWriter::isKnownReprint(const StartRow &row) const {
    const auto known = m_known.constFind({row.startNumber, row.clockTime});
    if (known == m_known.cend())
        return false;
    return std::any_of(known->cbegin(), known->cend(), [&row](qint64 ms) {
        return std::abs(ms - row.ms) <= JournalReprintWindowMs;
    });
}

bool JournalRowWriter::writeRow(const DifferenceRow &row) {
    if (!m_written.lastStart)
        return true;
    m_s->difference.bindValue(0, row.difference);
    m_s->difference.bindValue(1, m_written.lastStart->id);
    if (!(*m_run)(m_s->difference))
        return false;
    m_written.lastStart->difference = row.difference;
    m_changed.append(*m_written.lastStart);
    return true;
}

bool JournalRowWriter::writeRow(const KeptMergedRow &row) {
    if (!m_keptMerged)
        return true;
    m_keptMerged->bindValue(0, row.name);
    m_keptMerged->bindValue(1, row.ms);
    return (*m_run)(*m_keptMerged);
}

// For a start line seen for the first time: the clock's offset in force when it was received.
// A live line is one more sample of it (a reprint, or a start fetched from the clock's memory,
// tells nothing of the clock's time now); a start merged from an earlier run's kept file was
// received under an estimate this run never had. Each clock has its own offset: another source
// starts the estimate afresh.
std::optional<qint64> JournalRowWriter::offsetOf(const StartRow &start) {
    if (start.merged)
        return std::nullopt;
    if (start.source.device != m_offsetSource.device ||
        start.source.simulated != m_offsetSource.simulated) {
        m_offsets.reset();
        m_offsetSource = start.source;
    }
    if (!start.fetched)
        m_offsets.addSample(
            start.ms, start.clockTime,
            ClockOffsetEstimator::StartLineBytes(start.startNumber, start.clockTime));
    if (!m_offsets.hasEstimate())
        return std::nullopt;
    return m_offsets.offsetMs();
}
