#include "journalwatch.h"

#include "nearestfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <algorithm>
#include <filesystem>

namespace {
// A commit touches the log, its index and the folder: one report for the burst. A commit shows
// within this time.
constexpr int SettleMs = 50;
// Looks at the folders on the journal's path in one go before waiting for the next change.
constexpr int MaxLooks = 8;
// A commit is readable only once its log's frames are synced and the log's index names them:
// on a slow disk, well after the last change of the files. After a change the watch looks again
// at growing intervals, at most this far apart, for this long.
constexpr int FirstLookMs = 50;
constexpr int LongestLookMs = 1000;
constexpr int LookForMs = 60 * 1000;
// The index's header, which changes with every commit readers can see (SQLite's wal-index
// header: its change counter, the last frame a reader may use and their checksums).
constexpr qint64 IndexHeaderBytes = 48;

// The journal's own folder, or the nearest one above it that exists (the journal, and the
// folders it goes in, may be made later).
QString FolderToWatch(const QString &path) {
    return NearestExistingFolder(QFileInfo(path).absoluteFilePath());
}
} // namespace

JournalWatch::JournalWatch(QObject *parent)
    : QObject(parent)
    , m_watcher(new QFileSystemWatcher(this)) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &JournalWatch::settled);
    m_look.setSingleShot(true);
    connect(&m_look, &QTimer::timeout, this, &JournalWatch::lookAgain);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &JournalWatch::filesChanged);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &JournalWatch::filesChanged);
}

void JournalWatch::start(const QString &path) {
    // Another journal (a fallback beside a path taken by another file): the files of the first
    // wake nobody any more.
    if (path != m_path && !m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    m_path = path;
    m_state = filesState();
    watchFiles();
    // A commit written before the watch began may become readable only now: looked for as
    // after any change.
    m_sinceChange.start();
    m_look.start(FirstLookMs);
}

void JournalWatch::watchFiles() {
    // Looked at again once watched, until nothing nearer has come: a folder made between a look
    // and its watch tells nothing to the folder above, so only a look after the watch finds it.
    QString folder;
    for (int look = 0; look < MaxLooks; ++look) {
        const QString nearest = FolderToWatch(m_path);
        if (nearest == folder)
            break;
        folder = nearest;
        if (!folder.isEmpty() && !m_watcher->directories().contains(folder))
            m_watcher->addPath(folder);
    }
    // A folder above is watched only while the journal's own is missing: once the watch has
    // moved down, changes up there wake nobody.
    for (const QString &watched : m_watcher->directories()) {
        if (watched != folder)
            m_watcher->removePath(watched);
    }
    const QStringList watchedFiles = m_watcher->files();
    for (const QString &file : {m_path, m_path + QStringLiteral("-wal")}) {
        if (QFileInfo::exists(file) && !watchedFiles.contains(file))
            m_watcher->addPath(file);
    }
}

void JournalWatch::filesChanged() {
    watchFiles();
    if (!m_settle.isActive())
        m_settle.start();
}

void JournalWatch::settled() {
    m_sinceChange.start();
    m_look.start(FirstLookMs);
    report();
}

void JournalWatch::lookAgain() {
    if (m_sinceChange.elapsed() < LookForMs)
        m_look.start(std::min(m_look.interval() * 2, LongestLookMs));
    report();
}

void JournalWatch::report() {
    const QByteArray state = filesState();
    if (state == m_state)
        return;
    m_state = state;
    emit changed();
}

QByteArray JournalWatch::filesState() const {
    QByteArray state;
    for (const QString &file : {m_path, m_path + QStringLiteral("-wal")}) {
        const std::filesystem::path name(file.toStdWString());
        std::error_code error;
        const auto size = std::filesystem::file_size(name, error);
        const auto written = std::filesystem::last_write_time(name, error);
        state += QByteArray::number(error ? -1 : static_cast<qint64>(size)) + ' ' +
                 QByteArray::number(static_cast<qint64>(written.time_since_epoch().count())) + ';';
    }
    // Read, not mapped: the bytes the writer's mapping holds now, and nothing of the file's
    // times touched.
    QFile index(m_path + QStringLiteral("-shm"));
    if (index.open(QIODevice::ReadOnly))
        state += index.read(IndexHeaderBytes);
    return state;
}
