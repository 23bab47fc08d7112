#pragma once

#include <QString>

// Which file a name leads to now: the same however the file is named, another once the name
// has been given to another file, or none once the file is gone. The journal keeps the identity
// of the file it opened and looks again before each commit.
struct FileIdentity {
    bool exists = false;
    quint64 device = 0;
    quint64 node = 0;

    friend bool operator==(const FileIdentity &a, const FileIdentity &b) {
        return a.exists == b.exists && a.device == b.device && a.node == b.node;
    }
    friend bool operator!=(const FileIdentity &a, const FileIdentity &b) { return !(a == b); }
};

FileIdentity IdentityOf(const QString &path);
