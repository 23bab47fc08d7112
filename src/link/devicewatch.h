#pragma once

#include <QObject>
#include <QStringList>

class QFileSystemWatcher;
class QTimer;

// Tells when serial devices may have come or gone. Where devices are files (/dev, a test's
// folder) the folders holding them are watched by change notification: nothing runs between
// changes. Elsewhere (Windows port names) it looks once a second, and only while started.
class DeviceWatch : public QObject {
    Q_OBJECT

public:
    explicit DeviceWatch(QObject *parent = nullptr);
    ~DeviceWatch() override;

    // Watches the folder of each path, or the nearest folder above it that exists (udev
    // removes /dev/serial/by-id, and /dev/serial, with the last device in it); as the folders
    // come back the watch follows them down, one level at a time.
    void start(const QStringList &paths);
    // Watches wherever serial devices come and go on this system (/dev and /dev/serial/by-id).
    void startForDeviceList();
    void stop();
    bool isActive() const { return m_active; }

signals:
    // A burst of changes has settled.
    void changed();

private:
    QStringList foldersToWatch(bool *pollNeeded) const;
    // Watches these folders and no others.
    void watchOnly(const QStringList &folders);
    void watchFolders();
    void folderChanged();
    void settled();

    QStringList m_paths;
    QFileSystemWatcher *m_watcher = nullptr;
    // Gathers a burst of changes (a device node, then its links) into one report.
    QTimer *m_settle;
    QTimer *m_poll = nullptr;
    bool m_active = false;
};
