#include "journal.h"
#include "journalrecorder.h"
#include "sqlrows.h"
#include "timingbudget.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// The mapping of a session's events to rows, on a real SQLite file and without any session or
// port: the events are made by the test.
class TestJournalRecorder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void startCommittedAtOnce();
    void portEvents();

private:
    QString path(const QString &name) const { return m_dir.filePath(name + ".sqlite"); }
    QTemporaryDir m_dir;
};

namespace {

CommandResult Written(quint64 id) {
    return CommandResult{id,
                         QStringLiteral("DR20"),
                         QByteArray::fromHex("0244523230F803"),
                         QDateTime::currentMSecsSinceEpoch(),
                         CommandAnswer::Pending,
                         -1};
}

// Waits up to a second for `done`, serving no events: nothing of this thread's can run.
template <typename Done> bool WithoutEvents(Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 1000)
            return false;
        QThread::msleep(2);
    }
    return true;
}

StartRecord Start(int number, const QString &clockTime) {
    return StartRecord{QDateTime::currentMSecsSinceEpoch(), {number, clockTime, {}, {}}};
}

} // namespace

void TestJournalRecorder::initTestCase() {
    QVERIFY(m_dir.isValid());
}

void TestJournalRecorder::answers_data() {
    // "write": the next command is written; "commit": what waits is committed; an answer word
    // ("ACK", "NACK", "timeout", "none", "lost") decides the last command's answer, and with
    // "@n" that of the n-th command written.
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("frames");

    QTest::newRow("ack_in_same_batch") << QStringList{"write", "ACK"} << QStringList{"ACK"};
    QTest::newRow("ack_after_commit")
        << QStringList{"write", "commit", "ACK"} << QStringList{"ACK"};
    QTest::newRow("nack") << QStringList{"write", "NACK"} << QStringList{"NACK"};
    QTest::newRow("timeout_after_commit")
        << QStringList{"write", "commit", "timeout"} << QStringList{"timeout"};
    QTest::newRow("unanswered_then_next")
        << QStringList{"write", "commit", "none", "write", "ACK"} << QStringList{"none", "ACK"};
    QTest::newRow("port_lost") << QStringList{"write", "lost"} << QStringList{"none"};
    // The clock answers late: an answer may come for a frame older than the last one given.
    QTest::newRow("late_answer_in_same_batch")
        << QStringList{"write", "write", "ACK@1", "NACK@2"} << QStringList{"ACK", "NACK"};
    QTest::newRow("late_answer_after_commit")
        << QStringList{"write", "write", "commit", "ACK@1", "write", "timeout@2", "ACK@3"}
        << QStringList{"ACK", "timeout", "ACK"};
    QTest::newRow("late_answer_across_commits")
        << QStringList{"write", "commit", "write", "commit", "NACK@1", "ACK@2"}
        << QStringList{"NACK", "ACK"};
}

void TestJournalRecorder::answers() {
    QFETCH(QStringList, events);
    QFETCH(QStringList, frames);
    const QString file = path(QStringLiteral("answers-") + QTest::currentDataTag());
    {
        Journal journal;
        QVERIFY(journal.open(file));
        JournalRecorder recorder(journal);
        QList<CommandResult> written;
        for (const QString &event : events) {
            if (event == QLatin1String("write")) {
                written.append(Written(quint64(written.size() + 1)));
                recorder.commandWritten(written.constLast());
                continue;
            }
            if (event == QLatin1String("commit")) {
                journal.flush();
                continue;
            }
            const QStringList parts = event.split(QLatin1Char('@'));
            CommandResult result =
                parts.size() > 1 ? written.at(parts.at(1).toInt() - 1) : written.constLast();
            const QString word = parts.at(0);
            result.answer = word == QLatin1String("ACK")       ? CommandAnswer::Ack
                            : word == QLatin1String("NACK")    ? CommandAnswer::Nack
                            : word == QLatin1String("timeout") ? CommandAnswer::Timeout
                            : word == QLatin1String("lost")    ? CommandAnswer::PortLost
                                                               : CommandAnswer::None;
            const bool timed = result.answer == CommandAnswer::Ack ||
                               result.answer == CommandAnswer::Nack ||
                               result.answer == CommandAnswer::Timeout;
            result.answerAfterMs = timed ? 12 : -1;
            recorder.commandAnswered(result);
        }
    }
    const Reader reader(file);
    QCOMPARE(reader.rows("SELECT answer FROM frames ORDER BY id"), frames);
    QCOMPARE(reader.rows("SELECT DISTINCT command, hex(frame) FROM frames"),
             QStringList({"DR20|0244523230F803"}));
    // A time is kept exactly for the answered ones.
    QCOMPARE(reader.rows("SELECT count(*) FROM frames WHERE (answer = 'none') = "
                         "(answer_after_ms IS NULL)"),
             QStringList({QString::number(frames.size())}));
}

