#include "journal.h"

#include "journalfile.h"
#include "journalhandover.h"
#include "journallogfolder.h"
#include "journalwriter.h"
#include "timingbudget.h"

#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

// What the clock sent is committed within 50 ms of reaching the port (see TimingBudget); the
// receive box shows text as late after reading it, so one wake-up serves both.
constexpr int BatchMs = TimingBudget::JournalBatchMs;
constexpr int BatchClosingMs = TimingBudget::JournalBatchClosingMs;
// A flood fills a batch long before its time is up: handed on at this size, it is not held
// in memory twice over (the box's text and the batch) for long.
constexpr qsizetype BatchMostBytes = 128 * 1024;
// The end of a run waits this long for another program's hold before keeping the rows.
constexpr int LastWaitMs = 10000;

qsizetype ReceivedBytes(const JournalRow &row) {
    const auto *chunk = std::get_if<ChunkRow>(&row);
    return chunk ? chunk->bytes.size() : 0;
}

} // namespace

QString Journal::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/startclock-controller/journal.sqlite");
}

Journal::Journal(QObject *parent)
    : QObject(parent)
    , m_handover(new JournalHandover)
    , m_folderThread(new QThread)
    , m_thread(new QThread) {
    static std::atomic<int> connections{0};
    const QString connection = QStringLiteral("journal-%1").arg(++connections);
    m_folder.reset(new JournalLogFolder(connection + QStringLiteral("-fold")));
    m_writer.reset(new JournalWriter(connection, *m_handover, *m_folder));
    m_batchTimer.setSingleShot(true);
    m_batchTimer.setInterval(BatchMs);
    m_batchTimer.setTimerType(Qt::PreciseTimer); // see ReceiveBox: the reading closes a batch
    connect(&m_batchTimer, &QTimer::timeout, this, [this] { commitBatch(false); });
    connectWriter();
    m_thread->setObjectName(QStringLiteral("JournalWriter"));
    m_writer->moveToThread(m_thread.get());
    m_thread->start();
    m_folderThread->setObjectName(QStringLiteral("JournalFolder"));
    m_folder->moveToThread(m_folderThread.get());
    m_folderThread->start();
}

Journal::~Journal() {
    flush();
    inWriter([this] {
        // Still held by another program: one last wait, then what was held back goes into a
        // kept file beside the journal for its next opening.
        if (const Unwritten kept = m_writer->keepUnwritten(LastWaitMs); kept.records > 0)
            qWarning("journal: %s", qPrintable(kept.text));
        m_writer->close();
    });
    m_folderThread->quit();
    m_folderThread->wait();
    m_thread->quit();
    m_thread->wait();
}

// The writer's word reaches the owner's thread in order, each told only while recording.
void Journal::connectWriter() {
    JournalWriter *writer = m_writer.get();
    connect(writer, &JournalWriter::startsCommitted, this,
            [this](const QList<JournalStart> &added, const QList<JournalStart> &changed) {
                for (const JournalStart &start : added)
                    emit startAdded(start);
                for (const JournalStart &start : changed)
                    emit startChanged(start);
            });
    connect(writer, &JournalWriter::noticed, this, [this](const QString &notice) {
        if (m_recording)
            emit noticed(notice);
    });
    connect(writer, &JournalWriter::stillHeld, this, [this](const QString &notice) {
        if (m_recording)
            emit stillHeld(notice);
    });
    connect(writer, &JournalWriter::fileFree, this, [this](const QString &notice) {
        if (!m_recording)
            return;
        m_readable = true;
        m_problem.clear();
        emit noticed(notice);
    });
    connect(writer, &JournalWriter::stopped, this, &Journal::stopped);
    // Told before the notice that says why.
    connect(writer, &JournalWriter::recordingAt, this, [this](const QString &path) {
        if (m_recording)
            m_path = path;
    });
}

