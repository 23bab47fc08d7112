#pragma once

#include "commandline.h"
#include "commandresult.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <functional>

class ClockSession;

// One run of the tool over a session whose port is open: writes the request's commands and
// prints one line per command with the clock's answer as the session decides it (and for
// start-times the clock's lines), then reports finished(). The run ends once its last command
// is decided (at the latest its own answer timeout after its writing): the session decides the
// commands in the order they were written.
class CliRun : public QObject {
    Q_OBJECT

public:
    CliRun(ClockSession &session, const CliRequest &request, QObject *parent = nullptr);

    // Writes the commands; call from the running event loop. A send-all goes on from the event
    // loop after this returns.
    void start();
    // Nothing more is written; the run ends at once, as one cut short (a termination signal).
    // Nothing happens once the run has finished.
    void interrupt();

    // start-times with a journal: a start line is printed only once the journal has its record
    // on the disk. `after` calls back once everything so far is committed. The run ends only
    // once every start line is printed (another program may hold the journal for a while),
    // unless interrupt() ends it first: the lines still waiting are then never printed.
    struct CommitGate {
        std::function<void(std::function<void()>)> after;
    };
    void setCommitGate(const CommitGate &gate) { m_gate = gate; }

    // Where the lines go: standard output and standard error unless told otherwise.
    struct Stream {
        std::FILE *file;
        bool closed = false; // its reader went away
    };
    void setOutput(std::FILE *out, std::FILE *errors) {
        m_out = {out};
        m_errors = {errors};
    }

    bool isFinished() const { return m_finished; }
    // One of CliExit, from what happened so far.
    int exitCode() const;

signals:
    void finished();

private:
    void commandWritten(const CommandResult &result);
    void commandAnswered(const CommandResult &result);
    void textReceived(const QString &text);
    void portFailed(const QString &what, int errorNumber);
    void writingDone();
    void finish();
    void printReceivedLines(bool includingUnfinished);
    void queueLine(const QString &line);
    void printReadyLines();

    ClockSession &m_session;
    CliRequest m_request;
    // Every command written, with its answer once decided.
    QList<CommandResult> m_written;
    bool m_awaitingLastAnswer = false;
    bool m_writing = false;
    bool m_portFailed = false;
    bool m_cutShort = false;
    bool m_interrupted = false;
    bool m_lastEndedByCr = false; // start-times: the clock's LF after its CR ends no line
    bool m_finished = false;
    bool m_clockDone = false; // nothing more is read; the run may still wait for the journal
    QString m_received;       // start-times: text not yet printed as a whole line
    qsizetype m_scanned = 0;  // of m_received, searched for a line end already
    QStringList m_lines;      // start-times: whole lines not yet printed
    // The lines counted from the first (m_linesPrinted printed so far); for each start line
    // whose record is not yet known to be on the disk, the count of the lines before it.
    qsizetype m_linesQueued = 0;
    qsizetype m_linesPrinted = 0;
    QList<qsizetype> m_awaitingCommit;
    CommitGate m_gate;
    QTimer m_silence;
    Stream m_out{stdout};
    Stream m_errors{stderr};
};
