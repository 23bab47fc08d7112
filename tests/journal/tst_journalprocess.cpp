#include "commandframe.h"
#include "framereassembler.h"
#include "ptyclock.h"
#include "simulatedclock.h"
#include "simulateddevice.h"
#include "smalldisk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// The journal of the built startclock: killed with SIGKILL it keeps every start record and
// stays sound; a journal it cannot use never stops it, and a damaged one is put aside whole;
// each start says which clock it came from, and a rehearsal's stays out of the default feed.
class TestJournalProcess : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void killedWithSigkill();
    void badJournal_data();
    void badJournal();
    void faultWhileRecording_data();
    void faultWhileRecording();
    void startTimesUnderHeldLock_data();
    void startTimesUnderHeldLock();
    void sourceOfRecords();
    void oneClockUnderTwoNames_data();
    void oneClockUnderTwoNames();

private:
    QTemporaryDir m_dir;
};

namespace {

// The clock on its own thread: ACK to every frame, and after the ACK to US the lines given,
// one chunk every few milliseconds.
class AnsweringClock {
public:
    // With `holdAt`, the lines from that one on wait for release().
    explicit AnsweringClock(QList<QByteArray> startLines = {}, int holdAt = -1)
        : m_startLines(std::move(startLines))
        , m_holdAt(holdAt) {
        // Neither descriptor goes to the tool: it would keep the line up after the clock.
        ::fcntl(m_pty.fd(), F_SETFD, FD_CLOEXEC);
        m_holder = ::open(QFile::encodeName(m_pty.slavePath()).constData(),
                          O_RDWR | O_NOCTTY | O_CLOEXEC);
        m_thread = std::thread([this] { serve(); });
    }
    ~AnsweringClock() {
        m_done = true;
        m_thread.join();
        if (m_holder >= 0)
            ::close(m_holder);
    }
    AnsweringClock(const AnsweringClock &) = delete;
    AnsweringClock &operator=(const AnsweringClock &) = delete;

    bool isValid() const { return m_pty.isValid() && m_holder >= 0; }
    QString devicePath() const { return m_pty.slavePath(); }
    int linesSent() const { return m_sent; }
    void release() { m_released = true; }

private:
    void serve() {
        FrameReassembler frames;
        while (!m_done) {
            for (const FrameReassembler::Piece &piece : frames.feed(m_pty.read(4096, 10))) {
                m_pty.write("\x06");
                if (piece.text != "US")
                    continue;
                for (const QByteArray &line : std::as_const(m_startLines)) {
                    while (m_sent == m_holdAt && !m_released && !m_done)
                        QThread::msleep(5);
                    m_pty.write(line);
                    ++m_sent;
                    QThread::msleep(5);
                }
            }
        }
    }

    QList<QByteArray> m_startLines;
    PtyClock m_pty;
    int m_holder = -1;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    std::atomic<int> m_sent{0};
    int m_holdAt = -1;
    std::atomic<bool> m_released{false};
};

QStringList Column(const QString &path, const QString &select) {
    QStringList values;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "check");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (!q.exec(select))
                values << QStringLiteral("error");
            while (q.next())
                values << q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("check");
    return values;
}

// Another program's write lock on the journal, on a thread of its own, for `heldMs`.
class WriteLock {
public:
    WriteLock(const QString &path, int heldMs) {
        m_thread = std::thread([this, path, heldMs] {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "hold");
                db.setDatabaseName(path);
                if (db.open()) {
                    QSqlQuery q(db);
                    m_locked = q.exec("BEGIN EXCLUSIVE");
                    for (int ms = 0; m_locked && ms < heldMs && !m_released; ms += 10)
                        QThread::msleep(10);
                    q.exec("ROLLBACK");
                }
                db.close();
            }
            QSqlDatabase::removeDatabase("hold");
            m_done = true;
        });
    }
    ~WriteLock() { m_thread.join(); }
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;
    bool waitLocked() {
        while (!m_locked && !m_done)
            QThread::msleep(1);
        return m_locked;
    }
    // Lets go before its time.
    void release() { m_released = true; }
    // Lets go at its own time.
    bool waitDone(int ms) {
        for (int waited = 0; !m_done && waited < ms; waited += 10)
            QThread::msleep(10);
        return m_done;
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_locked{false};
    std::atomic<bool> m_released{false};
    std::atomic<bool> m_done{false};
};

// A journal of the first form with one start record (7), marked as a journal in its header.
// Another program's SQLite database at `path`: a table of its own, no journal's.
bool MakeForeignDatabase(const QString &path) {
    bool made = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "foreign");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            made = q.exec("CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT)") &&
                   q.exec("INSERT INTO notes VALUES(1, 'not a journal')");
            q.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("foreign");
    return made;
}

