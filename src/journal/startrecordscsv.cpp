#include "startrecordscsv.h"

namespace {
QByteArray Field(const QString &value) {
    QByteArray bytes = value.toUtf8();
    if (bytes.contains('"') || bytes.contains(',') || bytes.contains('\r') || bytes.contains('\n'))
        bytes = '"' + bytes.replace("\"", "\"\"") + '"';
    return bytes;
}
} // namespace

QByteArray StartRecordsCsv(const QList<JournalStart> &starts) {
    QByteArray csv("received_utc,start_number,clock_time,ideal_time,difference\r\n");
    for (const JournalStart &s : starts) {
        csv += Field(s.receivedUtc.toUTC().toString(Qt::ISODateWithMs)) + ',' +
               QByteArray::number(s.startNumber) + ',' + Field(s.clockTime) + ',' +
               Field(s.idealTime) + ',' + Field(s.difference) + "\r\n";
    }
    return csv;
}
