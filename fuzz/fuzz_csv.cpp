// Input: records, each a start number, a time received, three field texts and a device (UTF-8,
// any bytes), whether the clock was simulated (unknown, no, yes) and the clock's offset (unknown
// or a signed number), taken in turn.
// Property: the CSV read back by a plain RFC 4180 reader gives the header and every field as
// written.

#include "fuzzinput.h"
#include "startrecordscsv.h"

#include <QStringList>

namespace {

// RFC 4180: records end at CR LF; a field in quotes may hold commas, quotes (doubled) and line
// ends.
QList<QStringList> ReadCsv(const QByteArray &csv, bool &wellFormed) {
    QList<QStringList> records;
    QStringList record;
    QByteArray field;
    wellFormed = true;
    qsizetype i = 0;
    const auto endField = [&] {
        record << QString::fromUtf8(field);
        field.clear();
    };
    while (i < csv.size()) {
        if (csv[i] == '"' && field.isEmpty()) {
            ++i;
            for (;;) {
                if (i >= csv.size()) {
                    wellFormed = false;
                    return records;
                }
                if (csv[i] == '"') {
                    if (i + 1 < csv.size() && csv[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += csv[i++];
            }
            if (i < csv.size() && csv[i] != ',' && csv[i] != '\r')
                wellFormed = false;
            continue;
        }
        if (csv[i] == ',') {
            endField();
            ++i;
        } else if (csv[i] == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') {
            endField();
            records << record;
            record.clear();
            i += 2;
        } else {
            if (csv[i] == '\r' || csv[i] == '\n')
                wellFormed = false; // a line end outside quotes that ends no record
            field += csv[i++];
        }
    }
    if (!record.isEmpty() || !field.isEmpty())
        wellFormed = false; // the last record has no CR LF
    return records;
}

QString Text(FuzzInput &input) {
    return QString::fromUtf8(input.bytes(input.byte() % 24));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzInput input(data, size);
    QList<JournalStart> starts;
    const int count = input.pick(5);
    for (int n = 0; n < count; ++n) {
        JournalStart start;
        start.id = n + 1;
        start.startNumber = input.byte() * 256 + input.byte();
        start.receivedUtc =
            QDateTime::fromMSecsSinceEpoch(qint64(input.byte()) * 1000003LL * 1000, Qt::UTC);
        start.clockTime = Text(input);
        start.idealTime = Text(input);
        start.difference = Text(input);
        start.source.device = Text(input);
        if (const int simulated = input.pick(3); simulated > 0)
            start.source.simulated = simulated == 2;
        if (input.pick(2) > 0)
            start.clockOffsetMs = (qint64(input.byte()) - 128) * 1000003LL;
        starts << start;
    }
    bool wellFormed = false;
    const QList<QStringList> records = ReadCsv(StartRecordsCsv(starts), wellFormed);
    FUZZ_CHECK(wellFormed);
    FUZZ_CHECK(records.size() == starts.size() + 1);
    FUZZ_CHECK(records.at(0) ==
               QStringList({"received_utc", "start_number", "clock_time", "ideal_time",
                            "difference", "device", "simulated", "clock_offset_ms"}));
    for (qsizetype n = 0; n < starts.size(); ++n) {
        const JournalStart &s = starts.at(n);
        const QStringList expected{s.receivedUtc.toString(Qt::ISODateWithMs),
                                   QString::number(s.startNumber),
                                   s.clockTime,
                                   s.idealTime,
                                   s.difference,
                                   s.source.device,
                                   !s.source.simulated   ? QString()
                                   : *s.source.simulated ? QStringLiteral("true")
                                                         : QStringLiteral("false"),
                                   s.clockOffsetMs ? QString::number(*s.clockOffsetMs)
                                                   : QString()};
        FUZZ_CHECK(records.at(n + 1) == expected);
    }
    return 0;
}
