#include "devicewatch.h"

#include "nearestfolder.h"
#include "serialdevicecheck.h"
#include "serialdevices.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace {

constexpr int SettleMs = 20;
constexpr int PollMs = 1000;
// Looks at the folders on a device's path in one go before waiting for the next change.
constexpr int MaxLooks = 8;

// The folder to watch for a device path: its own folder, or the nearest one above it that
// exists. Empty for names that are not paths.
QString FolderToWatch(const QString &portName) {
    const QString location = PortSystemLocation(portName);
    if (!QDir::isAbsolutePath(location))
        return {};
    return NearestExistingFolder(location);
}

} // namespace

DeviceWatch::DeviceWatch(QObject *parent)
    : QObject(parent)
    , m_settle(new QTimer(this)) {
    m_settle->setSingleShot(true);
    m_settle->setInterval(SettleMs);
    connect(m_settle, &QTimer::timeout, this, &DeviceWatch::settled);
}

DeviceWatch::~DeviceWatch() = default;

void DeviceWatch::start(const QStringList &paths) {
    stop();
    m_paths = paths;
    m_active = true;
    watchFolders();
}

void DeviceWatch::startForDeviceList() {
    start(DeviceListWatchPaths());
}

void DeviceWatch::stop() {
    m_active = false;
    m_settle->stop();
    // Dropped whole: an idle program keeps no notification descriptor and no timer.
    delete m_watcher;
    m_watcher = nullptr;
    delete m_poll;
    m_poll = nullptr;
}

QStringList DeviceWatch::foldersToWatch(bool *pollNeeded) const {
    QStringList folders;
    for (const QString &path : m_paths) {
        const QString folder = FolderToWatch(path);
        if (folder.isEmpty())
            *pollNeeded = true;
        else if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

void DeviceWatch::watchOnly(const QStringList &folders) {
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
                &DeviceWatch::folderChanged);
    }
    const QStringList watched = m_watcher->directories();
    // The nearer folder first: nothing goes unwatched while the watch moves down.
    for (const QString &folder : folders) {
        if (!watched.contains(folder))
            m_watcher->addPath(folder); // gone again meanwhile: the next look climbs back up
    }
    for (const QString &folder : watched) {
        if (!folders.contains(folder))
            m_watcher->removePath(folder);
    }
}

void DeviceWatch::watchFolders() {
    bool pollNeeded = false;
    QStringList folders = foldersToWatch(&pollNeeded);
    // Looked at again once watched, until nothing nearer has come: a folder made between a look
    // and its watch (udev's mkdir -p, then the link inside) tells nothing to the folder above,
    // which is all that was watched, so only a look after the watch finds it.
    bool settledHere = folders.isEmpty();
    for (int look = 0; look < MaxLooks && !settledHere; ++look) {
        watchOnly(folders);
        const QStringList now = foldersToWatch(&pollNeeded);
        settledHere = now == folders;
        folders = now;
    }
    // Folders still coming and going at every look: looked at again once that burst is over.
    if (!settledHere)
        m_settle->start();
    if (pollNeeded && !m_poll) {
        m_poll = new QTimer(this);
        m_poll->setInterval(PollMs);
        connect(m_poll, &QTimer::timeout, this, &DeviceWatch::changed);
        m_poll->start();
    }
}

void DeviceWatch::folderChanged() {
    // Counted from the first change of a burst, so a folder that keeps changing still reports.
    if (m_active && !m_settle->isActive())
        m_settle->start();
}

void DeviceWatch::settled() {
    if (!m_active)
        return;
    // A folder nearer to the device may exist now, or the one watched may have gone.
    watchFolders();
    emit changed();
}
