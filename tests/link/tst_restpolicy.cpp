#include "restpolicy.h"

#include <QTest>

// When the link reads: the rest policy's decisions, reading by reading, with no port and no
// timer. At 9600 baud a byte takes 1.04 ms.
class TestRestPolicy : public QObject {
    Q_OBJECT

private slots:
    void decisions_data();
    void decisions();
};

namespace {

struct Step {
    qsizetype bytes;
    qint64 sinceLastReadMs;
    bool gathered;
    bool answer;
};

// Eight single bytes 1 ms apart: the line has shown that it trickles.
QList<Step> Trickle() {
    return QList<Step>(RestPolicy::TrickleProofChunks, Step{1, 1, false, false});
}

} // namespace

Q_DECLARE_METATYPE(Step)

void TestRestPolicy::decisions_data() {
    QTest::addColumn<QList<Step>>("before"); // readings before, their decisions not looked at
    QTest::addColumn<bool>("cutBefore");     // a port event after them
    QTest::addColumn<Step>("reading");       // the reading decided on
    QTest::addColumn<bool>("answerAwaited");
    QTest::addColumn<int>("bytesBeforeAStartCanEnd");
    QTest::addColumn<int>("restMs");

    const Step single{1, 1, false, false};
    QTest::newRow("not_yet_trickling") << QList<Step>(RestPolicy::TrickleProofChunks - 2, single)
                                       << false << single << false << 17 << 0;
    QTest::newRow("trickling_at_a_line_start")
        << Trickle() << false << single << false << 17 << 15;
    QTest::newRow("two_bytes_still_trickle")
        << Trickle() << false << Step{2, 2, false, false} << false << 17 << 15;
    // Inside a START line fewer bytes can complete it; the rest ends in time for the last.
    QTest::newRow("start_line_begun") << Trickle() << false << single << false << 9 << 8;
    QTest::newRow("start_line_near_end") << Trickle() << false << single << false << 4 << 0;
    QTest::newRow("start_line_complete_but_its_end")
        << Trickle() << false << single << false << 1 << 0;
    // Never longer than the longest a start line can take from its beginning, nor than a third
    // of the time in which text is shown and stored.
    QTest::newRow("longest_rest") << Trickle() << false << single << false << 40 << 15;
    QTest::newRow("answer_read") << Trickle() << false << Step{1, 1, false, true} << false << 17
                                 << 0;
    QTest::newRow("answer_awaited") << Trickle() << false << single << true << 17 << 0;
    QTest::newRow("bunch_of_lines")
        << Trickle() << false << Step{12, 1, false, false} << false << 17 << 0;
    QTest::newRow("flood_chunk") << Trickle() << false << Step{4096, 0, false, false} << false
                                 << 17 << 0;
    // What a rest of 15 ms gathered: as much as the line could bring is still a trickle.
    QList<Step> rested = Trickle();
    rested << single; // granted a rest of 15 ms
    QTest::newRow("gathered_in_a_rest")
        << rested << false << Step{15, 16, true, false} << false << 17 << 15;
    QTest::newRow("gathered_more_than_the_line_rate")
        << rested << false << Step{40, 17, true, false} << false << 17 << 0;
    // A port event begins a new line, which has to show again that it trickles.
    QTest::newRow("after_a_port_event") << Trickle() << true << single << false << 17 << 0;
    // A bunch ends the trickle; eight single bytes earn rests again.
    QTest::newRow("trickling_again_after_a_bunch")
        << (QList<Step>{{30, 0, false, false}} + Trickle()) << false << single << false << 17
        << 15;
}

void TestRestPolicy::decisions() {
    QFETCH(QList<Step>, before);
    QFETCH(bool, cutBefore);
    QFETCH(Step, reading);
    QFETCH(bool, answerAwaited);
    QFETCH(int, bytesBeforeAStartCanEnd);
    QFETCH(int, restMs);
    RestPolicy policy;
    for (const Step &step : std::as_const(before))
        policy.restAfter({step.bytes, step.sinceLastReadMs, step.gathered, step.answer}, false,
                         17);
    if (cutBefore)
        policy.lineCut();
    QCOMPARE(policy.restAfter(
                 {reading.bytes, reading.sinceLastReadMs, reading.gathered, reading.answer},
                 answerAwaited, bytesBeforeAStartCanEnd),
             restMs);
}

QTEST_GUILESS_MAIN(TestRestPolicy)
#include "tst_restpolicy.moc"
