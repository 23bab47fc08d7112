// The journal's reader apart from its writer: it reads what another process commits, each
// commit once and only what is new, creates nothing, and after any run of commits holds what a
// fresh reading holds.
#include "journal.h"
#include "journalreader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

namespace {

// The child process's part: it writes the journal through the program's own writer.
const char WriterPathVariable[] = "STARTCLOCK_TEST_JOURNAL_WRITER";
constexpr int WriterStarts = 60;

// Start n: a new start each time, its difference after every third, and a reprint of the start
// two before it after every fifth.
int RunWriter(const QString &path) {
    Journal journal;
    if (!journal.open(path))
        return 2;
    const auto clockTime = [](int n) {
        return QStringLiteral("10:%1:00.00").arg(n, 2, 10, QLatin1Char('0'));
    };
    for (int n = 1; n <= WriterStarts; ++n) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        journal.addStart(now, {n, clockTime(n), {}, {}}, {QStringLiteral("/dev/clock"), false});
        if (n % 3 == 0)
            journal.setLastStartDifference(QStringLiteral("+0.%1").arg(n));
        if (n % 5 == 0)
            journal.addStart(now, {n - 2, clockTime(n - 2), {}, {}},
                             {QStringLiteral("/dev/clock"), false});
        journal.flush();
        QThread::msleep(5);
    }
    return 0;
}
// Records added or changed by RunWriter: each start, each difference, each reprint.
constexpr int WriterChanges = WriterStarts + WriterStarts / 3 + WriterStarts / 5;

// Everything a record holds, as one text.
QString Described(const JournalStart &s) {
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12")
        .arg(s.id)
        .arg(s.receivedUtc.toMSecsSinceEpoch())
        .arg(s.startNumber)
        .arg(s.clockTime, s.idealTime, s.difference)
        .arg(s.printed)
        .arg(s.lastReceivedUtc.toMSecsSinceEpoch())
        .arg(s.source.device,
             s.source.simulated ? QString::number(*s.source.simulated) : QStringLiteral("?"),
             s.clockOffsetMs ? QString::number(*s.clockOffsetMs) : QStringLiteral("?"))
        .arg(s.fetched);
}

// The records as a program keeps them from its reads: by id, each read replacing what it
// holds of a record.
class Kept {
public:
    // False when a record that is new to it comes out of the order received.
    bool take(const JournalReader::Read &read) {
        if (read.whole)
            m_byId.clear();
        bool inOrder = true;
        for (const JournalStart &start : read.starts) {
            if (!m_byId.count(start.id) && !m_byId.empty() && start.id < m_byId.rbegin()->first)
                inOrder = false;
            m_byId[start.id] = Described(start);
        }
        return inOrder;
    }
    QStringList described() const {
        QStringList all;
        for (const auto &[id, text] : m_byId)
            all << text;
        return all;
    }

private:
    std::map<qint64, QString> m_byId;
};

QStringList FreshReading(const QString &path) {
    JournalReader fresh(path);
    QString why;
    const std::optional<JournalReader::Read> read = fresh.read(why);
    if (!read)
        qWarning() << why;
    QStringList all;
    for (const JournalStart &start : read.value_or(JournalReader::Read()).starts)
        all << Described(start);
    return all;
}

} // namespace

class TestJournalReader : public QObject {
    Q_OBJECT

private slots:
    void followsAWriterInAnotherProcess();
    void incrementalReadsEqualAFreshOne_data();
    void incrementalReadsEqualAFreshOne();
    void createsNothing();
    void newestFirstThenTheOlder();
    void readsAfterAChangeAndTheJournalsNumber();

private:
    QTemporaryDir m_dir;
};

void TestJournalReader::followsAWriterInAnotherProcess() {
    const QString path = m_dir.filePath(QStringLiteral("other-process.sqlite"));
    QProcess writer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(WriterPathVariable), path);
    writer.setProcessEnvironment(env);
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    writer.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(writer.waitForStarted());

    JournalReader reader(path);
    Kept kept;
    int reads = 0;
    int rowsRead = 0;
    QElapsedTimer running;
    running.start();
    const auto readOnce = [&] {
        QString why;
        if (const std::optional<JournalReader::Read> read = reader.read(why)) {
            QVERIFY2(kept.take(*read), "a new record came out of the order received");
            QVERIFY(!read->replaced);
            if (reads++ > 0)
                QVERIFY(!read->whole);
            rowsRead += int(read->starts.size());
        }
    };
    while (writer.state() != QProcess::NotRunning && running.elapsed() < 60000) {
        readOnce();
        QTest::qWait(3);
    }
    QVERIFY(writer.state() == QProcess::NotRunning || writer.waitForFinished(10000));
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer.exitCode(), 0);
    readOnce();
    QVERIFY2(reads > 5, "the writer ended before the reader could read along");
    const QStringList fresh = FreshReading(path);
    QCOMPARE(fresh.size(), WriterStarts);
    QCOMPARE(kept.described(), fresh);
    // Only what changed was read: each record once per change at most, never all again.
    QVERIFY2(rowsRead <= WriterChanges, qPrintable(QString::number(rowsRead)));
}