// A start is committed at once, with the traffic before it, without waiting for the batch; the
// difference follows on its own, and other traffic by the batch.
void TestJournalRecorder::startCommittedAtOnce() {
    const QString file = path(QStringLiteral("atonce"));
    Journal journal;
    QVERIFY(journal.open(file));
    JournalRecorder recorder(journal);
    const Reader reader(file);
    recorder.chunkReceived("START  3   10:00:0");
    recorder.chunkReceived("0.1\r");
    QCOMPARE(reader.rows("SELECT count(*) FROM starts"), QStringList({"0"}));
    StartRecord start = Start(3, QStringLiteral("10:00:00.1"));
    recorder.startLineReceived(start);
    // The writer's thread commits it; this thread's batch timer cannot run meanwhile.
    QVERIFY(WithoutEvents([&] {
        return reader.rows("SELECT start_number, clock_time, ideal_time IS NULL FROM starts") ==
               QStringList({"3|10:00:00.1|1"});
    }));
    QCOMPARE(reader.allChunks(), QByteArray("START  3   10:00:00.1\r"));
    recorder.chunkReceived("DIFF   - 0.4\r");
    start.lines.difference = QStringLiteral("-0.4");
    recorder.startDifferenceReceived(start);
    QVERIFY(WithoutEvents(
        [&] { return reader.rows("SELECT difference FROM starts") == QStringList({"-0.4"}); }));
    recorder.chunkReceived("NOISE");
    QTRY_COMPARE(reader.allChunks(), QByteArray("START  3   10:00:00.1\rDIFF   - 0.4\rNOISE"));
    // A batch that has waited a while is closed by the next traffic, with no wake-up of its own.
    recorder.chunkReceived("A");
    QTest::qSleep(TimingBudget::JournalBatchClosingMs + 2);
    recorder.chunkReceived("B");
    QVERIFY(WithoutEvents([&] { return reader.allChunks().endsWith("NOISEAB"); }));
    // So is a batch that a flood has filled, however young.
    const QByteArray flood(128 * 1024, 'F');
    recorder.chunkReceived(flood);
    QVERIFY(WithoutEvents([&] { return reader.allChunks().endsWith("NOISEAB" + flood); }));
}

// A port opened again after it was lost is a reconnection; any other opening is an opening.
void TestJournalRecorder::portEvents() {
    const QString file = path(QStringLiteral("ports"));
    {
        Journal journal;
        QVERIFY(journal.open(file));
        JournalRecorder recorder(journal);
        recorder.portOpened(2, QStringLiteral("/dev/ttyUSB0"));
        recorder.portLost(8022);
        recorder.portOpened(2, QStringLiteral("/dev/ttyUSB0"));
        recorder.portClosed(2);
        recorder.portOpened(3, QString());
        recorder.portLost(8022);
        recorder.portOpened(1, QStringLiteral("/dev/ttyS0"));
    }
    const Reader reader(file);
    QCOMPARE(reader.rows("SELECT event, com, device, error FROM port_events ORDER BY id"),
             QStringList({"opened|2|/dev/ttyUSB0|", "lost|2||8022", "reconnected|2|/dev/ttyUSB0|",
                          "closed|2||", "opened|3||", "lost|3||8022", "opened|1|/dev/ttyS0|"}));
}

QTEST_GUILESS_MAIN(TestJournalRecorder)
#include "tst_journalrecorder.moc"
