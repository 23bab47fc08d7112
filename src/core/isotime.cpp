/*
 * Reads a --since text into a QDateTime with one anchored pattern. It then checks each captured
 * field's range before it builds the date, the time and the zone.
 */
#include "isotime.h"

#include <QRegularExpression>
#include <QTimeZone>

std::optional<QDateTime> ReadIsoInstant(const QString &text) {
    // Anchored at both ends: "$" alone would let a final line end through.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{4})-([0-9]{2})-([0-9]{2})"
                       "(?:[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:\\.([0-9]+))?)?"
                       "(Z|[+-][0-9]{2}:[0-9]{2})?)?")));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // QDate refuses impossible days, so 2023-02-30 matches the pattern but yields nothing here.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    // With no time part, the instant is the date's local midnight.
    if (!m.hasCaptured(4))
        return date.startOfDay();

    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.hasCaptured(6) ? m.captured(6).toInt() : 0;
    // The pattern accepts any two digits, so an hour of 24 or a minute of 60 has to be refused
    // here.
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // Milliseconds: the first three fraction digits, the rest cut off.
    const QString fraction = (m.captured(7) + QStringLiteral("000")).left(3);
    const QTime time(hour, minute, second, fraction.toInt());

    const QString zone = m.captured(8);
    if (zone.isEmpty())
        return QDateTime(date, time);
    if (zone == QLatin1String("Z"))
        return QDateTime(date, time, QTimeZone::utc());
    const int offsetHours = zone.mid(1, 2).toInt();
    const int offsetMinutes = zone.mid(4, 2).toInt();
    const int offsetSeconds = (offsetHours * 60 + offsetMinutes) * 60;
    // The pattern accepts any digits, so minutes above 59 and offsets beyond 14 hours are refused
    // here; "+05:30" gives 19800 seconds.
    if (offsetMinutes > 59 || offsetSeconds > 14 * 3600)
        return std::nullopt;
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    return QDateTime(date, time, QTimeZone(sign * offsetSeconds));
}
