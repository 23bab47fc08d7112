#include "journal.h"
#include "sqlrows.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>
#include <vector>

// Several programs store one clock's starts in one journal, each with a writer of its own: a
// start the clock printed again is one record whose printed count grows, whichever writer
// stored it first, whichever name its device goes by, and whichever batch the print lands in.
class TestJournalWriters : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void severalWriters_data();
    void severalWriters();

private:
    QTemporaryDir m_dir;
};

namespace {

// Another program's write lock, taken and let go by the test itself.
class HeldLock {
public:
    explicit HeldLock(const QString &path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Name);
        db.setDatabaseName(path);
        m_open = db.open();
    }
    ~HeldLock() {
        free();
        QSqlDatabase::database(Name, false).close();
        QSqlDatabase::removeDatabase(Name);
    }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;

    bool hold() {
        QSqlQuery q(QSqlDatabase::database(Name));
        m_held = m_open && q.exec(QStringLiteral("BEGIN IMMEDIATE"));
        return m_held;
    }
    void free() {
        if (!std::exchange(m_held, false))
            return;
        QSqlQuery q(QSqlDatabase::database(Name));
        q.exec(QStringLiteral("ROLLBACK"));
    }

private:
    static constexpr const char *Name = "held";
    bool m_open = false;
    bool m_held = false;
};

} // namespace

void TestJournalWriters::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

void TestJournalWriters::severalWriters_data() {
    // The steps, in order. A print: "writer|start number|ms after the first|device|simulated|
    // f" (f: printed in the answer to a fetch of the clock's memory). The devices: A and B two
    // clocks' devices, A~ a link to A, A~~ a link to that link, nothing: none named; simulated
    // 1, 0 or nothing (unknown). While another program holds the write lock ("hold" to
    // "free") each writer's prints wait and go in one batch once it is free; otherwise each is
    // committed before the next step. "keep|w": writer w gives up waiting and keeps its
    // records in a file beside the journal; "reopen|w": it opens the journal again, which
    // merges that file.
    QTest::addColumn<QStringList>("steps");
    // Each record, by start number: "number|printed|device|simulated", its device named by
    // the clock it leads to.
    QTest::addColumn<QStringList>("records");

    QTest::newRow("reprints_in_one_batch")
        << QStringList{"hold", "0|1|0|A|0", "0|2|20|A|0", "0|1|40|A|0|f", "0|2|60|A|0|f", "free"}
        << QStringList{"1|2|A|0", "2|2|A|0"};
    QTest::newRow("two_writers_interleaved_batches")
        << QStringList{"hold",         "0|1|0|A|0",    "1|1|0|A|0",    "0|2|20|A|0",
                       "1|2|20|A|0",   "0|1|40|A|0|f", "0|2|41|A|0|f", "1|1|40|A|0|f",
                       "1|2|41|A|0|f", "free"}
        << QStringList{"1|4|A|0", "2|4|A|0"};
    // One program names the clock by the name bound to it, the other by the device itself.
    QTest::newRow("bound_name_and_device")
        << QStringList{"0|1|0|A~|0", "1|1|0|A|0", "1|2|20|A|0", "0|2|20|A~|0"}
        << QStringList{"1|2|A|0", "2|2|A|0"};
    // A simulated clock reached by its link, its device and a link to that link, in batches
    // that interleave.
    QTest::newRow("three_writers_three_names_of_a_simulated_clock")
        << QStringList{"hold",           "0|1|0|A|1",   "1|1|1|A~|1",    "2|1|2|A~~|1",
                       "0|2|20|A|1",     "1|2|21|A~|1", "2|2|22|A~~|1",  "2|1|40|A~~|1|f",
                       "2|2|41|A~~|1|f", "free",        "1|1|60|A~|1|f", "1|2|61|A~|1|f"}
        << QStringList{"1|5|A|1", "2|5|A|1"};
    // The second program read the print before the first and committed after it.
    QTest::newRow("reprint_received_before_the_stored_print")
        << QStringList{"0|1|100|A|0", "1|1|90|A|0"} << QStringList{"1|2|A|0"};
    // A fetch's reprints stored by one program before the live print another program read
    // first.
    QTest::newRow("fetch_racing_a_live_print")
        << QStringList{"0|1|0|A|0",     "1|1|200|A|0|f", "1|2|201|A|0|f",
                       "1|3|202|A|0|f", "0|2|20|A|0",    "0|3|150|A|0"}
        << QStringList{"1|2|A|0", "2|2|A|0", "3|2|A|0"};
    QTest::newRow("no_device_named")
        << QStringList{"0|1|0||0", "1|1|10||0"} << QStringList{"1|2||0"};
    // What one program kept while the other stored the clock's reprint of it: merged into that
    // record at the next opening.
    QTest::newRow("kept_file_merged_after_a_later_print")
        << QStringList{"hold", "0|1|0|A|0",      "0|2|20|A|0",     "keep|0",
                       "free", "1|1|500|A~|0|f", "1|2|501|A~|0|f", "reopen|0"}
        << QStringList{"1|2|A|0", "2|2|A|0"};
    // Never merged: another clock's start, and a rehearsal's on the same device.
    QTest::newRow("another_clock_kept_apart")
        << QStringList{"0|1|0|A|0", "1|1|0|B|0", "1|1|10|B|0|f"}
        << QStringList{"1|1|A|0", "1|2|B|0"};
    QTest::newRow("rehearsal_kept_apart") << QStringList{"0|1|0|A|0", "1|1|5|A~|1", "0|1|10|A|1|f"}
                                          << QStringList{"1|1|A|0", "1|2|A|1"};
}