void MakeFirstFormJournal(const QString &path) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "make");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TABLE starts(id INTEGER PRIMARY KEY, received_ms INTEGER NOT "
                       "NULL, start_number INTEGER NOT NULL, clock_time TEXT NOT NULL, "
                       "ideal_time TEXT, difference TEXT)"));
        QVERIFY(q.exec("INSERT INTO starts VALUES(1, 0, 7, '10:00:00.1', NULL, NULL)"));
        QVERIFY(q.exec(QStringLiteral("PRAGMA application_id=%1").arg(0x53434C4A)));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("make");
}

// The start numbers in the START lines printed.
QList<int> PrintedStarts(const QByteArray &output) {
    static const QRegularExpression start(QStringLiteral("START +(\\d+) "));
    QList<int> numbers;
    for (auto m = start.globalMatch(QString::fromLatin1(output)); m.hasNext();)
        numbers << m.next().captured(1).toInt();
    return numbers;
}

// Whether every start printed is in the journal now, read without writing anything.
bool PrintedAreStored(const QString &path, const QByteArray &output) {
    const QList<int> printed = PrintedStarts(output);
    QList<int> stored;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "stored");
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec("SELECT start_number FROM starts");
            while (q.next())
                stored << q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("stored");
    return std::all_of(printed.begin(), printed.end(),
                       [&stored](int n) { return stored.contains(n); });
}

} // namespace

void TestJournalProcess::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

// Killed while the clock still prints: every start line the tool had printed is in the file
// (the tool prints a line only after the journal has committed its record), and the file passes
// SQLite's own check.
void TestJournalProcess::killedWithSigkill() {
    QList<QByteArray> lines;
    for (int n = 1; n <= 200; ++n) {
        // Cut in two: each line's end comes in a chunk of its own.
        const QByteArray line = QStringLiteral("START %1   10:%2:00.25\r")
                                    .arg(n, 3)
                                    .arg(n % 60, 2, 10, QLatin1Char('0'))
                                    .toLatin1();
        lines << line.left(9) << line.mid(9);
    }
    AnsweringClock clock(lines);
    QVERIFY(clock.isValid());
    const QString path = m_dir.filePath(QStringLiteral("killed.sqlite"));
    QProcess tool;
    tool.start(QStringLiteral(STARTCLOCK_PATH),
               {"--port", clock.devicePath(), "--journal", path, "start-times", "--wait", "60"});
    QVERIFY(tool.waitForStarted());
    QByteArray output;
    // The kill comes while lines still arrive.
    while (output.count('\n') < 40 && tool.waitForReadyRead(10000))
        output += tool.readAllStandardOutput();
    ::kill(static_cast<pid_t>(tool.processId()), SIGKILL);
    QVERIFY(tool.waitForFinished(10000));
    output += tool.readAllStandardOutput();
    QCOMPARE(tool.exitStatus(), QProcess::CrashExit);

    const qsizetype printedStarts = output.count("START");
    QVERIFY(printedStarts >= 39);
    QCOMPARE(Column(path, "PRAGMA integrity_check"), QStringList({"ok"}));
    const QStringList numbers = Column(path, "SELECT start_number FROM starts ORDER BY id");
    QVERIFY2(numbers.size() >= printedStarts, qPrintable(numbers.join(',')));
    for (int n = 1; n <= numbers.size(); ++n)
        QCOMPARE(numbers.at(n - 1), QString::number(n));
    QCOMPARE(Column(path, "SELECT command || ' ' || answer FROM frames"), QStringList({"US ACK"}));
}

void TestJournalProcess::badJournal_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("movedAside");
    QTest::newRow("folder_cannot_be_made") << "folder_is_a_file" << false;
    QTest::newRow("read_only_folder") << "read_only_folder" << false;
    // A file that is not a journal is never changed, renamed or written.
    QTest::newRow("text_file") << "text_file" << false;
    QTest::newRow("foreign_database") << "foreign_database" << false;
    QTest::newRow("corrupt_database") << "corrupt_database" << true;
    QTest::newRow("locked_at_the_opening") << "locked" << false;
}

