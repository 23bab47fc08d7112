#include "startline.h"

#include <QRegularExpression>

#include <climits>

namespace {
// Longer than any printer line; a longer one is no start and need not be kept.
constexpr qsizetype MaxLineLength = 80;

const QString TimePattern = QStringLiteral("(\\d{1,2}:\\d{2}:\\d{2}(?:\\.\\d{1,3})?)");

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// ACK, NAK, CAN, NUL and their like, and 0xFF, are never printed text.
bool IsPrinted(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x20 && byte != 0xFF) || c == '\t';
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
    if (QRegularExpressionMatch m = start.match(text); m.hasMatch()) {
        read.kind = PrinterLine::Kind::Start;
        read.startNumber = m.captured(1).toInt();
        read.value = m.captured(2);
    } else if (m = ideal.match(text); m.hasMatch()) {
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
        if (IsLineEnd(c)) {
            lineEnded(found);
        } else if (IsPrinted(c)) {
            if (m_line.size() < MaxLineLength)
                m_line.append(c);
            else
                m_overlong = true;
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
        if (IsLineEnd(c)) {
            m_line.clear();
            m_overlong = false;
        } else if (IsPrinted(c)) {
            if (m_line.size() < MaxLineLength)
                m_line.append(c);
            else
                m_overlong = true;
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
