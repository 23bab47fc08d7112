#include "startline.h"

#include <QRegularExpression>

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