// A send-all goes out whole, answered, with one line about the journal; what was in the file
// is still there, under its own name or, when damaged, beside it with a timestamp.
void TestJournalProcess::badJournal() {
    QFETCH(QString, kind);
    QFETCH(bool, movedAside);
    const QDir dir(m_dir.filePath(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(dir.path()));
    QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    QByteArray before;

    // A journal with one start record, for the rows that damage or hold one.
    // Marked as a journal in the file's header, which survives the damage below.
    auto writeJournal = [&path] {
        MakeFirstFormJournal(path);
    };
    if (kind == QLatin1String("folder_is_a_file")) {
        QFile file(dir.filePath(QStringLiteral("folder")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        path = dir.filePath(QStringLiteral("folder/journal.sqlite"));
    } else if (kind == QLatin1String("read_only_folder")) {
        if (::geteuid() == 0)
            QSKIP("a read-only folder does not stop root");
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
    } else if (kind == QLatin1String("text_file")) {
        before = "Start list\n1, 10:00:00\n";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    } else if (kind == QLatin1String("foreign_database")) {
        QVERIFY(MakeForeignDatabase(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        before = file.readAll();
    } else if (kind == QLatin1String("corrupt_database")) {
        writeJournal();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The schema's page, past the file header, overwritten.
        file.seek(100);
        file.write(QByteArray(400, '\x5a'));
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        before = file.readAll();
    } else {
        writeJournal();
    }

    // Another program holds the write lock at the opening, and lets it go during the run.
    std::unique_ptr<WriteLock> holder;
    if (kind == QLatin1String("locked")) {
        holder = std::make_unique<WriteLock>(path, 1500);
        QVERIFY(holder->waitLocked());
    }

    AnsweringClock clock;
    QVERIFY(clock.isValid());
    QProcess tool;
    tool.start(QStringLiteral(STARTCLOCK_PATH),
               {"--port", clock.devicePath(), "--journal", path, "send-all"});
    QVERIFY(tool.waitForFinished(30000));
    const QByteArray errors = tool.readAllStandardError();
    holder.reset();
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);

    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    const QByteArray printed = tool.readAllStandardOutput();
    // All eight commands went out. An answer late on a busy machine counts as none (exit 2),
    // which the tool's own suite looks at; here only the port or the journal could fail it.
    QVERIFY2(tool.exitCode() == 0 || tool.exitCode() == 2, (errors + printed).constData());
    QCOMPARE(printed.count('\n'), 8);
    // Said once, on one line; the end of a hold may be told if it comes before the run's end.
    QVERIFY2(errors.startsWith("startclock: journal"), errors.constData());
    if (kind == QLatin1String("locked")) {
        QVERIFY2(errors.contains("held by another program") && !errors.contains("not written"),
                 errors.constData());
        QVERIFY(errors.count('\n') <= 2);
    } else {
        QCOMPARE(errors.count('\n'), 1);
    }

    const QStringList aside =
        QDir(QFileInfo(path).absolutePath())
            .entryList({QFileInfo(path).fileName() + ".damaged-*"}, QDir::Files);
    if (!movedAside) {
        QVERIFY2(aside.isEmpty(), qPrintable(aside.join(',')));
        if (!before.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
            const QStringList beside =
                QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden);
            QCOMPARE(beside, QStringList({QFileInfo(path).fileName()}));
        }
        if (kind == QLatin1String("locked")) {
            // Kept while the file was held, and written once it was free.
            QCOMPARE(Column(path, "SELECT start_number FROM starts"), QStringList({"7"}));
            QCOMPARE(Column(path, "SELECT count(*) FROM frames"), QStringList({"8"}));
        }
        return;
    }
    QCOMPARE(aside.size(), 1);
    QFile moved(QFileInfo(path).absoluteDir().filePath(aside.first()));
    QVERIFY(moved.open(QIODevice::ReadOnly));
    QCOMPARE(moved.readAll(), before);
    // A new journal took its place and recorded the run.
    QCOMPARE(Column(path, "SELECT count(*) FROM frames"), QStringList({"8"}));
    QCOMPARE(Column(path, "SELECT event FROM port_events ORDER BY id"),
             QStringList({"opened", "closed"}));
}

void TestJournalProcess::faultWhileRecording_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("heldMs");
    QTest::newRow("deleted") << "deleted" << 0;
    QTest::newRow("moved_away") << "moved_away" << 0;
    QTest::newRow("replaced_by_mv") << "replaced_by_mv" << 0;
    QTest::newRow("damaged") << "damaged" << 0;
    QTest::newRow("locked_300ms") << "locked" << 300;
    QTest::newRow("locked_2s") << "locked" << 2000;
    // Past the first wait of 10 s: said once, and the records still kept.
    QTest::newRow("locked_20s") << "locked" << 20000;
    QTest::newRow("fifo") << "fifo" << 0;
    QTest::newRow("symlink") << "symlink" << 0;
    // The journal moved away and its path taken by a file that is not a journal: the records
    // go on in the journal beside it, which the next opening finds.
    QTest::newRow("taken_by_text_file") << "taken_by_text_file" << 0;
    QTest::newRow("taken_by_foreign_database") << "taken_by_foreign_database" << 0;
    // The log deleted or overwritten under the running tool, then SIGKILL: every start printed
    // is in the journal.
    QTest::newRow("log_deleted_then_killed") << "log_deleted" << 0;
    QTest::newRow("log_damaged_then_killed") << "log_damaged" << 0;
    // The journal's own small disk filled while 200 starts come, and freed 6 s later: each is
    // printed once it is stored, and recording goes on.
    QTest::newRow("disk_full_6s") << "full" << 0;
}

// startclock records ten starts, the journal meets a fault, ten more starts come: every start is
// printed, the ones after the fault are in the journal at its path (or the refusal is told, or,
// with the path taken by a file that is not a journal, in the journal beside it), the ones before
// it are where the fault left them, and no file is left with a log not its own. A fault of the
// log followed by SIGKILL loses nothing that was printed.
void TestJournalProcess::faultWhileRecording() {
    QFETCH(QString, fault);
    QFETCH(int, heldMs);
    const QDir dir(m_dir.filePath(QStringLiteral("fault-%1").arg(QTest::currentDataTag())));
    QVERIFY(QDir().mkpath(dir.path()));
    std::unique_ptr<SmallDisk> disk;
    if (fault == QLatin1String("full")) {
        disk = std::make_unique<SmallDisk>(dir.filePath(QStringLiteral("disk")), 16 << 20);
        if (!disk->whyNot().isEmpty())
            QSKIP(qPrintable(disk->whyNot()));
    }
    const QString path = (disk ? QDir(dir.filePath(QStringLiteral("disk"))) : dir)
                             .filePath(QStringLiteral("journal.sqlite"));
    const QString moved = path + QStringLiteral(".moved");
    const QString target = dir.filePath(QStringLiteral("target.sqlite"));
    if (fault == QLatin1String("fifo"))
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    if (fault == QLatin1String("symlink")) {
        // To an empty file, where a journal may be made.
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QFile::link(target, path));
    }

    QList<QByteArray> lines;
    const int startCount = disk ? 210 : 20;
    for (int n = 1; n <= startCount; ++n)
        lines << QStringLiteral("START %1   10:%2:%3.25\r")
                     .arg(n, 3)
                     .arg(n / 60, 2, 10, QLatin1Char('0'))
                     .arg(n % 60, 2, 10, QLatin1Char('0'))
                     .toLatin1();
    AnsweringClock clock(lines, 10);
    QVERIFY(clock.isValid());
    QProcess tool;
    tool.start(QStringLiteral(STARTCLOCK_PATH),
               {"--port", clock.devicePath(), "--journal", path, "start-times", "--wait", "2"});
    QVERIFY(tool.waitForStarted());
    QByteArray output;
    // Printed only once committed.
    while (output.count("START") < 10 && tool.waitForReadyRead(10000))
        output += tool.readAllStandardOutput();
    QCOMPARE(output.count("START"), 10);

    std::unique_ptr<WriteLock> holder;
    // What took the journal's path.
    QByteArray takenBy;
    if (fault == QLatin1String("deleted")) {
        QVERIFY(QFile::remove(path));
    } else if (fault == QLatin1String("moved_away")) {
        QVERIFY(QFile::rename(path, moved));
    } else if (fault == QLatin1String("replaced_by_mv")) {
        // A copy kept from earlier put back by the operator.
        const QString restored = dir.filePath(QStringLiteral("restored.sqlite"));
        MakeFirstFormJournal(restored);
        QVERIFY(QFile::rename(path, moved));
        QVERIFY(QFile::rename(restored, path));
    } else if (fault == QLatin1String("damaged")) {
        // Everything in the file itself (and seen changed by the tool's connection), then every
        // page past the first overwritten.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "damage");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("INSERT INTO chunks(received_ms, bytes) VALUES(0, x'00')"));
            QVERIFY(q.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 0);
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase("damage");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.size() > 4096);
        file.seek(4096);
        file.write(QByteArray(file.size() - 4096, '\x5a'));
        file.close();
    } else if (fault == QLatin1String("locked")) {
        holder = std::make_unique<WriteLock>(path, heldMs);
        QVERIFY(holder->waitLocked());
    } else if (fault.startsWith(QLatin1String("taken_by_"))) {
        // Put in place as `mv` does, once the journal has gone elsewhere.
        const QString other = dir.filePath(QStringLiteral("other"));
        if (fault == QLatin1String("taken_by_text_file")) {
            QFile file(other);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Start list\n1, 10:00:00\n");
        } else {
            QVERIFY(MakeForeignDatabase(other));
        }
        QFile file(other);
        QVERIFY(file.open(QIODevice::ReadOnly));
        takenBy = file.readAll();
        file.close();
        QVERIFY(QFile::rename(path, moved));
        QVERIFY(QFile::rename(other, path));
    } else if (fault == QLatin1String("full")) {
        QVERIFY(disk->fill());
    } else if (fault == QLatin1String("log_deleted")) {
        QVERIFY(QFile::remove(path + "-wal"));
    } else if (fault == QLatin1String("log_damaged")) {
        // Overwritten in place, header and frames, as a stray copy or editor would.
        QFile log(path + "-wal");
        QVERIFY(log.open(QIODevice::ReadWrite));
        QVERIFY(log.size() > 32);
        log.write(QByteArray(log.size(), '\x5a'));
        log.close();
    }
    clock.release();
    auto numbers = [](const QString &file) {
        return Column(file, "SELECT start_number FROM starts ORDER BY start_number").join(',');
    };
    auto range = [](int from, int to) {
        QStringList list;
        for (int n = from; n <= to; ++n)
            list << QString::number(n);
        return list.join(',');
    };
    if (disk) {
        QByteArray errors;
        const auto readTool = [&](int ms) {
            tool.waitForReadyRead(ms);
            output += tool.readAllStandardOutput();
            errors += tool.readAllStandardError();
            return PrintedAreStored(path, output);
        };
        QElapsedTimer full;
        full.start();
        while (full.elapsed() < 6000)
            QVERIFY2(readTool(200), output.constData());
        QVERIFY2(errors.startsWith("startclock: journal: journal full: ") &&
                     errors.count('\n') == 1,
                 errors.constData());
        // Starts came that could not be stored.
        QVERIFY(clock.linesSent() == startCount);
        QVERIFY(output.count("START") < startCount);
        QVERIFY(disk->free());
        while (output.count("START") < startCount && tool.state() == QProcess::Running)
            QVERIFY2(readTool(10000), output.constData());
        QVERIFY(tool.waitForFinished(30000));
        output += tool.readAllStandardOutput();
        errors += tool.readAllStandardError();
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QVERIFY2(tool.exitCode() == 0, errors.constData());
        QCOMPARE(output.count("START"), startCount);
        // Said once, and its end once.
        QCOMPARE(errors.count('\n'), 2);
        QVERIFY2(errors.contains("has room again"), errors.constData());
        QCOMPARE(Column(path, "PRAGMA integrity_check"), QStringList({"ok"}));
        QCOMPARE(numbers(path), range(1, startCount));
        return;
    }
    if (fault.startsWith(QLatin1String("log_"))) {
        // Killed once the last start is printed: each start printed was on the disk.
        while (output.count("START") < 20 && tool.waitForReadyRead(10000))
            output += tool.readAllStandardOutput();
        QCOMPARE(output.count("START"), 20);
        ::kill(static_cast<pid_t>(tool.processId()), SIGKILL);
        QVERIFY(tool.waitForFinished(10000));
        const QByteArray errors = tool.readAllStandardError();
        QCOMPARE(Column(path, "PRAGMA integrity_check"), QStringList({"ok"}));
        QCOMPARE(numbers(path), range(1, 20));
        // Said once.
        QCOMPARE(errors.count('\n'), 1);
        QVERIFY2(errors.startsWith("startclock: journal: ") && errors.contains("log"),
                 errors.constData());
        // A damaged log is kept aside with the file it belonged to, never deleted.
        const QStringList aside = dir.entryList({"journal.sqlite.damaged-*"}, QDir::Files);
        if (fault == QLatin1String("log_deleted")) {
            QVERIFY2(aside.isEmpty(), qPrintable(aside.join(',')));
            return;
        }
        QVERIFY2(aside.size() >= 2 && aside.contains(aside.first() + "-wal"),
                 qPrintable(aside.join(',')));
        QFile log(dir.filePath(aside.first() + "-wal"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.read(32) == QByteArray(32, '\x5a'));
        log.close();
        // Nothing of it was folded into the file put aside with it.
        QCOMPARE(Column(dir.filePath(aside.first()), "PRAGMA integrity_check"),
                 QStringList({"ok"}));
        return;
    }
    QVERIFY(tool.waitForFinished(heldMs + 30000));
    holder.reset();
    output += tool.readAllStandardOutput();
    const QByteArray errors = tool.readAllStandardError();
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QVERIFY2(tool.exitCode() == 0, errors.constData());
    QCOMPARE(output.count("START"), 20);
    if (fault == QLatin1String("fifo")) {
        QVERIFY2(errors.startsWith("startclock: journal off:"), errors.constData());
        QCOMPARE(
            dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({"journal.sqlite"}));
        return;
    }
    if (fault.startsWith(QLatin1String("taken_by_"))) {
        // Said once. Left as it is; the starts after the fault in the journal beside it, named
        // after it.
        QCOMPARE(errors.count('\n'), 1);
        QVERIFY2(errors.startsWith("startclock: journal: "), errors.constData());
        const QString beside = dir.filePath(QStringLiteral("journal-2.sqlite"));
        QVERIFY2(errors.contains("not a journal") && errors.contains(beside.toUtf8()),
                 errors.constData());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), takenBy);
        QCOMPARE(numbers(moved), range(1, 10));
        QCOMPARE(numbers(beside), range(11, 20));
        // The next opening records there too, and makes no other journal.
        AnsweringClock again;
        QVERIFY(again.isValid());
        QProcess next;
        next.start(QStringLiteral(STARTCLOCK_PATH),
                   {"--port", again.devicePath(), "--journal", path, "send-all"});
        QVERIFY(next.waitForFinished(30000));
        const QByteArray told = next.readAllStandardError();
        QVERIFY2(told.count('\n') == 1 && told.startsWith("startclock: journal: ") &&
                     told.contains(beside.toUtf8()),
                 told.constData());
        QCOMPARE(Column(beside, "SELECT count(*) FROM frames"), QStringList({"8"}));
        // Read there too.
        QProcess reading;
        reading.start(QStringLiteral(STARTCLOCK_PATH),
                      {"--journal", path, "starts", "--format", "jsonl"});
        QVERIFY(reading.waitForFinished(30000));
        QStringList read;
        for (const QByteArray &line : reading.readAllStandardOutput().trimmed().split('\n'))
            read << QString::number(QJsonDocument::fromJson(line)["start_number"].toInt());
        QCOMPARE(read.join(','), range(11, 20));
        QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden),
                 QStringList({"journal-2.sqlite", "journal.sqlite", "journal.sqlite.moved"}));
        QVERIFY(file.seek(0));
        QCOMPARE(file.readAll(), takenBy);
        return;
    }
    QCOMPARE(Column(path, "PRAGMA integrity_check"), QStringList({"ok"}));
    QVERIFY(!QFileInfo::exists(path + "-wal"));
    if (fault == QLatin1String("symlink")) {
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(numbers(target), range(1, 20));
        QVERIFY2(errors.isEmpty(), errors.constData());
        return;
    }
    if (fault == QLatin1String("locked")) {
        QCOMPARE(numbers(path), range(1, 20));
        // Said once after 10 s (and startclock says "still held" every 10 s after that).
        QCOMPARE(errors.count("is held by another program"), heldMs > 10000 ? 1 : 0);
        return;
    }
    // Said once; the starts after the fault in the journal at the path.
    QCOMPARE(errors.count('\n'), 1);
    QVERIFY2(errors.startsWith("startclock: journal: "), errors.constData());
    if (fault == QLatin1String("damaged")) {
        QVERIFY2(errors.contains("was damaged"), errors.constData());
        QCOMPARE(numbers(path), range(11, 20));
        QCOMPARE(dir.entryList({"journal.sqlite.damaged-*"}, QDir::Files).size(), 1);
        return;
    }
    QVERIFY2(errors.contains("was moved, replaced or deleted"), errors.constData());
    QCOMPARE(numbers(path),
             fault == QLatin1String("replaced_by_mv") ? "7," + range(11, 20) : range(11, 20));
    if (fault != QLatin1String("deleted")) {
        // The file moved away keeps the starts before the fault, whole.
        QCOMPARE(Column(moved, "PRAGMA integrity_check"), QStringList({"ok"}));
        QCOMPARE(numbers(moved), range(1, 10));
    }
}

