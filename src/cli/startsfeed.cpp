#include "startsfeed.h"

#include "journal.h"
#include "journalwatch.h"

#include <QFileInfo>

#include <algorithm>

StartsFeed::StartsFeed(const QString &path, const QDateTime &sinceUtc, bool jsonLines,
                       std::FILE *out, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_sinceUtc(sinceUtc)
    , m_jsonLines(jsonLines)
    , m_out(out)
    , m_watch(new JournalWatch(this)) {
    connect(m_watch, &JournalWatch::changed, this, &StartsFeed::readNew);
}

int StartsFeed::printStored() {
    QString why;
    const std::optional<QList<JournalStart>> starts = Journal::readStarts(m_path, m_sinceUtc, why);
    if (!starts) {
        tell(QStringLiteral("journal: ") + why);
        return 3;
    }
    m_born = QFileInfo(m_path).fileTime(QFileDevice::FileBirthTime);
    if (!m_jsonLines && !write(StartRecordsCsvHeader()))
        return 0;
    print(*starts);
    return 0;
}

void StartsFeed::follow() {
    if (m_closed) {
        emit outputClosed();
        return;
    }
    m_watch->start(m_path);
    // Anything committed between the first reading and the watch.
    readNew();
}

bool StartsFeed::print(const QList<JournalStart> &starts) {
    for (const JournalStart &start : starts) {
        if (start.id <= m_lastId)
            continue;
        m_lastId = start.id;
        if (!write(m_jsonLines ? StartRecordJsonLine(start) : StartRecordCsvLine(start)))
            return false;
    }
    return true;
}

// Each record goes out at once, whole: a timing program reading the pipe sees it as it comes.
bool StartsFeed::write(const QByteArray &bytes) {
    if (m_closed)
        return false;
    if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), m_out) !=
            static_cast<size_t>(bytes.size()) ||
        std::fflush(m_out) != 0) {
        m_closed = true;
        emit outputClosed();
        return false;
    }
    return true;
}

void StartsFeed::readNew() {
    QString why;
    const std::optional<QList<JournalStart>> starts = Journal::readStarts(m_path, m_sinceUtc, why);
    if (!starts) {
        if (m_reading)
            tell(QStringLiteral("journal: %1; waiting for it").arg(why));
        m_reading = false;
        return;
    }
    qint64 newest = 0;
    for (const JournalStart &start : *starts)
        newest = std::max(newest, start.id);
    // Another file at the path, or fewer records than already printed: another journal is
    // there now (the old one replaced or moved aside). Its records are new to this feed.
    const QDateTime born = QFileInfo(m_path).fileTime(QFileDevice::FileBirthTime);
    const bool otherFile = born.isValid() && m_born.isValid() && born != m_born;
    m_born = born;
    const bool replaced = otherFile || newest < m_lastId;
    if (replaced)
        m_lastId = 0;
    if (!m_reading || replaced)
        tell(QStringLiteral("journal: following %1 again%2")
                 .arg(m_path,
                      replaced ? QStringLiteral(" (another journal is there now)") : QString()));
    m_reading = true;
    print(*starts);
}

void StartsFeed::tell(const QString &message) {
    std::fprintf(stderr, "startclock: %s\n", qPrintable(message));
    std::fflush(stderr);
}
