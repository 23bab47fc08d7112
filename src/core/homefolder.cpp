#include "homefolder.h"

#include <QDir>
#include <QFileInfo>

QString HomeFolderProblem() {
    // Without a home, Qt answers the root folder: a root run would scatter /.local and /.config.
    const QString home = QDir::homePath();
    if (home.isEmpty() || QDir(home).isRoot())
        return QStringLiteral("no home folder is set (HOME)");
    if (QDir::isRelativePath(home))
        return QStringLiteral("the home folder \"%1\" is not an absolute path").arg(home);
    if (!QFileInfo(home).isDir())
        return QStringLiteral("the home folder \"%1\" does not exist").arg(home);
    return {};
}
