#include "fileidentity.h"

#include <QFile>

#include <sys/stat.h>

// A file's device and inode: a rename keeps them, a new file under the old name has others.
FileIdentity IdentityOf(const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    FileIdentity identity;
    identity.exists = true;
    identity.device = static_cast<quint64>(info.st_dev);
    identity.node = static_cast<quint64>(info.st_ino);
    return identity;
}
