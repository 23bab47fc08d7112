#pragma once

#include "commandline.h"
#include "commandstatus.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class ClockSession;

// One run of the tool over a session whose port is open: writes the request's commands and
// prints one line per command with the clock's answer (and for start-times the clock's lines),
// then reports finished(). The answer of a command is the first one that arrives while it is
// the last command written; within one received chunk a NAK outweighs an ACK, as on the status
// label. After the last command the answer is awaited until the link's answer timeout.
class CliRun : public QObject {
    Q_OBJECT

public:
    CliRun(ClockSession &session, const CliRequest &request, QObject *parent = nullptr);

    // Writes the commands; call from the running event loop. A send-all returns from here only
    // when its sequence is over.
    void start();
    // Nothing more is written; the run ends once a sequence running now has stopped.
    void interrupt();

    bool isFinished() const { return m_finished; }
    // One of CliExit, from what happened so far.
    int exitCode() const;

    // Installed on the application: a quit (a termination signal) interrupts the run, also
    // while a send-all serves events inside one of its pauses, where the event loop that the
    // quit ends is not yet reached.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void finished();

private:
    enum class Answer { None, Ack, Nack };
    struct Written {
        QString text;
        Answer answer = Answer::None;
        bool printed = false;
    };

    void commandWritten(const QString &text);
    void statusChanged(CommandStatus status);
    void textReceived(const QString &text);
    void portFailed(const QString &what, int errorNumber);
    void writingDone();
    void finish();
    void printAnswerLine(Written &written);
    void printReceivedLines(bool includingUnfinished);

    ClockSession &m_session;
    CliRequest m_request;
    QList<Written> m_written;
    Answer m_chunkAnswer = Answer::None; // answers found in the chunk being received
    bool m_lastTimedOut = false;
    bool m_awaitingLastAnswer = false;
    bool m_writing = false;
    bool m_portFailed = false;
    bool m_cutShort = false;
    bool m_finished = false;
    QString m_received; // start-times: text not yet printed as a whole line
    QTimer m_silence;
};
