// Input: the chunk lengths, then the received stream.
// Property: the start records found are the same however the stream is cut into chunks, and
// the same as a plain reference written from the printer's line forms.

#include "fuzzinput.h"
#include "startline.h"

#include <QStringList>

#include <cstring>

namespace {

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the line from `i` on; each step moves `i` past what it took.
struct Reader {
    const QByteArray &s;
    qsizetype i = 0;

    int blanks() {
        int n = 0;
        while (i < s.size() && Blank(s[i])) {
            ++i;
            ++n;
        }
        return n;
    }
    bool word(const char *w) {
        const qsizetype length = qsizetype(std::strlen(w));
        if (s.mid(i, length) != w)
            return false;
        i += length;
        return true;
    }
    // 1 to `most` digits; their text.
    QByteArray digits(int most) {
        const qsizetype from = i;
        while (i < s.size() && Digit(s[i]) && i - from < most)
            ++i;
        return s.mid(from, i - from);
    }
    // H:MM:SS or HH:MM:SS, optionally with 1 to 3 decimals, a time of day.
    QByteArray time() {
        const qsizetype from = i;
        const QByteArray h = digits(2);
        if (h.isEmpty() || !word(":"))
            return {};
        const QByteArray m = digits(2);
        if (m.size() != 2 || !word(":"))
            return {};
        const QByteArray sec = digits(2);
        if (sec.size() != 2)
            return {};
        if (i < s.size() && s[i] == '.') {
            ++i;
            if (digits(3).isEmpty())
                return {};
        }
        if (h.toInt() > 23 || m.toInt() > 59 || sec.toInt() > 59)
            return {};
        return s.mid(from, i - from);
    }
    bool atEnd() {
        blanks();
        return i == s.size();
    }
};

// One received line as the printer's forms read it: "S <number> <time>", "I <time>",
// "D <sign><number>" or nothing.
QStringList ReadLine(const QByteArray &line) {
    Reader r{line};
    r.blanks();
    if (r.word("START")) {
        if (r.blanks() == 0)
            return {};
        const QByteArray number = r.digits(6);
        if (number.isEmpty() || r.blanks() == 0)
            return {};
        const QByteArray time = r.time();
        if (time.isEmpty() || !r.atEnd())
            return {};
        return {"S", QString::number(number.toInt()), QString::fromLatin1(time)};
    }
    if (r.word("IDEAL TIME")) {
        if (r.blanks() == 0)
            return {};
        const QByteArray time = r.time();
        if (time.isEmpty() || !r.atEnd())
            return {};
        return {"I", QString::fromLatin1(time)};
    }
    if (r.word("DIFF")) {
        if (r.blanks() == 0 || r.i >= line.size() || (line[r.i] != '+' && line[r.i] != '-'))
            return {};
        const char sign = line[r.i++];
        r.blanks();
        const qsizetype from = r.i;
        if (r.digits(6).isEmpty())
            return {};
        if (r.i < line.size() && line[r.i] == '.') {
            ++r.i;
            if (r.digits(3).isEmpty())
                return {};
        }
        const QByteArray number = line.mid(from, r.i - from);
        if (!r.atEnd())
            return {};
        return {"D", QString(QLatin1Char(sign)) + QString::fromLatin1(number)};
    }
    return {};
}

// The reference: lines end at CR or LF; the answer bytes are taken out; any other control byte
// or more than 256 bytes makes a line no printer line; blank lines are stepped over; an ideal
// time belongs to a start right after it, a difference to a start right before it.
QStringList Reference(const QByteArray &stream) {
    QStringList found;
    QByteArray line;
    bool spoiled = false;
    QString ideal;
    bool afterStart = false;
    const auto lineEnded = [&] {
        const bool blank = !spoiled && line.size() <= 256 && line.trimmed().isEmpty();
        const QStringList read = spoiled || line.size() > 256 ? QStringList() : ReadLine(line);
        line.clear();
        spoiled = false;
        if (blank)
            return;
        const QString idealBefore = ideal;
        const bool startBefore = afterStart;
        ideal.clear();
        afterStart = false;
        if (read.value(0) == QLatin1String("S")) {
            found << QStringLiteral("START %1 %2").arg(read.at(1), read.at(2)) +
                         (idealBefore.isEmpty() ? QString() : " ideal " + idealBefore);
            afterStart = true;
        } else if (read.value(0) == QLatin1String("I")) {
            ideal = read.at(1);
        } else if (read.value(0) == QLatin1String("D") && startBefore) {
            found << "DIFF " + read.at(1);
        }
    };
    for (const char c : stream) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r' || c == '\n')
            lineEnded();
        else if (c == '\x06' || c == '\x15' || c == '\x18' || byte == 0xFF)
            continue;
        else if (byte < 0x20 && c != '\t')
            spoiled = true;
        else
            line.append(c);
    }
    return found;
}

QStringList Words(const QList<StartLineReader::Found> &found) {
    QStringList words;
    for (const StartLineReader::Found &f : found) {
        if (f.kind == StartLineReader::Found::Kind::Difference) {
            words << "DIFF " + f.difference;
            continue;
        }
        words << QStringLiteral("START %1 %2").arg(f.start.startNumber).arg(f.start.clockTime) +
                     (f.start.idealTime.isEmpty() ? QString() : " ideal " + f.start.idealTime);
    }
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzInput input(data, size);
    const QByteArray cuts = input.cuts();
    const QByteArray stream = input.rest();

    StartLineReader whole;
    const QStringList inOne = Words(whole.feed(stream));
    StartLineReader pieces;
    QList<StartLineReader::Found> found;
    for (const QByteArray &chunk : CutInto(stream, cuts))
        found += pieces.feed(chunk);
    FUZZ_CHECK(Words(found) == inOne);
    FUZZ_CHECK(inOne == Reference(stream));
    return 0;
}
