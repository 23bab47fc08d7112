/*
 * Builds the byte frames the clock takes and the command texts that go inside them. Each Command
 * function makes one text: a two-letter prefix and, where the command carries a value, a number
 * field taken from ClockParameters. BuildCommandFrame then wraps any such text as STX, the text,
 * its checksum byte and ETX.
 */
#include "commandframe.h"

#include "clockparameters.h"

unsigned char CommandChecksum(const QByteArray &commandText) {
    unsigned sum = 0;
    for (const char c : commandText)
        sum += static_cast<unsigned char>(c);
    // Only the low byte counts: "SE" sums 83 + 69 = 152 and is sent as it is, while a sum of 300
    // is sent as 44.
    return static_cast<unsigned char>(sum % 256);
}

CommandFrame BuildCommandFrame(const QString &commandText) {
    // Command texts are plain ASCII; Latin-1 keeps one byte per character in any case.
    const QByteArray text = commandText.toLatin1();
    CommandFrame frame;
    // Room for the text plus its three framing bytes: STX, the checksum and ETX.
    frame.reserve(text.size() + 3);
    frame.append(STX);
    frame.append(text);
    frame.append(static_cast<char>(CommandChecksum(text)));
    frame.append(ETX);
    return frame;
}

QString TwoDigitField(int value) {
    const QString digits = QString::number(value);
    // Only values below 10 gain the "0": 5 gives "05", 12 stays "12", and 120 stays three digits.
    return value < 10 ? QLatin1Char('0') + digits : digits;
}

QString CommandGetStartTimes() {
    return QStringLiteral("US");
}

QString CommandRacing(bool running) {
    return running ? QStringLiteral("SE") : QStringLiteral("SD");
}

QString CommandDiskRed(const ClockParameters &p) {
    return QStringLiteral("DR") + TwoDigitField(p.DiskRedSec);
}

QString CommandDiskYellow(const ClockParameters &p) {
    return QStringLiteral("DY") + TwoDigitField(p.DiskYellowSec);
}

QString CommandDiskGreen(const ClockParameters &p) {
    return QStringLiteral("DG") + TwoDigitField(p.DiskGreenSec);
}

QString CommandCountDown(const ClockParameters &p) {
    // A high digit of 0 sends "TC0" and the low digit, so 0 and 7 give "TC07". Otherwise the two
    // digits are joined as one number, so 1 and 5 give "TC15".
    if (p.CountDownHighDigit < 1)
        return QStringLiteral("TC0") + QString::number(p.CountDownLowDigit);
    return QStringLiteral("TC") + QString::number(10 * p.CountDownHighDigit + p.CountDownLowDigit);
}

QString CommandSingleBeep(const ClockParameters &p) {
    return QStringLiteral("BS") + TwoDigitField(p.SingleBeepSec);
}

QString CommandContinuousBeep(const ClockParameters &p) {
    return QStringLiteral("BC") + TwoDigitField(p.ContinuousBeepSec);
}

QString CommandGmtOffset(const ClockParameters &p) {
    return QStringLiteral("TG") + TwoDigitField(p.GmtOffsetHours);
}

QString CommandPrecision(const ClockParameters &p) {
    // The code follows a fixed "0": code 5 gives "TP05".
    return QStringLiteral("TP0") + QString::number(p.PrecisionCode);
}

QString CommandEndOfParameters() {
    return QStringLiteral("PS");
}

QString CommandTimeBetweenStarts(const QString &minutesText, const QString &secondsText) {
    // Both texts go out as given, with no padding here: "05" and "30" give "TD0530".
    return QStringLiteral("TD") + minutesText + secondsText;
}
