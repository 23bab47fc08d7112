#include "journalwatch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

#include <filesystem>

namespace {
// A commit touches the log, its index and the folder: one report for the burst. A commit shows
// within this time.
constexpr int SettleMs = 50;
} // namespace

JournalWatch::JournalWatch(QObject *parent)
    : QObject(parent)
    , m_watcher(new QFileSystemWatcher(this)) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &JournalWatch::settled);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &JournalWatch::filesChanged);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &JournalWatch::filesChanged);
}

void JournalWatch::start(const QString &path) {
    m_path = path;
    m_state = filesState();
    watchFiles();
}

void JournalWatch::watchFiles() {
    QStringList wanted{QFileInfo(m_path).absolutePath()};
    for (const QString &file : {m_path, m_path + QStringLiteral("-wal")}) {
        if (QFileInfo::exists(file))
            wanted.append(file);
    }
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    for (const QString &entry : std::as_const(wanted)) {
        if (!watched.contains(entry))
            m_watcher->addPath(entry);
    }
}

void JournalWatch::filesChanged() {
    watchFiles();
    if (!m_settle.isActive())
        m_settle.start();
}

void JournalWatch::settled() {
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
    return state;
}
