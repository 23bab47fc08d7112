#include "startline.h"

#include <QRegularExpression>

#include <climits>

namespace {
// Far longer than any printer line, blanks around its fields included; a longer one is no start
// and is not kept.
constexpr qsizetype MaxLineLength = 256;

const QString TimePattern = QStringLiteral("(\\d{1,2}:\\d{2}:\\d{2}(?:\\.\\d{1,3})?)");

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// ACK, NAK, CAN and 0xFF belong to the line protocol, not to the printer's text: they are
// taken out wherever they come.
bool IsProtocolByte(char c) {
    return c == '\x06' || c == '\x15' || c == '\x18' || c == '\xff';
}

bool IsPrinted(char c) {
    return static_cast<unsigned char>(c) >= 0x20 || c == '\t';
}

// What a byte does to the line being received.
enum class ByteRole { LineEnd, Dropped, Printed, Spoils };

// Any other control byte (NUL, ESC, ...) is nothing the printer prints: the line it is in is no
// start line, whatever the rest says (it is never just left out, which could join digits).
ByteRole RoleOf(char c) {
    if (IsLineEnd(c))
        return ByteRole::LineEnd;
    if (IsProtocolByte(c))
        return ByteRole::Dropped;
    return IsPrinted(c) ? ByteRole::Printed : ByteRole::Spoils;
}

// H:MM:SS or HH:MM:SS with an optional fraction, as the pattern matched it: a time of day.
bool IsTimeOfDay(const QString &time) {
    const QStringList parts = time.section(QLatin1Char('.'), 0, 0).split(QLatin1Char(':'));
    return parts.size() == 3 && parts.at(0).toInt() <= 23 && parts.at(1).toInt() <= 59 &&
           parts.at(2).toInt() <= 59;
}
} // namespace

PrinterLine ReadPrinterLine(const QByteArray &line) {
    static const QRegularExpression ideal(QStringLiteral("^IDEAL TIME\\s+%1$").arg(TimePattern));
    static const QRegularExpression start(
        QStringLiteral("^START\\s+(\\d{1,6})\\s+%1$").arg(TimePattern));
    static const QRegularExpression diff(
        QStringLiteral("^DIFF\\s+([+-])\\s*(\\d{1,6}(?:\\.\\d{1,3})?)$"));

    PrinterLine read;
    const QByteArray trimmed = line.trimmed();
    // Most lines of a long list are none of the three: one byte decides before any pattern.
    if (trimmed.isEmpty() || !(trimmed[0] == 'I' || trimmed[0] == 'S' || trimmed[0] == 'D'))
        return read;
    const QString text = QString::fromLatin1(trimmed);
    if (QRegularExpressionMatch m = start.match(text);
        m.hasMatch() && IsTimeOfDay(m.captured(2))) {
        read.kind = PrinterLine::Kind::Start;
        read.startNumber = m.captured(1).toInt();
        read.value = m.captured(2);
    } else if (m = ideal.match(text); m.hasMatch() && IsTimeOfDay(m.captured(1))) {
        read.kind = PrinterLine::Kind::IdealTime;
        read.value = m.captured(1);
    } else if (m = diff.match(text); m.hasMatch()) {
        read.kind = PrinterLine::Kind::Difference;
        read.value = m.captured(1) + m.captured(2);
    }
    return read;
}

QList<StartLineReader::Found> StartLineReader::feed(const QByteArray &chunk) {
    QList<Found> found;
    for (const char c : chunk) {
        switch (RoleOf(c)) {
        case ByteRole::LineEnd:
            lineEnded(found);
            break;
        case ByteRole::Dropped:
            break;
        case ByteRole::Printed:
            if (m_line.size() < MaxLineLength)
                m_line.append(c);
            else
                m_overlong = true;
            break;
        case ByteRole::Spoils:
            m_overlong = true; // no start line, as one too long
            break;
        }
    }
    return found;
}

void StartLineReader::lineLost() {
    m_line.clear();
    m_overlong = false;
    m_idealTime.clear();
    m_afterStart = false;
}

