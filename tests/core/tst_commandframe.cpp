/*
 * Checks BuildCommandFrame byte for byte, both on fixed texts and on the texts the Command
 * functions make from ClockParameters. It also checks TwoDigitField's padding, and that the
 * start-up values give the expected send-all frames in their order. Every expected frame opens
 * with 02 and closes with 03, and the byte just before 03 is the checksum. Several rows are chosen
 * so that the checksum equals a framing or answer byte.
 */
#include "clockparameters.h"
#include "commandframe.h"

#include <QTest>

// What goes on the wire: every frame byte for byte, with checksums that collide with the
// framing and answer bytes.
class TestCommandFrame : public QObject {
    Q_OBJECT

    static QString countDown(int high, int low) {
        // Builds the countdown command from just the two digits, on otherwise default parameters.
        ClockParameters p;
        p.CountDownHighDigit = static_cast<std::int16_t>(high);
        p.CountDownLowDigit = static_cast<std::int16_t>(low);
        return CommandCountDown(p);
    }
    // The argument is the clock's encoding, not hours: 53 stands for -3, as tst_gmtoffset checks.
    static QString gmtOffset(int encoded) {
        ClockParameters p;
        p.GmtOffsetHours = static_cast<std::int16_t>(encoded);
        return CommandGmtOffset(p);
    }

private slots:
    void frames_data();
    void frames();
    void twoDigitField_data();
    void twoDigitField();
    void defaultSendAllFrames_data();
    void defaultSendAllFrames();
};

void TestCommandFrame::frames_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("frame");

    QTest::newRow("US") << "US" << QByteArray::fromHex("02 55 53 A8 03");
    QTest::newRow("SE") << CommandRacing(true) << QByteArray::fromHex("02 53 45 98 03");
    QTest::newRow("SD") << CommandRacing(false) << QByteArray::fromHex("02 53 44 97 03");
    QTest::newRow("PS") << CommandEndOfParameters() << QByteArray::fromHex("02 50 53 A3 03");
    // In these rows the checksum byte equals STX, ETX, NUL or ACK. The expected frames hold it as
    // a plain byte before the closing 03, with nothing escaped or doubled.
    QTest::newRow("DY05_checksum_is_STX") << "DY05" << QByteArray::fromHex("02 44 59 30 35 02 03");
    QTest::newRow("DY15_checksum_is_ETX") << "DY15" << QByteArray::fromHex("02 44 59 31 35 03 03");
    QTest::newRow("DR19_checksum_is_NUL") << "DR19" << QByteArray::fromHex("02 44 52 31 39 00 03");
    QTest::newRow("TP02_checksum_is_ACK") << "TP02" << QByteArray::fromHex("02 54 50 30 32 06 03");
    QTest::newRow("TD0030") << CommandTimeBetweenStarts("00", "30")
                            << QByteArray::fromHex("02 54 44 30 30 33 30 5B 03");
    QTest::newRow("TG53_checksum_is_ETX") << "TG53" << QByteArray::fromHex("02 54 47 35 33 03 03");
    QTest::newRow("countdown_0_3")
        << countDown(0, 3) << QByteArray::fromHex("02 54 43 30 33 FA 03");
    // This has the same checksum byte as countdown_0_3, and only the order of the two digit bytes
    // differs. A mixup of high and low digit is therefore caught only by the two rows together.
    QTest::newRow("countdown_3_0")
        << countDown(3, 0) << QByteArray::fromHex("02 54 43 33 30 FA 03");
    QTest::newRow("countdown_0_0")
        << countDown(0, 0) << QByteArray::fromHex("02 54 43 30 30 F7 03");
    QTest::newRow("countdown_0_7")
        << countDown(0, 7) << QByteArray::fromHex("02 54 43 30 37 FE 03");
    QTest::newRow("countdown_1_0")
        << countDown(1, 0) << QByteArray::fromHex("02 54 43 31 30 F8 03");
    QTest::newRow("gmt_0") << gmtOffset(0) << QByteArray::fromHex("02 54 47 30 30 FB 03");
}

void TestCommandFrame::frames() {
    QFETCH(QString, text);
    QFETCH(QByteArray, frame);
    QCOMPARE(BuildCommandFrame(text), frame);
}

void TestCommandFrame::twoDigitField_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("field");
    QTest::newRow("zero") << 0 << "00";
    QTest::newRow("nine") << 9 << "09";
    QTest::newRow("ten") << 10 << "10";
    // A value past two digits is written whole, never cut to two.
    QTest::newRow("hundred_keeps_all_digits") << 100 << "100";
}

void TestCommandFrame::twoDigitField() {
    QFETCH(int, value);
    QFETCH(QString, field);
    QCOMPARE(TwoDigitField(value), field);
}

// The frames of "Send parameters to Clock" from the start-up values, with and without the GPS
// offset, in the order of the sequence.
void TestCommandFrame::defaultSendAllFrames_data() {
    QTest::addColumn<bool>("gps");
    QTest::addColumn<int>("gmtOffset");
    // The frames are compared as a whole list, so their order and count matter as much as their
    // bytes.
    QTest::addColumn<QList<QByteArray>>("frames");

    const QList<QByteArray> head = {
        QByteArray::fromHex("02 44 52 32 30 F8 03"), QByteArray::fromHex("02 44 59 30 35 02 03"),
        QByteArray::fromHex("02 44 47 30 30 EB 03"), QByteArray::fromHex("02 54 43 33 30 FA 03"),
        QByteArray::fromHex("02 42 53 31 30 F6 03"), QByteArray::fromHex("02 42 43 30 35 EA 03")};
    const QList<QByteArray> tail = {QByteArray::fromHex("02 54 50 30 35 09 03"),
                                    QByteArray::fromHex("02 50 53 A3 03")};
    // Without GPS, the list goes straight from the six head frames to the precision and
    // end-of-parameters frames.
    QTest::newRow("no_gps") << false << 0 << head + tail;
    QTest::newRow("gps_plus_2")
        << true << 2
        << head + QList<QByteArray>{QByteArray::fromHex("02 54 47 30 32 FD 03")} + tail;
    QTest::newRow("gps_minus_3")
        << true << 53
        << head + QList<QByteArray>{QByteArray::fromHex("02 54 47 35 33 03 03")} + tail;
}

void TestCommandFrame::defaultSendAllFrames() {
    QFETCH(bool, gps);
    QFETCH(int, gmtOffset);
    QFETCH(QList<QByteArray>, frames);
    ClockParameters p;
    // The start-up values give the head and tail frames; only the GPS flag and the offset change
    // from row to row.
    SetStartUpValues(p);
    p.ClockIsGps = gps;
    p.GmtOffsetHours = static_cast<std::int16_t>(gmtOffset);

    // This is built in the same order as the expected lists: the three disks, the countdown, the
    // two beeps, the GMT offset only for a GPS clock, then precision and end of parameters.
    QStringList texts = {CommandDiskRed(p),   CommandDiskYellow(p), CommandDiskGreen(p),
                         CommandCountDown(p), CommandSingleBeep(p), CommandContinuousBeep(p)};
    if (p.ClockIsGps)
        texts << CommandGmtOffset(p);
    texts << CommandPrecision(p) << CommandEndOfParameters();
    QList<QByteArray> built;
    for (const QString &t : texts)
        built << BuildCommandFrame(t);
    QCOMPARE(built, frames);
}

QTEST_APPLESS_MAIN(TestCommandFrame)
#include "tst_commandframe.moc"
