#pragma once

#include "fileidentity.h"

#include <QObject>
#include <QString>

#include <atomic>

// Folds the journal's write-ahead log into its file on a thread of its own, beside the commits
// that go on meanwhile, with a connection of its own opened for each folding.
class JournalLogFolder : public QObject {
    Q_OBJECT

public:
    explicit JournalLogFolder(const QString &connection);

    // From any thread: the log of `path` is folded soon, unless a folding is on its way
    // already; never once the name leads to another file than `identity`.
    void foldSoon(const QString &path, const FileIdentity &identity);

private:
    void fold(const QString &path, const FileIdentity &identity);

    const QString m_connection;
    std::atomic<bool> m_posted{false};
};
