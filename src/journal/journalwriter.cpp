#include "journalwriter.h"

#include "journalfile.h"
#include "journalhandover.h"
#include "journallogfolder.h"
#include "journalsql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTimer>

#include <utility>

using JournalSchema::Opened;

namespace {

constexpr int OpenRetryMs = 1000;
// A full disk is tried again after this rest.
constexpr int RoomRetryMs = 500;
// A hold this long is told, and again after each further such time.
constexpr qint64 HeldNoticeMs = 10000;

// Why a file found at the path is not recorded in; empty when it may be.
QString RefusalOf(const JournalFile::Inspection &found) {
    QString refusal = JournalFile::Refusal(found);
    if (refusal.isEmpty() && found.kind == JournalFile::Kind::Journal &&
        found.schemaVersion > JournalFile::SchemaVersion)
        refusal = QStringLiteral("is of a newer version of the program (schema %1)")
                      .arg(found.schemaVersion);
    return refusal;
}

} // namespace

JournalWriter::JournalWriter(const QString &connection, JournalHandover &handover,
                             JournalLogFolder &folder)
    : m_handover(handover)
    , m_folder(folder)
    , m_connection(connection) {}

// Destroyed on the owner's thread once the writer's thread has ended; close() ran there.
JournalWriter::~JournalWriter() = default;

JournalOpening JournalWriter::open(const QString &given) {
    m_givenPath = given;
    m_path = given;
    JournalOpening result;
    JournalFile::Inspection found = JournalFile::Inspect(given);
    // The journal an earlier run went on in once a file that is not a journal took the path;
    // never made at an opening, where the refusal tells the operator first.
    QString beside;
    if (JournalFile::TakenByOther(found)) {
        const QString fallback = JournalFile::FallbackPath(given);
        const JournalFile::Inspection there = JournalFile::Inspect(fallback);
        if (there.kind == JournalFile::Kind::Journal) {
            beside = QStringLiteral("%1 %2; recording in the journal beside it, %3")
                         .arg(given, JournalFile::Refusal(found), fallback);
            m_path = fallback;
            found = there;
        }
    }
    const QString path = m_path;
    result.path = path;
    const auto tell = qScopeGuard([&] {
        if (!beside.isEmpty())
            result.problem = result.problem.isEmpty()
                                 ? beside
                                 : QStringLiteral("%1; %2").arg(beside, result.problem);
    });
    if (const QString refusal = JournalFile::Refusal(found); !refusal.isEmpty()) {
        result.problem = QStringLiteral("%1 %2").arg(path, refusal);
        return result;
    }
    if (found.kind == JournalFile::Kind::Journal &&
        found.schemaVersion > JournalFile::SchemaVersion) {
        QString why;
        if (!openReadOnly(path, why)) {
            result.problem = QStringLiteral("cannot read %1 (%2)").arg(path, why);
            return result;
        }
        result.readable = true;
        result.problem = QStringLiteral("%1 is of a newer version of the program (schema %2); its "
                                        "start records are shown, nothing is recorded")
                             .arg(path)
                             .arg(found.schemaVersion);
        return result;
    }
    const bool isJournal = found.kind == JournalFile::Kind::Journal;
    const Started started = startAt(path, isJournal, result.problem, JournalBusyTimeoutMs);
    if (started == Started::Waiting)
        waitForFile(path, isJournal);
    if (started == Started::Recording)
        mergeKeptFiles();
    result.recording = started != Started::Off;
    result.readable = started == Started::Recording;
    return result;
}

bool JournalWriter::openReadOnly(const QString &path, QString &why) {
    m_path = path;
    return m_connection.openReadOnly(path, why);
}

void JournalWriter::close() {
    m_waitingFor.clear();
    if (m_openRetry)
        m_openRetry->stop();
    if (m_syncDue)
        m_syncDue->stop();
    if (m_roomRetry)
        m_roomRetry->stop();
    // The writer's connection is the last to close: it folds what is left of the log in.
    m_connection.leave();
}

Opened JournalWriter::tryOpen(const QString &path, QString &why, int busyTimeoutMs) {
    const Opened opened = m_connection.open(path, why, busyTimeoutMs);
    if (opened == Opened::Ok) {
        m_heldTold = false;
        m_rows.restart();
    }
    return opened;
}