void Journal::inWriter(const std::function<void()> &work, bool wait) {
    QMetaObject::invokeMethod(m_writer.get(), work,
                              wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

bool Journal::isOpen() const {
    return m_recording;
}

bool Journal::isReadable() const {
    return m_readable;
}

// What was there before is closed, the path a link leads to found; false when there is
// nothing to open.
bool Journal::beginOpening(const QString &given) {
    flush();
    inWriter([this] { m_writer->close(); });
    m_recording = false;
    m_readable = false;
    m_path = given;
    m_problem.clear();
    // A link is followed, never moved: the journal is the file it leads to.
    const QString path = JournalFile::Followed(given);
    if (path.isEmpty()) {
        m_problem = QStringLiteral("%1 is a link that leads nowhere; left as it is").arg(given);
        return false;
    }
    m_path = path;
    return true;
}

void Journal::forgetPending() {
    m_pending.clear();
    m_pendingBytes = 0;
    m_batchTimer.stop();
}

void Journal::takeOpening(const JournalOpening &opening) {
    m_problem = opening.problem;
    if (!opening.path.isEmpty())
        m_path = opening.path;
    m_recording = opening.recording;
    m_readable = opening.readable;
    if (!m_recording)
        forgetPending();
}

bool Journal::open(const QString &given) {
    if (!beginOpening(given))
        return false;
    JournalOpening opening;
    inWriter([&] { opening = m_writer->open(m_path); });
    takeOpening(opening);
    return m_recording;
}

// Nothing waits for the file here: rows added meanwhile wait in order behind the opening on
// the writer's thread, and are written once it is open (or dropped with the journal off).
void Journal::openInBackground(const QString &given) {
    if (!beginOpening(given)) {
        QMetaObject::invokeMethod(this, &Journal::opened, Qt::QueuedConnection);
        return;
    }
    m_recording = true;
    const QString path = m_path;
    inWriter(
        [this, path] {
            const JournalOpening opening = m_writer->open(path);
            QMetaObject::invokeMethod(
                this,
                [this, opening] {
                    takeOpening(opening);
                    emit opened();
                },
                Qt::QueuedConnection);
        },
        false);
}

void Journal::stopped(const QString &problem) {
    if (!m_recording)
        return;
    m_recording = false;
    m_readable = false;
    forgetPending();
    m_problem = problem;
    emit failed(m_problem);
}

void Journal::queue(JournalRow &&row, bool now) {
    if (!isOpen())
        return;
    m_pendingBytes += ReceivedBytes(row);
    m_pending.push_back(std::move(row));
    if (now || m_pendingBytes >= BatchMostBytes ||
        (m_batchTimer.isActive() && m_batchAge.elapsed() >= BatchClosingMs)) {
        commitBatch(false);
    } else if (!m_batchTimer.isActive()) {
        m_batchTimer.start();
        m_batchAge.start();
    }
}

void Journal::addChunk(qint64 ms, const QByteArray &bytes) {
    queue(ChunkRow{ms, bytes}, false);
}

void Journal::addFrame(quint64 key, qint64 ms, const QString &command, const QByteArray &frame) {
    queue(FrameRow{key, ms, command, frame, {}, -1}, false);
}

void Journal::setFrameAnswer(quint64 key, const QString &answer, int answerAfterMs) {
    if (!isOpen())
        return;
    // Mostly the last frame added; a late answer may be an older one's. Searched from the end
    // of what still waits here.
    for (auto row = m_pending.rbegin(); row != m_pending.rend(); ++row) {
        if (auto *frame = std::get_if<FrameRow>(&*row); frame && frame->key == key) {
            frame->answer = answer;
            frame->answerAfterMs = answerAfterMs;
            return;
        }
    }
    // The frame has gone to the writer already, which knows its row.
    queue(AnswerRow{key, answer, answerAfterMs}, false);
}

void Journal::addPortEvent(qint64 ms, const QString &event, int comNumber, const QString &device,
                           const QVariant &errorNumber) {
    queue(PortEventRow{ms, event, comNumber, device, errorNumber}, false);
}

// A start is committed as soon as its line is complete, with the traffic before it.
void Journal::addStart(qint64 ms, const StartLines &start, const StartSource &source,
                       bool fetched) {
    queue(StartRow{ms, start.startNumber, start.clockTime, start.idealTime, source, fetched},
          true);
}

void Journal::setLastStartDifference(const QString &difference) {
    queue(DifferenceRow{difference}, true);
}

void Journal::flush() {
    commitBatch(true);
}

void Journal::afterCommitted(QObject *context, const std::function<void()> &done) {
    if (!isOpen()) {
        QMetaObject::invokeMethod(context, done, Qt::QueuedConnection);
        return;
    }
    commitBatch(false);
    // Told once the writer has settled every row handed over so far: a batch that another
    // program's lock sends back to the queue holds it back.
    const quint64 handedOver = m_handedOver;
    QPointer<QObject> guarded(context);
    inWriter(
        [this, handedOver, guarded, done] { m_writer->whenSettled(handedOver, guarded, done); },
        false);
}

// The batch goes to the writer's thread: writing, syncing and folding the log into the file
// never hold up the thread that reads the line and draws the window.
void Journal::commitBatch(bool wait) {
    m_batchTimer.stop();
    m_pendingBytes = 0;
    bool post = false;
    if (!m_pending.empty()) {
        m_handedOver += m_pending.size();
        post = m_handover->hand(m_pending);
    }
    m_pending.clear();
    if (post)
        inWriter([this] { m_writer->drain(); }, false);
    // The writer takes its work in order: this returns after the drain that takes the batch.
    if (wait)
        inWriter([] {});
}

Journal::Unwritten Journal::keepUnwritten(int lastWaitMs) {
    commitBatch(false);
    Unwritten unwritten;
    inWriter([&] { unwritten = m_writer->keepUnwritten(lastWaitMs); });
    return unwritten;
}