void TestJournalProcess::startTimesUnderHeldLock_data() {
    QTest::addColumn<bool>("sigterm");
    QTest::addColumn<int>("heldMs");
    // Held from before the run to 12 s into it: the run waits, says so, and prints once stored.
    QTest::newRow("released_during_run") << false << 12000;
    // Still held when SIGTERM comes: what was not stored is kept beside the journal.
    QTest::newRow("held_past_sigterm") << true << 120000;
    // Held from the opening for 30 s, the run ended by SIGTERM during it; the next opening once
    // the hold is over merges what was kept.
    QTest::newRow("held_30s_past_sigterm") << true << 30000;
}

// start-times of clock-sim's starts while another program holds the journal's write lock: no
// start is printed before it is stored; a run that must end first keeps the records in a file
// of their own, which the next opening merges once, as a reprint is merged.
void TestJournalProcess::startTimesUnderHeldLock() {
    QFETCH(bool, sigterm);
    QFETCH(int, heldMs);
    const QDir dir(m_dir.filePath(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(dir.path()));
    const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    const QString link = dir.filePath(QStringLiteral("clock"));

    QProcess sim;
    sim.start(QStringLiteral(CLOCK_SIM_PATH), {"--link", link});
    QVERIFY(sim.waitForStarted());
    const auto stopSim = qScopeGuard([&sim] {
        sim.terminate();
        sim.waitForFinished(10000);
    });
    auto simLines = [&sim](const QByteArray &word, int count) {
        QByteArray log;
        while (log.count(word) < count && sim.waitForReadyRead(10000))
            log += sim.readAllStandardOutput();
        return log.count(word) >= count;
    };
    QVERIFY(simLines("linked as", 1));
    auto runTool = [&](const QStringList &arguments, QByteArray *errors = nullptr) {
        QProcess tool;
        tool.start(QStringLiteral(STARTCLOCK_PATH), arguments);
        tool.waitForFinished(30000);
        if (errors)
            *errors = tool.readAllStandardError();
        return tool.exitCode();
    };
    // A race of three starts, a second apart; the journal made by the last command.
    QCOMPARE(runTool({"--no-journal", "--port", link, "time-between-starts", "0:01"}), 0);
    QCOMPARE(runTool({"--no-journal", "--port", link, "race", "on"}), 0);
    QVERIFY(simLines("recorded", 3));
    QCOMPARE(runTool({"--journal", path, "--port", link, "race", "off"}), 0);
    const QStringList numbers = {"1", "2", "3"};

    WriteLock holder(path, heldMs);
    QVERIFY(holder.waitLocked());
    QProcess tool;
    tool.start(QStringLiteral(STARTCLOCK_PATH),
               {"--journal", path, "--port", link, "start-times", "--wait", "1"});
    QVERIFY(tool.waitForStarted());
    // The clock has answered and printed long before the lock goes: nothing of it yet.
    QTest::qWait(4000);
    QCOMPARE(tool.state(), QProcess::Running);
    QByteArray output = tool.readAllStandardOutput();
    QCOMPARE(output, QByteArray("US ACK\n"));
    if (sigterm)
        ::kill(static_cast<pid_t>(tool.processId()), SIGTERM);
    QVERIFY(tool.waitForFinished(40000));
    output += tool.readAllStandardOutput();
    const QByteArray errors = tool.readAllStandardError();
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    const QStringList kept = dir.entryList({"journal.sqlite.kept-*"}, QDir::Files);
    if (!sigterm) {
        holder.release();
        QVERIFY2(tool.exitCode() == 0, errors.constData());
        QCOMPARE(output.count("START"), 3);
        // Said at the opening, and again after 10 s.
        QVERIFY2(errors.contains("still held by another program after 10 s"), errors.constData());
        QVERIFY(kept.isEmpty());
        QCOMPARE(Column(path, "SELECT start_number FROM starts ORDER BY id"), numbers);
        return;
    }
    QCOMPARE(tool.exitCode(), 4);
    QCOMPARE(output.count("START"), 0);
    QCOMPARE(kept.size(), 1);
    QVERIFY2(errors.contains("(3 starts) not written") &&
                 errors.contains(dir.filePath(kept.first()).toUtf8()),
             errors.constData());
    const QString keptFile = dir.filePath(kept.first());
    const QString copy = dir.filePath(QStringLiteral("copy"));
    QVERIFY(QFile::copy(keptFile, copy));
    if (heldMs <= 30000)
        QVERIFY(holder.waitDone(heldMs));
    holder.release();

    // The next opening merges it and removes it.
    QByteArray merging;
    QCOMPARE(runTool({"--journal", path, "--port", link, "race", "off"}, &merging), 0);
    QVERIFY2(merging.contains("merged into the journal"), merging.constData());
    QVERIFY(!QFileInfo::exists(keptFile));
    QCOMPARE(Column(path, "SELECT start_number || ':' || printed FROM starts ORDER BY id"),
             QStringList({"1:1", "2:1", "3:1"}));
    // Put back as if its removal had been cut short: never merged twice. The clock's next
    // printing of the same starts counts as a reprint.
    QVERIFY(QFile::rename(copy, keptFile));
    QCOMPARE(runTool({"--journal", path, "--port", link, "start-times", "--wait", "1"}), 0);
    QVERIFY(!QFileInfo::exists(keptFile));
    QCOMPARE(Column(path, "SELECT start_number || ':' || printed FROM starts ORDER BY id"),
             QStringList({"1:2", "2:2", "3:2"}));
}

namespace {

// startclock run to its end, with the event loop going (a simulated clock in this process
// answers meanwhile); its standard output.
QByteArray RunTool(const QStringList &arguments) {
    QProcess tool;
    QSignalSpy finished(&tool, &QProcess::finished);
    tool.start(QStringLiteral(STARTCLOCK_PATH), arguments);
    if (!tool.waitForStarted() || !finished.wait(30000))
        return "not run";
    const QByteArray errors = tool.readAllStandardError();
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return "failed: " + errors;
    return tool.readAllStandardOutput();
}

} // namespace

// A rehearsal on a simulated clock (its device marked as clock-sim marks it, here reached
// through a link) and a race on a real clock go into one journal: each record carries its
// device and whether it was simulated; `starts` leaves the rehearsal out unless asked.
void TestJournalProcess::sourceOfRecords() {
    const QString path = m_dir.filePath(QStringLiteral("sources.sqlite"));
    AnsweringClock real({"START   7   10:00:07.00\r\n"});
    QVERIFY(real.isValid());
    SimulatedClock rehearsal;
    QVERIFY(rehearsal.open());
    QVERIFY(rehearsal.isMarked());
    rehearsal.recordStart();
    rehearsal.recordStart();
    const QString link = m_dir.filePath(QStringLiteral("rehearsal-clock"));
    QVERIFY(QFile::link(rehearsal.devicePath(), link));
    QVERIFY(SimulatedDevice::IsMarked(link));
    QVERIFY(!SimulatedDevice::IsMarked(real.devicePath()));

    const QStringList journal{"--journal", path};
    QVERIFY(RunTool(QStringList{"--port", link, "start-times", "--wait", "1"} + journal)
                .contains("START   2"));
    QVERIFY(
        RunTool(QStringList{"--port", real.devicePath(), "start-times", "--wait", "1"} + journal)
            .contains("START   7"));
    QCOMPARE(
        Column(path, "SELECT start_number || ' ' || device || ' ' || simulated FROM starts "
                     "ORDER BY id"),
        QStringList({"1 " + link + " 1", "2 " + link + " 1", "7 " + real.devicePath() + " 0"}));

    const QList<QByteArray> csv = RunTool(QStringList{"starts"} + journal).split('\n');
    QCOMPARE(csv.size(), 3); // the header, the race's start, nothing after the last line end
    QCOMPARE(csv.at(0),
             "received_utc,start_number,clock_time,ideal_time,difference,device,simulated,"
             "clock_offset_ms\r");
    QVERIFY2(
        csv.at(1).contains(",7,10:00:07.00,,," + QFile::encodeName(real.devicePath()) + ",false,"),
        csv.at(1).constData());

    const QList<QByteArray> all =
        RunTool(QStringList{"starts", "--include-simulated", "--format", "jsonl"} + journal)
            .trimmed()
            .split('\n');
    QStringList sources;
    for (const QByteArray &line : all) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        sources << QStringLiteral("%1 %2 %3")
                       .arg(record.value("start_number").toInt())
                       .arg(record.value("device").toString())
                       .arg(record.value("simulated").toBool());
    }
    QCOMPARE(sources, QStringList({"1 " + link + " 1", "2 " + link + " 1",
                                   "7 " + real.devicePath() + " 0"}));
    // The clock gone, its device is no longer a simulated clock's.
    rehearsal.hangUp();
    QVERIFY(!SimulatedDevice::IsMarked(link));
}

