/*
 * Feeds byte streams to FrameReassembler and checks the pieces it returns: their kinds, the text
 * of each frame, and that the pieces' bytes join back into the stream. One table gives single
 * streams with awkward checksums, noise, bad sums and a lost ETX. Another cuts a stream at every
 * pair of points and requires the same frames each time. A last case checks that an unfinished
 * frame is held as pending until its end arrives.
 */
#include "commandframe.h"
#include "framereassembler.h"

#include <QTest>

// Lets Kind, and the QList of it, serve as a column type in the test tables.
Q_DECLARE_METATYPE(FrameReassembler::Kind)

using Kind = FrameReassembler::Kind;

// The line may cut the controller's bytes anywhere; the pieces must not depend on where.
class TestFrameReassembler : public QObject {
    Q_OBJECT

private slots:
    void pieces_data();
    void pieces();
    void everySplitGivesTheSamePieces_data();
    void everySplitGivesTheSamePieces();
    void openFrameWaitsForTheRest();

private:
    // One reassembler takes all the chunks, so a frame cut across chunks must be joined from what
    // it kept between calls; the result is every piece, in order.
    static QList<FrameReassembler::Piece> feedAll(const QList<QByteArray> &chunks) {
        FrameReassembler r;
        QList<FrameReassembler::Piece> all;
        for (const QByteArray &chunk : chunks)
            all += r.feed(chunk);
        return all;
    }
};

void TestFrameReassembler::pieces_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<Kind>>("kinds");
    QTest::addColumn<QList<QByteArray>>("texts");

    const auto f = [](const char *text) {
        return BuildCommandFrame(QString::fromLatin1(text));
    };
    QByteArray wrongSum = f("DR20");
    // Byte 5 is the checksum, after STX and four text bytes. Raising it by one makes the sum wrong
    // while the text stays readable, so the piece still carries the text DR20.
    wrongSum[5] = char(wrongSum[5] + 1);

    QTest::newRow("plain") << f("US") << QList<Kind>{Kind::Frame} << QList<QByteArray>{"US"};
    // Checksums that look like frame bytes: STX, ETX, zero.
    QTest::newRow("checksumIsStx")
        << f("DY05") << QList<Kind>{Kind::Frame} << QList<QByteArray>{"DY05"};
    QTest::newRow("checksumIsEtx")
        << f("DY15") << QList<Kind>{Kind::Frame} << QList<QByteArray>{"DY15"};
    QTest::newRow("checksumIsZero")
        << f("DR19") << QList<Kind>{Kind::Frame} << QList<QByteArray>{"DR19"};
    QTest::newRow("checksumIsAck")
        << f("TP02") << QList<Kind>{Kind::Frame} << QList<QByteArray>{"TP02"};
    // Frames whose checksums are ETX and STX are followed directly by another frame, so a checksum
    // byte must not be taken as an end or as a new start.
    QTest::newRow("backToBack") << f("DY15") + f("DY05") + f("PS")
                                << QList<Kind>{Kind::Frame, Kind::Frame, Kind::Frame}
                                << QList<QByteArray>{"DY15", "DY05", "PS"};
    QTest::newRow("badChecksum") << wrongSum + f("US")
                                 << QList<Kind>{Kind::BadChecksum, Kind::Frame}
                                 << QList<QByteArray>{"DR20", "US"};
    // Noise before and between frames comes out as Garbage pieces with empty text, one per run
    // here since everything arrives in one chunk.
    QTest::newRow("noiseBetween") << QByteArray("xy") + f("US") + QByteArray("\x06\xff") + f("SE")
                                  << QList<Kind>{Kind::Garbage, Kind::Frame, Kind::Garbage,
                                                 Kind::Frame}
                                  << QList<QByteArray>{"", "US", "", "SE"};
    // A frame whose ETX never came: the clock gives up at the longest frame and finds the next.
    QTest::newRow("lostEtx") << QByteArray("\x02TD00301") + f("US")
                             << QList<Kind>{Kind::Overlong, Kind::Frame}
                             << QList<QByteArray>{"", "US"};
    // STX then ETX with nothing between leaves no room for a checksum; it is judged a bad checksum
    // rather than dropped.
    QTest::newRow("emptyFrame") << QByteArray("\x02\x03") << QList<Kind>{Kind::BadChecksum}
                                << QList<QByteArray>{""};
}

