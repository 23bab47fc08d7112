#pragma once

#include "commandstatus.h"
#include "startline.h"
#include "startrecordscsv.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <memory>
#include <vector>

class ClockSession;

// The race journal: every frame written with the answer that followed, every chunk received
// as it came, the port's openings, closings and losses, and the start records found in what
// the clock sent, in one SQLite file (WAL). A start record is committed as soon as its line is
// complete; the rest is committed in small batches, none older than 50 ms.
//
// A journal that cannot be opened or written never stops the program: it is off for the run,
// problem() says why, and a damaged file is moved aside under a timestamped name (a new
// journal is then started in its place).
class Journal : public QObject {
    Q_OBJECT

public:
    // In the user's data folder of the controller, shared by startclock.
    static QString defaultPath();

    explicit Journal(QObject *parent = nullptr);
    ~Journal() override;

    // Opens the file, creating it and its folder when missing. False when the journal is off.
    bool open(const QString &path);
    bool isOpen() const;
    QString path() const { return m_path; }
    // Why the journal is off, or what became of a damaged file; empty when all is well.
    QString problem() const { return m_problem; }

    // Records what the session reports from now on.
    void attach(ClockSession &session);

    void recordFrameWritten(const QString &commandText);
    // Ack, Nack and Timeout answer the last frame written; the other states are no answer.
    void recordStatus(CommandStatus status);
    void recordChunk(const QByteArray &bytes);
    void recordPortOpened(int portNumber, const QString &device);
    void recordPortClosed(int portNumber);
    void recordPortLost(int errorNumber);

    // Commits everything still waiting.
    void flush();

    // The start records in the order they were received, from `sinceUtc` on when valid.
    QList<JournalStart> starts(const QDateTime &sinceUtc = {});

signals:
    // Committed: a new start record, and one that gained its difference.
    void startAdded(const JournalStart &start);
    void startChanged(const JournalStart &start);
    // The journal stopped working while the program runs; problem() says why.
    void failed(const QString &problem);

private:
    struct Pending;
    struct Statements;
    enum class Opened { Ok, Locked, Damaged, Failed };

    Opened tryOpen(const QString &path, QString &why);
    void closeDatabase();
    void queue(Pending &&pending, bool now);
    // No error number (NULL) but for a loss.
    void queuePortEvent(const QString &event, int portNumber, const QString &device = {},
                        const QVariant &errorNumber = {});
    void fail(const QString &what, int sqliteCode);

    QString m_path;
    QString m_problem;
    QString m_connection;
    std::unique_ptr<Statements> m_statements;
    std::vector<Pending> m_pending;
    QTimer m_batchTimer;
    QElapsedTimer m_batchAge;
    StartLineReader m_reader;

    // The last frame written: still waiting in m_pending (its index), or already stored.
    qsizetype m_framePending = -1;
    qint64 m_frameRowId = -1;
    bool m_frameAnswered = true;
    QElapsedTimer m_frameClock;

    qint64 m_lastStartRowId = -1;
    JournalStart m_lastStart;
    int m_openPort = 0;
    int m_lostPort = 0; // the Com number the last loss was on, 0 after any opening
};
