#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QFileSystemWatcher;

// Tells when a journal may hold new commits, from whichever program made them: the journal, its
// write-ahead log and their folder are watched (nothing runs between changes; the folder tells
// when the log comes or goes, or the journal is replaced). A burst of changes is one report,
// and only a change of the files' size or modification time counts: reading a journal may touch
// its files' other attributes (as root, SQLite gives a read-only connection's log files the
// journal's owner), and a reader woken by its own reading would read itself busy.
class JournalWatch : public QObject {
    Q_OBJECT

public:
    explicit JournalWatch(QObject *parent = nullptr);

    // Watches the journal at `path`; only changes after this call are reported.
    void start(const QString &path);
    bool isActive() const { return !m_path.isEmpty(); }

signals:
    void changed();

private:
    void watchFiles();
    void filesChanged();
    void settled();
    QByteArray filesState() const;

    QString m_path;
    QFileSystemWatcher *m_watcher;
    QTimer m_settle;
    QByteArray m_state;
};