JournalWriter::Started JournalWriter::startAt(const QString &path, bool isJournal, QString &told,
                                              int busyTimeoutMs) {
    const QFileInfo file(path);
    if (!QDir().mkpath(file.absolutePath())) {
        told = QStringLiteral("cannot create the folder %1").arg(file.absolutePath());
        return Started::Off;
    }
    QString why;
    switch (tryOpen(path, why, busyTimeoutMs)) {
    case Opened::Ok:
        told.clear();
        return Started::Recording;
    case Opened::Locked:
        told = QStringLiteral("%1 is held by another program (%2); the records are kept and "
                              "written once it is free")
                   .arg(path, why);
        return Started::Waiting;
    case Opened::Failed:
        told = QStringLiteral("cannot write %1 (%2)").arg(path, why);
        return Started::Off;
    case Opened::Damaged:
        break;
    }
    // Only a journal is ever put aside.
    if (!isJournal) {
        told = QStringLiteral("cannot write %1 (%2); left as it is").arg(path, why);
        return Started::Off;
    }
    const QString aside = JournalMoveAside(path);
    if (aside.isEmpty()) {
        told = QStringLiteral("%1 is damaged (%2) and cannot be moved aside").arg(path, why);
        return Started::Off;
    }
    QString againWhy;
    if (tryOpen(path, againWhy, busyTimeoutMs) != Opened::Ok) {
        told = QStringLiteral("%1 was damaged (%2) and is now %3; no new journal: %4")
                   .arg(path, why, aside, againWhy);
        return Started::Off;
    }
    told = QStringLiteral("%1 was damaged (%2) and is now %3; a new journal was started")
               .arg(path, why, aside);
    return Started::Recording;
}

// Rows are kept while another program holds the file at the opening, and the opening is tried
// again each second until it is free.
void JournalWriter::waitForFile(const QString &path, bool isJournal) {
    m_waitingFor = path;
    m_waitingIsJournal = isJournal;
    // Told at once by the opening; said again every 10 s.
    m_heldSince.start();
    m_heldTold = true;
    m_heldNoticeAtMs = HeldNoticeMs;
    if (!m_openRetry) {
        m_openRetry = new QTimer(this);
        m_openRetry->setInterval(OpenRetryMs);
        connect(m_openRetry, &QTimer::timeout, this,
                [this] { tryWaitedFile(JournalBusyTimeoutMs); });
    }
    m_openRetry->start();
}

void JournalWriter::tryWaitedFile(int busyTimeoutMs) {
    if (m_waitingFor.isEmpty())
        return;
    QString told;
    const Started started = startAt(m_waitingFor, m_waitingIsJournal, told, busyTimeoutMs);
    if (started == Started::Waiting) {
        heldAgain();
        return;
    }
    m_openRetry->stop();
    m_heldTold = false;
    m_heldSince.invalidate();
    const QString path = std::exchange(m_waitingFor, QString());
    if (started == Started::Off) {
        stopRecording(told);
        return;
    }
    QString notice =
        QStringLiteral("%1 is free; every record kept meanwhile is written").arg(path);
    if (!told.isEmpty())
        notice += QStringLiteral(" (%1)").arg(told);
    emit fileFree(notice);
    mergeKeptFiles();
    drain();
}

// Once the name leads to another file or to none: recording goes on where an opening of the
// path given would record now, in the journal beside it when a file that is not a journal holds
// the path (made there when missing).
bool JournalWriter::restartAtPath(QString &told) {
    m_connection.leave();
    const QString lead =
        QStringLiteral("%1 was moved, replaced or deleted while recording").arg(m_path);
    QString path = m_givenPath;
    JournalFile::Inspection found = JournalFile::Inspect(path);
    QString taken;
    if (JournalFile::TakenByOther(found)) {
        taken = path == m_path
                    ? QStringLiteral("; the file there now %1").arg(JournalFile::Refusal(found))
                    : QStringLiteral("; the file at %1 %2").arg(path, JournalFile::Refusal(found));
        path = JournalFile::FallbackPath(m_givenPath);
        found = JournalFile::Inspect(path);
    }
    if (const QString refusal = RefusalOf(found); !refusal.isEmpty()) {
        told = taken.isEmpty()
                   ? QStringLiteral("%1, and the file there now %2; nothing more is recorded")
                         .arg(lead, refusal)
                   : QStringLiteral("%1%2, and %3 %4; nothing more is recorded")
                         .arg(lead, taken, path, refusal);
        return false;
    }
    const bool isJournal = found.kind == JournalFile::Kind::Journal;
    QString opened;
    // Mid-run, another program's hold is waited out as at a commit.
    if (startAt(path, isJournal, opened, CommitBusyTimeoutMs) != Started::Recording) {
        told = QStringLiteral("%1%2; no journal at %3: %4").arg(lead, taken, path, opened);
        return false;
    }
    told = QStringLiteral("%1%2; recording goes on in %3 %4")
               .arg(lead, taken,
                    isJournal ? QStringLiteral("the journal now at")
                              : QStringLiteral("a new journal at"),
                    path);
    if (!opened.isEmpty())
        told += QStringLiteral(" (%1)").arg(opened);
    if (path != m_path) {
        m_path = path;
        emit recordingAt(path);
    }
    return true;
}