void TestJournalReader::incrementalReadsEqualAFreshOne_data() {
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("replaceMidway");
    QTest::newRow("seed 1") << 1u << false;
    QTest::newRow("seed 2") << 2u << false;
    QTest::newRow("seed 3, the journal replaced midway") << 3u << true;
}

// Random commits: new starts of two clocks, reprints (some with a new ideal time, some fetched),
// late differences; after each few the reader that followed them holds what a fresh one reads.
void TestJournalReader::incrementalReadsEqualAFreshOne() {
    QFETCH(quint32, seed);
    QFETCH(bool, replaceMidway);
    const QString path = m_dir.filePath(QStringLiteral("random-%1.sqlite").arg(seed));
    QRandomGenerator random(seed);
    auto journal = std::make_unique<Journal>();
    QVERIFY(journal->open(path));
    JournalReader reader(path);
    Kept kept;
    QList<StartLines> made;
    qint64 ms = QDateTime::currentMSecsSinceEpoch() - 3600 * 1000;
    bool replaced = false;
    bool first = true;
    for (int step = 0; step < 240; ++step) {
        ms += random.bounded(1, 2000);
        const StartSource source{
            random.bounded(2) ? QStringLiteral("/dev/a") : QStringLiteral("/dev/b"), false};
        const int kind = random.bounded(10);
        if (kind < 5 || made.isEmpty()) {
            const int n = int(made.size()) + 1;
            made.append(
                {n, QStringLiteral("11:%1.%2").arg(n, 4, 10, QLatin1Char('0')).arg(step), {}, {}});
            journal->addStart(ms, made.last(), source, random.bounded(4) == 0);
        } else if (kind < 8) {
            StartLines again = made.at(random.bounded(int(made.size())));
            if (random.bounded(2))
                again.idealTime =
                    QStringLiteral("11:00:%1.00").arg(step % 60, 2, 10, QLatin1Char('0'));
            journal->addStart(ms, again, source, true);
        } else {
            journal->setLastStartDifference(QStringLiteral("-0.%1").arg(step));
        }
        if (replaceMidway && step == 120) {
            journal.reset();
            QVERIFY(QFile::rename(path, path + QStringLiteral(".before")));
            journal = std::make_unique<Journal>();
            QVERIFY(journal->open(path));
            replaced = true;
        }
        if (random.bounded(6) != 0)
            continue;
        journal->flush();
        QString why;
        const std::optional<JournalReader::Read> read = reader.read(why);
        QVERIFY2(read, qPrintable(why));
        // The journal put in place of the first is read whole once, and told.
        QCOMPARE(read->replaced, std::exchange(replaced, false));
        QCOMPARE(read->whole, std::exchange(first, false) || read->replaced);
        kept.take(*read);
        QCOMPARE(kept.described(), FreshReading(path));
    }
}

// A reader makes no file beside the journal, and reads one in a folder it may not write to.
void TestJournalReader::createsNothing() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("journal.sqlite"));
    {
        Journal journal;
        QVERIFY(journal.open(path));
        journal.addStart(QDateTime::currentMSecsSinceEpoch(), {1, "10:00:00.00", {}, {}});
        journal.flush();
    }
    const QStringList before = QDir(folder.path()).entryList(QDir::Files);
    QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                     QFileDevice::ReadOther |
                                                     QFileDevice::ExeOther));
    {
        JournalReader reader(path);
        QString why;
        const std::optional<JournalReader::Read> read = reader.read(why);
        QVERIFY2(read, qPrintable(why));
        QCOMPARE(read->starts.size(), 1);
        QVERIFY(reader.read(why));
    }
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), before);
    QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner));
    // No journal there: said, and nothing made.
    JournalReader none(folder.filePath(QStringLiteral("none.sqlite")));
    QString why;
    QVERIFY(!none.read(why));
    QVERIFY2(why.contains(QLatin1String("no journal there")), qPrintable(why));
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("none.sqlite"))));
}