void TestFrameReassembler::pieces() {
    QFETCH(QByteArray, stream);
    QFETCH(QList<Kind>, kinds);
    QFETCH(QList<QByteArray>, texts);

    const auto got = feedAll({stream});
    QList<Kind> gotKinds;
    QList<QByteArray> gotTexts;
    QByteArray joined;
    for (const auto &piece : got) {
        gotKinds << piece.kind;
        gotTexts << piece.text;
        joined += piece.bytes;
    }
    QCOMPARE(gotKinds, kinds);
    QCOMPARE(gotTexts, texts);
    QCOMPARE(joined, stream); // no byte lost or doubled
}

void TestFrameReassembler::everySplitGivesTheSamePieces_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<QByteArray>("noise");
    QTest::newRow("framesAndNoise")
        << BuildCommandFrame("DY15") + "zz" + BuildCommandFrame("DY05") +
               BuildCommandFrame("DR19") + BuildCommandFrame("TD0030")
        << 4 << QByteArray("zz");
    // Found by fuzzing: the overlong piece reached up to the next STX, as far as had arrived.
    QTest::newRow("overlongThenNoise") << QByteArray("\x02\xbf\xbf\xbf\xbf\xbf\xbf\xbf"
                                                     "2\x03"
                                                     "0\x02\x06\x02\x03")
                                       << 2
                                       << QByteArray("\x03"
                                                     "0");
}

// The same result is expected for every cut. With a and b over all positions, a equal to b gives
// an empty middle chunk, so every two-chunk split is covered as well as every three-chunk one.
void TestFrameReassembler::everySplitGivesTheSamePieces() {
    QFETCH(QByteArray, stream);
    QFETCH(int, pieces);
    QFETCH(QByteArray, noise);
    // Noise may come out in as many pieces as the line cut it into; frames must not change.
    const auto frames = [](const QList<FrameReassembler::Piece> &pieces) {
        QList<QByteArray> kept;
        QByteArray noise;
        for (const auto &piece : pieces) {
            if (piece.kind == Kind::Garbage)
                noise += piece.bytes;
            else
                kept << QByteArray::number(int(piece.kind)) + ':' + piece.bytes;
        }
        return kept << noise;
    };
    const auto whole = frames(feedAll({stream}));
    // The unsplit stream must give the stated number of non-noise pieces plus the one joined noise
    // entry.
    QCOMPARE(whole.size(), pieces + 1);
    QCOMPARE(whole.last(), noise);
    for (qsizetype a = 1; a < stream.size(); ++a) {
        for (qsizetype b = a; b < stream.size(); ++b) {
            const auto split =
                frames(feedAll({stream.left(a), stream.mid(a, b - a), stream.mid(b)}));
            QCOMPARE(split, whole);
        }
    }
}

void TestFrameReassembler::openFrameWaitsForTheRest() {
    FrameReassembler r;
    QVERIFY(r.feed("\x02"
                   "DY15\x03")
                .isEmpty()); // that ETX is the checksum, not the end
    QCOMPARE(r.pending(), QByteArray("\x02"
                                     "DY15\x03"));
    // This ETX ends the frame held open; the finished frame comes back whole and nothing stays
    // pending.
    const auto done = r.feed("\x03");
    QCOMPARE(done.size(), 1);
    QCOMPARE(done[0].kind, Kind::Frame);
    QVERIFY(r.pending().isEmpty());
}

QTEST_GUILESS_MAIN(TestFrameReassembler)
#include "tst_framereassembler.moc"
