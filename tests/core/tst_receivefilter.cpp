/*
 * Table-driven tests cover FilterReceivedChunk, which turns one raw chunk from the port into text
 * plus two flags. Only the first 0x06 and the first 0x15 in a chunk are taken as answers and
 * removed; later copies stay in the text. The bytes 0x00, 0x18 and 0xff are dropped, and each CR
 * is followed by an added LF. Every other byte becomes the character with the same code.
 */
#include "receivefilter.h"

#include <QTest>

// The monitor's rules for one chunk: answers found and removed, control bytes dropped, line
// breaks completed, every other byte one character.
class TestReceiveFilter : public QObject {
    Q_OBJECT

private slots:
    void chunks_data();
    void chunks();
    void highBytesAreLatin1();
};

void TestReceiveFilter::chunks_data() {
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ack");
    QTest::addColumn<bool>("nak");

    QTest::newRow("empty") << QByteArray() << "" << false << false;
    QTest::newRow("ack_alone") << QByteArray("\x06") << "" << true << false;
    QTest::newRow("nak_alone") << QByteArray("\x15") << "" << false << true;
    QTest::newRow("ack_and_nak") << QByteArray("\x06\x15") << "" << true << true;
    // The order of the two answers does not matter: NAK first still sets both flags.
    QTest::newRow("nak_before_ack") << QByteArray("\x15\x06") << "" << true << true;
    QTest::newRow("two_acks_second_is_text")
        << QByteArray("\x06\x06") << QString(QChar(0x06)) << true << false;
    QTest::newRow("two_naks_second_is_text") << QByteArray("a\x15"
                                                           "b\x15")
                                             << QString("ab") + QChar(0x15) << false << true;
    QTest::newRow("ack_inside_text") << QByteArray("12:00\x06:01") << "12:00:01" << true << false;
    QTest::newRow("cr_gets_lf") << QByteArray("A\rB") << "A\r\nB" << false << false;
    // An LF is added after every CR even when an LF follows, giving "\r\n\n". A CR at the chunk
    // end is completed at once, without waiting for the next chunk.
    QTest::newRow("cr_lf_gets_second_lf") << QByteArray("A\r\nB") << "A\r\n\nB" << false << false;
    QTest::newRow("lf_alone_unchanged") << QByteArray("A\nB") << "A\nB" << false << false;
    QTest::newRow("two_crs") << QByteArray("\r\r") << "\r\n\r\n" << false << false;
    QTest::newRow("cr_at_chunk_end") << QByteArray("A\r") << "A\r\n" << false << false;
    QTest::newRow("can_and_ff_removed") << QByteArray("X\x18\x18\xffY") << "XY" << false << false;
    QTest::newRow("only_control_bytes") << QByteArray("\x18\xff\x18") << "" << false << false;
    // The explicit length 6 keeps the embedded NUL and the bytes after it in the array.
    QTest::newRow("nul_dropped_rest_kept") << QByteArray("AB\0CD\r", 6) << "ABCD\r\n"
                                           << false << false;
    QTest::newRow("nul_before_answer") << QByteArray("\0\x06Z", 3) << "Z" << true << false;
    // Control bytes other than the dropped ones, such as STX, ETX and ESC, pass unchanged.
    QTest::newRow("other_control_bytes_pass")
        << QByteArray("\x02\x03\x1b") << "\x02\x03\x1b" << false << false;
}

void TestReceiveFilter::chunks() {
    QFETCH(QByteArray, chunk);
    QFETCH(QString, text);
    QFETCH(bool, ack);
    QFETCH(bool, nak);
    const FilteredChunk result = FilterReceivedChunk(chunk);
    QCOMPARE(result.text, text);
    QCOMPARE(result.ack, ack);
    QCOMPARE(result.nak, nak);
}

void TestReceiveFilter::highBytesAreLatin1() {
    QByteArray all;
    QString expected;
    // Bytes 0x80 to 0xfe map one-to-one to Latin-1 characters. 0xff is left out because the filter
    // drops it.
    for (int b = 0x80; b <= 0xfe; ++b) {
        all.append(static_cast<char>(b));
        expected.append(QChar(b));
    }
    QCOMPARE(FilterReceivedChunk(all).text, expected);
}

QTEST_APPLESS_MAIN(TestReceiveFilter)
#include "tst_receivefilter.moc"