void StartLineReader::lineEnded(QList<Found> &found) {
    const bool overlong = m_overlong;
    const QByteArray line = m_line;
    m_line.clear();
    m_overlong = false;
    if (!overlong && line.trimmed().isEmpty())
        return;
    const PrinterLine read = overlong ? PrinterLine{} : ReadPrinterLine(line);
    const bool afterStart = m_afterStart;
    const QString idealTime = m_idealTime;
    m_afterStart = false;
    m_idealTime.clear();
    switch (read.kind) {
    case PrinterLine::Kind::IdealTime:
        m_idealTime = read.value;
        break;
    case PrinterLine::Kind::Start: {
        Found start;
        start.start.startNumber = read.startNumber;
        start.start.clockTime = read.value;
        start.start.idealTime = idealTime;
        found.append(start);
        m_afterStart = true;
        break;
    }
    case PrinterLine::Kind::Difference:
        if (afterStart) {
            Found difference;
            difference.kind = Found::Kind::Difference;
            difference.difference = read.value;
            found.append(difference);
        }
        break;
    case PrinterLine::Kind::Other:
        break;
    }
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The fewest characters that make `line` a whole start line ("START", blanks, a number of 1 to
// 6 digits, blanks, H:MM:SS or HH:MM:SS with up to 3 decimals, blanks), or -1 when nothing can.
int CharactersToWholeStartLine(const QByteArray &line) {
    static constexpr char Word[] = "START";
    constexpr int WordLength = 5;
    // From each point of the pattern to its end: blank, digit, blank and the shortest time.
    constexpr int AfterWord = 1 + 1 + 1 + 7;
    qsizetype i = 0;
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    int matched = 0;
    for (; matched < WordLength && i < line.size(); ++matched, ++i) {
        if (line[i] != Word[matched])
            return -1;
    }
    if (matched < WordLength)
        return WordLength - matched + AfterWord;
    // Runs of a kind: at least `least` and at most `most` characters of it in a row.
    const auto run = [&line, &i](bool (*kind)(char), int most) {
        int n = 0;
        while (i < line.size() && n < most && kind(line[i])) {
            ++i;
            ++n;
        }
        return n;
    };
    const auto colon = [&line, &i] {
        if (i < line.size() && line[i] == ':') {
            ++i;
            return 1;
        }
        return 0;
    };
    if (run(IsBlank, INT_MAX) == 0)
        return i >= line.size() ? AfterWord : -1;
    if (i >= line.size())
        return 1 + 1 + 7;
    const int numberDigits = run(IsDigit, 6);
    if (numberDigits == 0)
        return -1;
    if (i >= line.size())
        return 1 + 7;
    if (run(IsBlank, INT_MAX) == 0)
        return -1;
    if (i >= line.size())
        return 7;
    const int hourDigits = run(IsDigit, 2);
    if (hourDigits == 0)
        return -1;
    if (i >= line.size())
        return 6;
    if (colon() == 0)
        return -1;
    // The minutes, a colon and the seconds, each to be complete.
    const int minuteDigits = run(IsDigit, 2);
    if (i >= line.size())
        return (2 - minuteDigits) + 3;
    if (minuteDigits < 2 || colon() == 0)
        return -1;
    const int secondDigits = run(IsDigit, 2);
    if (i >= line.size())
        return 2 - secondDigits;
    if (secondDigits < 2)
        return -1;
    if (line[i] == '.') {
        ++i;
        const int decimals = run(IsDigit, 3);
        if (i >= line.size())
            return decimals == 0 ? 1 : 0;
        if (decimals == 0)
            return -1;
    }
    run(IsBlank, INT_MAX);
    return i >= line.size() ? 0 : -1;
}

} // namespace

void StartLineHorizon::feed(const QByteArray &chunk) {
    for (const char c : chunk) {
        switch (RoleOf(c)) {
        case ByteRole::LineEnd:
            m_line.clear();
            m_overlong = false;
            break;
        case ByteRole::Dropped:
            break;
        case ByteRole::Printed:
            if (m_line.size() < MaxLineLength)
                m_line.append(c);
            else
                m_overlong = true;
            break;
        case ByteRole::Spoils:
            m_overlong = true;
            break;
        }
    }
}

void StartLineHorizon::lineLost() {
    m_line.clear();
    m_overlong = false;
}

int StartLineHorizon::bytesBeforeAStartCanEnd() const {
    // A start line is only complete with its line end.
    constexpr int FromLineStart = 15 + 1;
    const int missing = m_overlong ? -1 : CharactersToWholeStartLine(m_line);
    return missing < 0 ? 1 + FromLineStart : missing + 1;
}
