#include "startsfeed.h"

#include "journal.h"
#include "journalfile.h"
#include "journalreader.h"
#include "journalwatch.h"
#include "terminationsignals.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <utility>

namespace {
// Nothing at the path yet, or a file of no bytes (a journal being made): worth waiting for.
bool NotMadeYet(const QString &path) {
    const QString file = JournalFile::Followed(path);
    if (file.isEmpty())
        return false;
    const JournalFile::Kind kind = JournalFile::Inspect(file).kind;
    return kind == JournalFile::Kind::Missing || kind == JournalFile::Kind::Empty;
}
} // namespace

StartsFeed::StartsFeed(const QString &path, const QDateTime &sinceUtc, bool jsonLines,
                       bool following, std::FILE *out, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_reader(std::make_unique<JournalReader>(path, sinceUtc))
    , m_jsonLines(jsonLines)
    , m_following(following)
    , m_out(out)
    , m_watch(new JournalWatch(this)) {
    connect(m_watch, &JournalWatch::changed, this, &StartsFeed::readNew);
}

StartsFeed::~StartsFeed() = default;

int StartsFeed::printStored() {
    QString why;
    const std::optional<JournalReader::Read> read = m_reader->read(why);
    if (!read && !(m_following && NotMadeYet(m_path))) {
        tell(QStringLiteral("journal: ") + why);
        return 3;
    }
    if (!m_jsonLines) {
        QByteArray header = StartRecordsCsvHeader();
        if (m_following)
            header.insert(header.size() - 2, ",update");
        if (!write(header))
            return 0;
    }
    if (!read) {
        tell(QStringLiteral("journal: %1; waiting for it").arg(why));
        m_reading = false;
        return 0;
    }
    m_found = true;
    print(read->starts);
    return 0;
}

void StartsFeed::follow() {
    if (m_closed) {
        emit outputClosed();
        return;
    }
    // The reader may go while nothing comes to print.
    WhenReaderGoes(fileno(m_out), this, [this] { closeOutput(); });
    m_watch->start(m_path);
    // Anything committed between the first reading and the watch.
    readNew();
}

bool StartsFeed::print(const QList<JournalStart> &starts) {
    for (const JournalStart &start : starts) {
        if (start.source.isSimulated() && !m_includeSimulated)
            continue;
        if (!printStart(start))
            return false;
    }
    return true;
}

bool StartsFeed::printStart(const JournalStart &start) {
    const auto lineOf = [this](const JournalStart &s) {
        return m_jsonLines ? StartRecordJsonLine(s) : StartRecordCsvLine(s);
    };
    if (!m_following)
        return write(lineOf(start));
    const auto marked = [this](QByteArray line, bool update) -> QByteArray {
        if (!m_jsonLines)
            return line.insert(line.size() - 2, update ? ",1" : ",");
        QJsonObject record = QJsonDocument::fromJson(line).object();
        record.insert(QStringLiteral("update"), update);
        return QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
    };
    // The same start as one printed: the journal's record of it, read again (its difference
    // may have come), or its record in a journal that took the place of the first.
    QList<qsizetype> &same = m_byStart[qMakePair(start.startNumber, start.clockTime)];
    for (const qsizetype index : std::as_const(same)) {
        Printed &printed = m_printed[static_cast<std::size_t>(index)];
        if (qAbs(printed.receivedUtc.msecsTo(start.receivedUtc)) > Journal::ReprintWindowMs)
            continue;
        // Told by the time it was first received, and the clock's offset then, whatever
        // journal holds it now.
        JournalStart asPrinted = start;
        asPrinted.receivedUtc = printed.receivedUtc;
        asPrinted.clockOffsetMs = printed.clockOffsetMs;
        const QByteArray line = lineOf(asPrinted);
        if (line == printed.line)
            return true;
        printed.line = line;
        return write(marked(line, true));
    }
    const QByteArray line = lineOf(start);
    same.append(static_cast<qsizetype>(m_printed.size()));
    m_printed.push_back({start.receivedUtc, start.clockOffsetMs, line});
    return write(marked(line, false));
}

// Each record goes out at once, whole: a timing program reading the pipe sees it as it comes.
bool StartsFeed::write(const QByteArray &bytes) {
    if (m_closed)
        return false;
    if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), m_out) !=
            static_cast<size_t>(bytes.size()) ||
        std::fflush(m_out) != 0) {
        closeOutput();
        return false;
    }
    return true;
}

void StartsFeed::closeOutput() {
    if (m_closed)
        return;
    m_closed = true;
    emit outputClosed();
}

void StartsFeed::readNew() {
    QString why;
    const std::optional<JournalReader::Read> read = m_reader->read(why);
    if (!read) {
        if (m_reading)
            tell(QStringLiteral("journal: %1; waiting for it").arg(why));
        m_reading = false;
        return;
    }
    // Another journal at the path now (the old one replaced or moved aside): its starts are
    // new to this feed unless it printed them already.
    if (!std::exchange(m_found, true))
        tell(QStringLiteral("journal: following %1").arg(m_path));
    else if (!m_reading || read->replaced)
        tell(QStringLiteral("journal: following %1 again%2")
                 .arg(m_path, read->replaced ? QStringLiteral(" (another journal is there now)")
                                             : QString()));
    m_reading = true;
    print(read->starts);
}

void StartsFeed::tell(const QString &message) {
    std::fprintf(stderr, "startclock: %s\n", qPrintable(message));
    std::fflush(stderr);
}