void TestJournalProcess::oneClockUnderTwoNames_data() {
    // The name each start-times run reaches clock-sim by: its link or its device.
    QTest::addColumn<QStringList>("ports");
    QTest::newRow("link_then_device") << QStringList{"link", "device"};
    QTest::newRow("device_link_device") << QStringList{"device", "link", "device"};
}

// startclock runs one after the other fetch a simulated clock's memory, each reaching the clock
// by another name (the link clock-sim made, the device it leads to): every start is one record,
// printed once per run.
void TestJournalProcess::oneClockUnderTwoNames() {
    QFETCH(QStringList, ports);
    const QDir dir(m_dir.filePath(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(dir.path()));
    const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    const QString link = dir.filePath(QStringLiteral("clock"));
    QProcess sim;
    sim.start(QStringLiteral(CLOCK_SIM_PATH), {"--link", link});
    QVERIFY(sim.waitForStarted());
    const auto stopSim = qScopeGuard([&sim] {
        sim.terminate();
        sim.waitForFinished(10000);
    });
    QByteArray log;
    const auto simLines = [&sim, &log](const QByteArray &word, int count) {
        while (log.count(word) < count && sim.waitForReadyRead(10000))
            log += sim.readAllStandardOutput();
        return log.count(word) >= count;
    };
    QVERIFY(simLines("linked as", 1));
    const QString device = QFileInfo(link).canonicalFilePath();
    QVERIFY(!device.isEmpty() && device != link);
    const auto runTool = [](const QStringList &arguments) {
        QProcess tool;
        tool.start(QStringLiteral(STARTCLOCK_PATH), arguments);
        tool.waitForFinished(30000);
        return tool.exitCode();
    };
    QCOMPARE(runTool({"--no-journal", "--port", link, "time-between-starts", "0:01"}), 0);
    QCOMPARE(runTool({"--no-journal", "--port", link, "race", "on"}), 0);
    QVERIFY(simLines("recorded", 3));
    QCOMPARE(runTool({"--no-journal", "--port", link, "race", "off"}), 0);

    for (const QString &port : std::as_const(ports)) {
        QCOMPARE(
            runTool({"--journal", path, "--port", port == QLatin1String("link") ? link : device,
                     "start-times", "--wait", "1"}),
            0);
    }
    const QString printed = QString::number(ports.size());
    const QStringList starts = Column(path, "SELECT start_number || ':' || printed || ':' || "
                                            "simulated FROM starts ORDER BY id");
    QVERIFY2(starts.size() >= 3, qPrintable(starts.join(',')));
    // The race may have recorded a start or two more before it was turned off.
    for (int n = 1; n <= starts.size(); ++n)
        QCOMPARE(starts.at(n - 1), QStringLiteral("%1:%2:1").arg(n).arg(printed));
    // Each record names the clock as the run that stored it first did.
    QCOMPARE(Column(path, "SELECT DISTINCT device FROM starts"),
             QStringList({ports.first() == QLatin1String("link") ? link : device}));
}

QTEST_GUILESS_MAIN(TestJournalProcess)
#include "tst_journalprocess.moc"
