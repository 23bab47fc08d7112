// The journal's start records, read through a reader of their own.
#include "journal.h"

#include "journalreader.h"
#include "journalwriter.h"

// A reader of its own for each call, closed as it goes out of scope; nothing, with the reason in
// `why`, when no journal can be read.
std::optional<QList<JournalStart>> Journal::readStarts(const QString &path,
                                                       const QDateTime &sinceUtc, QString &why) {
    JournalReader reader(path, sinceUtc);
    std::optional<JournalReader::Read> read = reader.read(why);
    if (!read)
        return std::nullopt;
    return std::move(read->starts);
}

QList<JournalStart> Journal::starts(const QDateTime &sinceUtc) {
    if (!isReadable())
        return {};
    flush();
    QString why;
    // A journal that cannot be read gives an empty list here; the reason is dropped.
    return readStarts(m_path, sinceUtc, why).value_or(QList<JournalStart>());
}

void Journal::lookAtFile() {
    if (m_recording)
        inWriter([this] { m_writer->lookAtFile(); }, false);
}