// The newest records read whole at once, the older a part at a time: together what a fresh
// reading holds, each record once.
void TestJournalReader::newestFirstThenTheOlder() {
    const QString path = m_dir.filePath(QStringLiteral("season.sqlite"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    {
        Journal journal;
        QVERIFY(journal.open(path));
        for (int n = 1; n <= 40; ++n) // one every 6 hours over 10 days
            journal.addStart(now - (40 - n) * 6 * 3600 * 1000LL,
                             {n, QStringLiteral("%1").arg(n), {}, {}});
    }
    JournalReader reader(path);
    reader.setWholeReadFrom(QDateTime::fromMSecsSinceEpoch(now - 2 * 24 * 3600 * 1000LL));
    QString why;
    const std::optional<JournalReader::Read> first = reader.read(why);
    QVERIFY2(first, qPrintable(why));
    QVERIFY(first->whole && first->partial);
    QCOMPARE(first->starts.size(), 9); // within the last two days
    Kept kept;
    kept.take(*first);
    qint64 before = std::numeric_limits<qint64>::max();
    int parts = 0;
    for (;;) {
        const std::optional<QList<JournalStart>> older = reader.readOlder(before, 7, why);
        QVERIFY2(older, qPrintable(why));
        if (older->isEmpty())
            break;
        ++parts;
        // Each part in the order received, below the one before.
        QVERIFY(older->last().id < before);
        QVERIFY(std::is_sorted(
            older->cbegin(), older->cend(),
            [](const JournalStart &a, const JournalStart &b) { return a.id < b.id; }));
        before = older->first().id;
        kept.take({*older, false, false, false});
        if (older->size() < 7)
            break;
    }
    QCOMPARE(parts, 5); // 31 older records, 7 at a time
    QCOMPARE(kept.described(), FreshReading(path));
}

// What a forwarder reads: the changes after one it names, in the order of the changes, and the
// journal's own number, made with the journal (or given to one made before journals had one)
// and kept across openings.
void TestJournalReader::readsAfterAChangeAndTheJournalsNumber() {
    const QString path = m_dir.filePath(QStringLiteral("after.sqlite"));
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const StartSource clock{QStringLiteral("/dev/clock"), false};
    auto journal = std::make_unique<Journal>();
    QVERIFY(journal->open(path));
    journal->addStart(ms, {1, QStringLiteral("10:01:00.00"), {}, {}}, clock);     // change 1
    journal->addStart(ms + 1, {2, QStringLiteral("10:02:00.00"), {}, {}}, clock); // 2
    journal->setLastStartDifference(QStringLiteral("+0.2"));                      // 3
    journal->addStart(ms + 2, {3, QStringLiteral("10:03:00.00"), {}, {}}, clock); // 4
    journal->addStart(ms + 3, {1, QStringLiteral("10:01:00.00"), {}, {}}, clock); // 5
    journal->flush();
    JournalReader reader(path);
    QString why;
    const std::optional<qint64> number = reader.readJournalId(why);
    QVERIFY2(number, qPrintable(why));
    QVERIFY(*number > 0 && *number <= std::numeric_limits<qint32>::max());
    std::optional<JournalReader::Read> read = reader.readAfter(2, why);
    QVERIFY2(read, qPrintable(why));
    QVERIFY(!read->whole);
    QCOMPARE(read->journalId, *number);
    QStringList changes;
    for (const JournalStart &start : read->starts)
        changes << QStringLiteral("%1@%2:%3")
                       .arg(start.startNumber)
                       .arg(start.change)
                       .arg(start.printed);
    QCOMPARE(changes.join(' '), QStringLiteral("2@3:1 3@4:1 1@5:2"));

    // The next read goes on after the last change read.
    journal->addStart(ms + 4, {4, QStringLiteral("10:04:00.00"), {}, {}}, clock);
    journal->flush();
    read = reader.read(why);
    QVERIFY2(read, qPrintable(why));
    QVERIFY(!read->whole);
    QCOMPARE(read->starts.size(), 1);
    QCOMPARE(read->starts.constFirst().change, 6);
    QCOMPARE(read->journalId, *number);
    // Opened again, it keeps its number.
    journal = std::make_unique<Journal>();
    QVERIFY(journal->open(path));
    journal.reset();
    QCOMPARE(JournalReader(path).readJournalId(why), number);

    // A journal of this form made before journals were numbered: none until a writer opens it.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "unnumber");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("DROP TABLE journal_id")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("unnumber"));
    QCOMPARE(JournalReader(path).readJournalId(why), std::optional<qint64>(0));
    {
        Journal journal;
        QVERIFY(journal.open(path));
    }
    JournalReader again(path);
    read = again.read(why);
    QVERIFY2(read, qPrintable(why));
    QVERIFY(read->journalId > 0);
    QCOMPARE(read->starts.size(), 4);
}

int main(int argc, char **argv) {
    if (const QByteArray path = qgetenv(WriterPathVariable); !path.isEmpty()) {
        QCoreApplication app(argc, argv);
        return RunWriter(QString::fromLocal8Bit(path));
    }
    QCoreApplication app(argc, argv);
    TestJournalReader test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_journalreader.moc"