void TestJournalWriters::severalWriters() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, records);
    const QDir dir(m_dir.filePath(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(dir.path()));
    const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    // The clocks' devices: files of their own, reached by their names and by links.
    const QString deviceA = dir.filePath(QStringLiteral("ttyA"));
    const QString deviceB = dir.filePath(QStringLiteral("ttyB"));
    for (const QString &device : {deviceA, deviceB}) {
        QFile made(device);
        QVERIFY(made.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(deviceA, dir.filePath(QStringLiteral("clockA"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("clockA")),
                        dir.filePath(QStringLiteral("clockA2"))));
    const QHash<QString, QString> devices{{QStringLiteral("A"), deviceA},
                                          {QStringLiteral("A~"), dir.filePath("clockA")},
                                          {QStringLiteral("A~~"), dir.filePath("clockA2")},
                                          {QStringLiteral("B"), deviceB},
                                          {QString(), QString()}};

    std::vector<std::unique_ptr<Journal>> writers;
    for (const QString &step : std::as_const(steps)) {
        const int writer = step.section(QLatin1Char('|'), 0, 0).toInt();
        if (!step.contains(QLatin1Char('|')) || step.startsWith(QLatin1String("keep")) ||
            step.startsWith(QLatin1String("reopen")))
            continue;
        while (int(writers.size()) <= writer) {
            writers.push_back(std::make_unique<Journal>());
            QVERIFY(writers.back()->open(path));
        }
    }

    const qint64 first = QDateTime::currentMSecsSinceEpoch() - 3600 * 1000;
    HeldLock lock(path);
    bool held = false;
    // Every row handed over so far is on the disk.
    const auto settle = [&writers] {
        int settled = 0;
        for (const auto &journal : writers) {
            if (journal)
                journal->afterCommitted(journal.get(), [&settled] { ++settled; });
            else
                ++settled;
        }
        return QTest::qWaitFor([&] { return settled == int(writers.size()); }, 20000);
    };
    for (const QString &step : std::as_const(steps)) {
        const QStringList f = step.split(QLatin1Char('|'));
        if (step == QLatin1String("hold")) {
            QVERIFY(lock.hold());
            held = true;
        } else if (step == QLatin1String("free")) {
            lock.free();
            held = false;
            QVERIFY(settle());
        } else if (f.at(0) == QLatin1String("keep")) {
            const Journal::Unwritten kept = writers.at(f.at(1).toInt())->keepUnwritten(0);
            QVERIFY2(!kept.keptIn.isEmpty(), qPrintable(kept.text));
            writers.at(f.at(1).toInt()).reset();
        } else if (f.at(0) == QLatin1String("reopen")) {
            auto &journal = writers.at(f.at(1).toInt());
            journal = std::make_unique<Journal>();
            QVERIFY(journal->open(path));
            journal->flush();
        } else {
            Journal &journal = *writers.at(f.at(0).toInt());
            const int number = f.at(1).toInt();
            StartSource source;
            source.device = devices.value(f.at(3));
            if (!f.at(4).isEmpty())
                source.simulated = f.at(4) == QLatin1String("1");
            journal.addStart(
                first + f.at(2).toLongLong(),
                {number, QStringLiteral("10:00:%1.25").arg(number, 2, 10, QChar('0')), {}, {}},
                source, f.value(5) == QLatin1String("f"));
            if (!held)
                journal.flush();
        }
    }
    QVERIFY(!held);
    QVERIFY(settle());
    writers.clear();

    // The device stored is the name the first program gave; told here by the clock it leads to.
    const QString canonicalA = QFileInfo(deviceA).canonicalFilePath();
    const QString canonicalB = QFileInfo(deviceB).canonicalFilePath();
    QStringList stored;
    const Reader reader(path);
    for (const QString &row :
         reader.rows("SELECT start_number, printed, coalesce(device, ''), "
                     "coalesce(simulated, '') FROM starts ORDER BY start_number, id")) {
        QStringList columns = row.split(QLatin1Char('|'));
        const QString canonical = QFileInfo(columns.at(2)).canonicalFilePath();
        columns[2] = canonical.isEmpty()       ? columns.at(2)
                     : canonical == canonicalA ? QStringLiteral("A")
                     : canonical == canonicalB ? QStringLiteral("B")
                                               : columns.at(2);
        stored << columns.join(QLatin1Char('|'));
    }
    QCOMPARE(stored, records);
    // Each record's last printing is its latest, never before its first.
    QCOMPARE(reader.rows("SELECT count(*) FROM starts WHERE last_received_ms < received_ms"),
             QStringList({"0"}));
    QVERIFY(dir.entryList({"journal.sqlite.kept-*"}, QDir::Files).isEmpty());
}

QTEST_GUILESS_MAIN(TestJournalWriters)
#include "tst_journalwriters.moc"
