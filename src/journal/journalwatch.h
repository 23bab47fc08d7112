#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QFileSystemWatcher;

// Tells when a journal may hold new commits, from whichever program made them: the journal, its
// write-ahead log and their folder are watched (the folder tells when the log comes or goes, or
// the journal is replaced). A commit is readable only once its log is synced, which no change of
// the files tells, so for a minute after each change the log's index is looked at again, at
// growing intervals up to a second; otherwise nothing runs between changes. A journal not made
// yet is watched for by its folder, or by the nearest folder above that exists while its own is
// missing, the watch following the folders down as they come. A burst of changes is one report,
// and only a change of the files' size or modification time, or of the index's header, counts:
// reading a journal may touch its files' other attributes (as root, SQLite gives a read-only
// connection's log files the journal's owner), and a reader woken by its own reading would read
// itself busy.
class JournalWatch : public QObject {
    Q_OBJECT

public:
    explicit JournalWatch(QObject *parent = nullptr);

    // Watches the journal at `path`; only changes after this call are reported, and a commit
    // already written but readable only after this call.
    void start(const QString &path);
    bool isActive() const { return !m_path.isEmpty(); }
    const QString &path() const { return m_path; }

signals:
    void changed();

private:
    void watchFiles();
    void filesChanged();
    void settled();
    void lookAgain();
    void report();
    QByteArray filesState() const;

    QString m_path;
    QFileSystemWatcher *m_watcher;
    QTimer m_settle;
    QTimer m_look;
    QElapsedTimer m_sinceChange;
    QByteArray m_state;
};
