/*
 * Turns journal start records into CSV text (RFC 4180, UTF-8) and into one-line JSON records. Both
 * formats share the same helpers, so a value reads the same either way: received time as UTC ISO
 * text to the millisecond, and an absent value as an empty field or null. StartRecordsCsv is the
 * header followed by one line per start, and the header and line functions can also be called on
 * their own to build the same text piece by piece.
 */
#include "startrecordscsv.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Quotes only when the bytes hold a quote, comma, CR or LF, doubling each quote inside: a"b
// becomes "a""b".
QByteArray Field(const QString &value) {
    QByteArray bytes = value.toUtf8();
    if (bytes.contains('"') || bytes.contains(',') || bytes.contains('\r') || bytes.contains('\n'))
        bytes = '"' + bytes.replace("\"", "\"\"") + '"';
    return bytes;
}

// Converted to UTC first, so the text carries a Z whatever time spec the record was stored with.
QString ReceivedText(const JournalStart &start) {
    return start.receivedUtc.toUTC().toString(Qt::ISODateWithMs);
}

// Empty text becomes JSON null, matching the CSV's empty field.
QJsonValue Text(const QString &value) {
    return value.isEmpty() ? QJsonValue() : QJsonValue(value);
}

// No value gives an empty field, not false.
QByteArray SimulatedText(const StartSource &source) {
    if (!source.simulated)
        return {};
    return *source.simulated ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
}
} // namespace

QByteArray StartRecordsCsvHeader() {
    return QByteArrayLiteral("received_utc,start_number,clock_time,ideal_time,difference,device,"
                             "simulated,clock_offset_ms\r\n");
}

QByteArray StartRecordCsvLine(const JournalStart &s) {
    // The number fields and the simulated field are never quoted, since they can hold no comma,
    // quote or line end.
    return Field(ReceivedText(s)) + ',' + QByteArray::number(s.startNumber) + ',' +
           Field(s.clockTime) + ',' + Field(s.idealTime) + ',' + Field(s.difference) + ',' +
           Field(s.source.device) + ',' + SimulatedText(s.source) + ',' +
           (s.clockOffsetMs ? QByteArray::number(*s.clockOffsetMs) : QByteArray()) + "\r\n";
}

QByteArray StartRecordsCsv(const QList<JournalStart> &starts) {
    QByteArray csv = StartRecordsCsvHeader();
    for (const JournalStart &s : starts)
        csv += StartRecordCsvLine(s);
    return csv;
}

QByteArray StartRecordJsonLine(const JournalStart &s) {
    const QJsonObject record{{QStringLiteral("received_utc"), ReceivedText(s)},
                             {QStringLiteral("start_number"), s.startNumber},
                             {QStringLiteral("clock_time"), Text(s.clockTime)},
                             {QStringLiteral("ideal_time"), Text(s.idealTime)},
                             {QStringLiteral("difference"), Text(s.difference)},
                             {QStringLiteral("device"), Text(s.source.device)},
                             {QStringLiteral("simulated"),
                              s.source.simulated ? QJsonValue(*s.source.simulated) : QJsonValue()},
                             {QStringLiteral("clock_offset_ms"),
                              s.clockOffsetMs ? QJsonValue(*s.clockOffsetMs) : QJsonValue()}};
    // Compact keeps the record on one line, with the keys in QJsonObject's sorted order rather
    // than the header's column order.
    return QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
}