// After damage was found in the file being recorded: it goes aside whole, and a new journal
// takes its place.
bool JournalWriter::restartAfterDamage(const QString &why, QString &told) {
    m_connection.leave();
    const QString aside = JournalMoveAside(m_path);
    if (aside.isEmpty()) {
        told = QStringLiteral("journal %1 stopped: it is damaged (%2) and cannot be moved aside")
                   .arg(m_path, why);
        return false;
    }
    QString againWhy;
    if (tryOpen(m_path, againWhy, CommitBusyTimeoutMs) != Opened::Ok) {
        told = QStringLiteral("journal %1 stopped: it was damaged (%2) and is now %3; no new "
                              "journal: %4")
                   .arg(m_path, why, aside, againWhy);
        return false;
    }
    told = QStringLiteral("%1 was damaged (%2) and is now %3; a new journal was started")
               .arg(m_path, why, aside);
    return true;
}

// The journal stops for this run; the owner is told.
void JournalWriter::stopRecording(const QString &problem) {
    m_connection.leave();
    emit stopped(problem);
}

void JournalWriter::whenSettled(quint64 handedOver, const QPointer<QObject> &context,
                                const std::function<void()> &done) {
    m_waiters.push_back({handedOver, context, done});
    settle(0);
}

void JournalWriter::settle(std::size_t count) {
    m_settled += count;
    auto told = m_waiters.begin();
    for (; told != m_waiters.end() && told->settled <= m_settled; ++told) {
        if (told->context)
            QMetaObject::invokeMethod(told->context, told->done, Qt::QueuedConnection);
    }
    m_waiters.erase(m_waiters.begin(), told);
}

// At each attempt that finds the file held after the first notice.
void JournalWriter::heldAgain() {
    if (!m_heldTold || !m_heldSince.isValid() || m_heldSince.elapsed() < m_heldNoticeAtMs)
        return;
    const qint64 heldMs = m_heldSince.elapsed();
    while (m_heldNoticeAtMs <= heldMs)
        m_heldNoticeAtMs += HeldNoticeMs;
    emit stillHeld(
        QStringLiteral("%1 is still held by another program after %2 s; the records wait for it")
            .arg(m_path)
            .arg(heldMs / 1000));
}

void JournalWriter::heldFirst(const QString &reason) {
    if (!m_heldSince.isValid())
        m_heldSince.start();
    if (!m_heldTold && m_heldSince.elapsed() >= HeldNoticeMs) {
        m_heldTold = true;
        m_heldNoticeAtMs = 2 * HeldNoticeMs;
        emit noticed(QStringLiteral("%1 is held by another program (%2); the records are kept "
                                    "and written once it is free")
                         .arg(m_path, reason));
    } else {
        heldAgain();
    }
}

void JournalWriter::fullFirst(const QString &reason) {
    if (std::exchange(m_fullTold, true))
        return;
    emit noticed(QStringLiteral("journal full: no room on the disk for %1 (%2); the records are "
                                "kept and written once there is room")
                     .arg(m_path, reason));
}

void JournalWriter::retryWhenRoom() {
    if (!m_roomRetry) {
        m_roomRetry = new QTimer(this);
        m_roomRetry->setSingleShot(true);
        m_roomRetry->setInterval(RoomRetryMs);
        connect(m_roomRetry, &QTimer::timeout, this, [this] { drain(); });
    }
    if (!m_roomRetry->isActive())
        m_roomRetry->start();
}
