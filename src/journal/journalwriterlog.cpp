// The writer between commits and before each: the journal file and its log looked at again, and
// a log deleted, replaced or overwritten under the running program recovered.
#include "journalwriter.h"

#include "filesync.h"
#include "journalfile.h"
#include "journalsql.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

using JournalSchema::Opened;

void JournalWriter::lookAtFile() {
    if (m_connection.isRecording() && !m_connection.stillAtPath()) {
        QString told;
        if (restartAtPath(told))
            emit noticed(told);
        else
            stopRecording(told);
        return;
    }
    if (m_connection.isRecording())
        lookAtLog();
}

bool JournalWriter::lookAtLog() {
    const JournalConnection::LogFault fault = m_connection.logFault();
    if (fault == JournalConnection::LogFault::None ||
        (fault == JournalConnection::LogFault::Damaged && !m_connection.logStillDamaged()))
        return true;
    QString told;
    if (!recoverLog(fault, told)) {
        stopRecording(told);
        return false;
    }
    emit noticed(told);
    return true;
}

// The log gone from its name is still open here: folded whole into the file, and the file
// opened again with a new log. One overwritten (or gone and not folded whole) can no longer be
// read back: the journal as this connection sees it, its own recent pages from its memory, is
// copied whole to a new file that takes the journal's place, and the journal and its log are
// moved aside as found. Only when no copy can be made is a new journal started.
bool JournalWriter::recoverLog(JournalConnection::LogFault fault, QString &told) {
    const QString log = m_path + QStringLiteral("-wal");
    // The same journal goes on: what later rows refer to is still in it.
    const JournalRowWriter::Written written = m_rows.written();
    QString why;
    if (fault == JournalConnection::LogFault::Gone && m_connection.foldLog()) {
        // A file put at the log's name is none of this journal's: aside, never read as its log.
        QString stray;
        if (QFileInfo::exists(log)) {
            stray = JournalAsideName(m_path) + QStringLiteral("-wal");
            if (!QFile::rename(log, stray))
                stray.clear();
        }
        m_connection.leave();
        if (tryOpen(m_path, why, CommitBusyTimeoutMs) != Opened::Ok) {
            told = QStringLiteral("journal %1 stopped: its log %2 was deleted or replaced while "
                                  "recording; everything in it is in the journal, which cannot "
                                  "be opened again (%3)")
                       .arg(m_path, log, why);
            return false;
        }
        m_rows.setWritten(written);
        told = QStringLiteral("the log %1 was deleted or replaced while recording; everything in "
                              "it is folded into the journal, and a new log begun")
                   .arg(log);
        if (!stray.isEmpty())
            told += QStringLiteral(" (the file found at its name is now %1)").arg(stray);
        return true;
    }
    const QString what = fault == JournalConnection::LogFault::Gone
                             ? QStringLiteral("was deleted or replaced while recording, and "
                                              "could not be folded whole")
                             : QStringLiteral("was damaged while recording");
    const QString copy =
        QStringLiteral("%1.copy-%2").arg(m_path).arg(QCoreApplication::applicationPid());
    QFile::remove(copy);
    const bool copied = m_connection.copyTo(copy, why);
    m_connection.closeKeepingLog();
    const QString aside = JournalMoveAside(m_path);
    if (aside.isEmpty()) {
        QFile::remove(copy);
        told = QStringLiteral("journal %1 stopped: its log %2 %3, and the journal cannot be "
                              "moved aside")
                   .arg(m_path, log, what);
        return false;
    }
    if (copied && QFile::rename(copy, m_path)) {
        // The new name on the disk as well as the file.
        SyncToDisk(QFileInfo(m_path).absolutePath());
        if (tryOpen(m_path, why, CommitBusyTimeoutMs) != Opened::Ok) {
            told = QStringLiteral("journal %1 stopped: its log %2 %3; the journal, with "
                                  "everything committed, is written anew at its path but cannot "
                                  "be opened (%4), and the one found with that log is now %5")
                       .arg(m_path, log, what, why, aside);
            return false;
        }
        m_rows.setWritten(written);
        told = QStringLiteral("the log %1 %2; the journal, with everything committed, is written "
                              "anew at its path, and the one found with that log is now %3")
                   .arg(log, what, aside);
        return true;
    }
    QFile::remove(copy);
    QString againWhy;
    if (tryOpen(m_path, againWhy, CommitBusyTimeoutMs) != Opened::Ok) {
        told = QStringLiteral("journal %1 stopped: its log %2 %3 (%4); the journal is now %5; no "
                              "new journal: %6")
                   .arg(m_path, log, what, why, aside, againWhy);
        return false;
    }
    told = QStringLiteral("the log %1 %2 and cannot be read back (%3); the journal is now %4, "
                          "without what the log held, and a new journal was started")
               .arg(log, what, why, aside);
    return true;
}
