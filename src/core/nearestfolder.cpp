#include "nearestfolder.h"

#include <QDir>
#include <QFileInfo>

QString NearestExistingFolder(const QString &absolutePath) {
    // Climbed by name: QDir::cdUp() will not leave a folder that has gone for one that has gone
    // too (udev removes /dev/serial with /dev/serial/by-id).
    QString folder = QFileInfo(QDir::cleanPath(absolutePath)).absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder)
            return {};
        folder = up;
    }
    return folder;
}
