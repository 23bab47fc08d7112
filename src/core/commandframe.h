#pragma once

#include <QByteArray>
#include <QString>

struct ClockParameters;

// Every command goes to the clock as STX, the command text, one checksum byte (the sum of
// the text's bytes modulo 256) and ETX. Nothing is escaped: the checksum may equal any byte.
inline constexpr char STX = 0x02;
inline constexpr char ETX = 0x03;

// The clock's line runs at 9600 baud with a start bit, 8 data bits and a stop bit: a byte takes
// ten bit times, about 1.04 ms, and no byte follows the one before it sooner.
inline constexpr long long LineByteTimeNs = 10 * 1'000'000'000LL / 9600;

using CommandFrame = QByteArray;

CommandFrame BuildCommandFrame(const QString &commandText);
// The checksum byte of a command text, as it stands before ETX.
unsigned char CommandChecksum(const QByteArray &commandText);

// Number fields of the command texts: one "0" in front below 10; no sign, no fill.
QString TwoDigitField(int value);

// The command catalogue: every text the controller writes.
QString CommandGetStartTimes();      // "US"
QString CommandRacing(bool running); // "SE" / "SD"
QString CommandDiskRed(const ClockParameters &p);
QString CommandDiskYellow(const ClockParameters &p);
QString CommandDiskGreen(const ClockParameters &p);
QString CommandCountDown(const ClockParameters &p);
QString CommandSingleBeep(const ClockParameters &p);
QString CommandContinuousBeep(const ClockParameters &p);
QString CommandGmtOffset(const ClockParameters &p);
QString CommandPrecision(const ClockParameters &p);
QString CommandEndOfParameters(); // "PS"
// The time between starts as the dialog shows it: two digits of minutes, two of seconds.
QString CommandTimeBetweenStarts(const QString &minutesText, const QString &secondsText);
