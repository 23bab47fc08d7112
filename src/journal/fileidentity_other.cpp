#include "fileidentity.h"

#include <QFileInfo>

// Where a file that a program holds open can be neither renamed nor deleted (SQLite opens the
// journal without sharing deletion on Windows), the name keeps leading to the same file for as
// long as the journal is open: being there is all that can change.
FileIdentity IdentityOf(const QString &path) {
    FileIdentity identity;
    identity.exists = QFileInfo::exists(path);
    return identity;
}
