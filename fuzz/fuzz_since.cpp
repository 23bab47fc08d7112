// Input: a --since text (Latin-1).
// Property: exactly the accepted forms are read, each to the instant a plain reference computes
// from its fields; everything else is refused.

#include "fuzzinput.h"
#include "isotime.h"

#include <QDateTime>
#include <QTimeZone>

#include <optional>

namespace {

// True only when all `count` characters from `at` are ASCII digits. A span that runs past the end
// is false rather than read out of range, so callers may test digits before the length.
bool Digits(const QString &s, qsizetype at, qsizetype count) {
    if (at + count > s.size())
        return false;
    for (qsizetype i = at; i < at + count; ++i) {
        if (s.at(i) < u'0' || s.at(i) > u'9')
            return false;
    }
    return true;
}

// Does no checking of its own and relies on Digits having held for the same span: "0931" read at 0
// with count 4 gives 931.
int Number(const QString &s, qsizetype at, qsizetype count) {
    int n = 0;
    for (qsizetype i = at; i < at + count; ++i)
        n = n * 10 + (s.at(i).unicode() - u'0');
    return n;
}

// YYYY-MM-DD, then optionally T or a space, HH:MM, :SS, .fraction, and Z or +HH:MM / -HH:MM.
std::optional<QDateTime> Reference(const QString &s) {
    // The four year digits are checked by Digits before the size test, because Digits guards its
    // own end; the size test comes before the reads at 4 and 7.
    if (!Digits(s, 0, 4) || s.size() < 10 || s.at(4) != u'-' || !Digits(s, 5, 2) ||
        s.at(7) != u'-' || !Digits(s, 8, 2))
        return std::nullopt;
    const QDate date(Number(s, 0, 4), Number(s, 5, 2), Number(s, 8, 2));
    if (!date.isValid())
        return std::nullopt;
    // A bare date means the start of that day in local time.
    if (s.size() == 10)
        return date.startOfDay();
    qsizetype i = 10;
    // Passing Digits at i + 1 only proves 13 characters, so the size test must run before the read
    // at i + 3.
    if ((s.at(i) != u'T' && s.at(i) != u' ') || !Digits(s, i + 1, 2) || s.size() < i + 6 ||
        s.at(i + 3) != u':' || !Digits(s, i + 4, 2))
        return std::nullopt;
    const int hour = Number(s, i + 1, 2);
    const int minute = Number(s, i + 4, 2);
    int second = 0;
    int ms = 0;
    i += 6;
    if (i < s.size() && s.at(i) == u':') {
        if (!Digits(s, i + 1, 2))
            return std::nullopt;
        second = Number(s, i + 1, 2);
        i += 3;
        if (i < s.size() && s.at(i) == u'.') {
            // Only the first three fraction digits count, and later ones are read and dropped (cut
            // off, not rounded). Fewer are scaled up: ".5" gives 500 ms, ".1239" gives 123.
            qsizetype digits = 0;
            ++i;
            while (Digits(s, i, 1)) {
                if (digits < 3)
                    ms = ms * 10 + Number(s, i, 1);
                ++digits;
                ++i;
            }
            if (digits == 0)
                return std::nullopt;
            for (qsizetype d = digits; d < 3; ++d)
                ms *= 10;
        }
    }
    // The ranges are checked after the whole time is read, so hour 24 and second 60 are refused.
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const QTime time(hour, minute, second, ms);
    if (i == s.size())
        return QDateTime(date, time);
    if (s.at(i) == u'Z' && i + 1 == s.size())
        return QDateTime(date, time, QTimeZone::utc());
    if ((s.at(i) != u'+' && s.at(i) != u'-') || s.size() != i + 6 || !Digits(s, i + 1, 2) ||
        s.at(i + 3) != u':' || !Digits(s, i + 4, 2))
        return std::nullopt;
    const int offset = Number(s, i + 1, 2) * 3600 + Number(s, i + 4, 2) * 60;
    // "+05:30" gives 19800 seconds, and a minus sign makes it negative; minutes over 59 and
    // offsets over 14 hours are refused.
    if (Number(s, i + 4, 2) > 59 || offset > 14 * 3600)
        return std::nullopt;
    return QDateTime(date, time, QTimeZone(s.at(i) == u'-' ? -offset : offset));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QString text =
        QString::fromLatin1(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<QDateTime> read = ReadIsoInstant(text);
    const std::optional<QDateTime> expected = Reference(text);
    // Both sides must accept or refuse together, and readings are compared as epoch milliseconds,
    // so the same instant in different zone forms counts as equal.
    FUZZ_CHECK(read.has_value() == expected.has_value());
    if (read)
        FUZZ_CHECK(read->toMSecsSinceEpoch() == expected->toMSecsSinceEpoch());
    return 0;
}
