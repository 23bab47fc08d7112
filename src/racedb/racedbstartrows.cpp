/*
 * Turns rows read with RaceDbStartRows::Select into JournalStart values by column position, and
 * writes a list of them as CSV with the station as its first field.
 */
#include "racedbstartrows.h"

#include <QSqlQuery>
#include <QVariant>

JournalStart RaceDbStartRows::startOf(const QSqlQuery &row) {
    JournalStart start;
    start.station = row.value(0).toString();
    start.id = row.value(1).toLongLong();
    start.startNumber = row.value(2).toInt();
    start.clockTime = row.value(3).toString();
    start.idealTime = row.value(4).toString();
    start.difference = row.value(5).toString();
    start.source.device = row.value(6).toString();
    // A NULL simulated column leaves the field as JournalStart sets it, and a NULL clock offset
    // does the same below.
    if (!row.value(7).isNull())
        start.source.simulated = row.value(7).toBool();
    // The Select formats the time as UTC text with milliseconds and a Z, which ISODateWithMs reads
    // back as UTC.
    start.receivedUtc = QDateTime::fromString(row.value(8).toString(), Qt::ISODateWithMs);
    start.printed = row.value(9).toInt();
    start.lastReceivedUtc = QDateTime::fromString(row.value(10).toString(), Qt::ISODateWithMs);
    if (!row.value(11).isNull())
        start.clockOffsetMs = row.value(11).toLongLong();
    return start;
}

QByteArray RaceDbStartRows::csv(const QList<JournalStart> &starts) {
    QByteArray text = "station," + StartRecordsCsvHeader();
    for (const JournalStart &start : starts) {
        QByteArray station = start.station.toUtf8();
        // A station is quoted only when it holds a quote, a comma or a line break, with any inner
        // quote doubled: a"b is written as "a""b".
        if (station.contains('"') || station.contains(',') || station.contains('\n') ||
            station.contains('\r'))
            station = '"' + station.replace("\"", "\"\"") + '"';
        text += station + ',' + StartRecordCsvLine(start);
    }
    return text;
}
