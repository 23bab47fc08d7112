#include "filesync.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// Without a call of the system's own: a file is written again whole through QSaveFile, which
// syncs it before it takes the name. A folder's names are kept by the file system itself.
bool SyncToDisk(const QString &path) {
    if (QFileInfo(path).isDir())
        return true;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    in.close();
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}
