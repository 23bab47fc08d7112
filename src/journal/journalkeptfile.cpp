#include "journalkeptfile.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// The kept file's mark, and the form of what follows.
constexpr quint32 KeptMark = 0x53434B52; // "SCKR"
constexpr quint32 KeptForm = 2;          // 2: each record tells whether it was fetched

// A record as the kept file holds it: every kind in the same fields, numbered in this order,
// so that a file written by any run of this form is read back as it was held.
struct Record {
    enum class Kind { Chunk, Frame, Answer, Port, Start, Difference, Kept };
    Kind kind = Kind::Chunk;
    qint64 ms = 0;
    QByteArray bytes;
    QString text;    // command, port event, clock time, difference
    QString note;    // answer, port device, ideal time
    int number = 0;  // Com number, start number, answer time
    QVariant error;  // port loss error number
    quint64 key = 0; // the caller's key of a frame, and of the frame an answer belongs to
    StartSource source;
    bool fetched = false; // a start printed in the clock's answer to a fetch

    void keep(QDataStream &out) const {
        out << static_cast<qint32>(kind) << ms << bytes << text << note
            << static_cast<qint32>(number) << error << key << source.device
            << static_cast<qint32>(source.simulated ? int(*source.simulated) : -1) << fetched;
    }
    // `form`: the kept file's; the first form knows nothing of fetching.
    void take(QDataStream &in, quint32 form) {
        qint32 kindNumber = 0;
        qint32 value = 0;
        qint32 simulated = -1;
        in >> kindNumber >> ms >> bytes >> text >> note >> value >> error >> key >>
            source.device >> simulated;
        if (form >= 2)
            in >> fetched;
        kind = static_cast<Kind>(kindNumber);
        number = value;
        source.simulated = simulated < 0 ? std::nullopt : std::optional<bool>(simulated != 0);
    }
};

struct ToRecord {
    Record operator()(const ChunkRow &row) const {
        Record r;
        r.kind = Record::Kind::Chunk;
        r.ms = row.ms;
        r.bytes = row.bytes;
        return r;
    }
    Record operator()(const FrameRow &row) const {
        Record r;
        r.kind = Record::Kind::Frame;
        r.ms = row.ms;
        r.text = row.command;
        r.bytes = row.frame;
        r.note = row.answer;
        r.number = row.answerAfterMs;
        r.key = row.key;
        return r;
    }
    Record operator()(const AnswerRow &row) const {
        Record r;
        r.kind = Record::Kind::Answer;
        r.text = row.answer;
        r.number = row.answerAfterMs;
        r.key = row.key;
        return r;
    }
    Record operator()(const PortEventRow &row) const {
        Record r;
        r.kind = Record::Kind::Port;
        r.ms = row.ms;
        r.text = row.event;
        r.number = row.comNumber;
        r.note = row.device;
        r.error = row.errorNumber;
        return r;
    }
    Record operator()(const StartRow &row) const {
        Record r;
        r.kind = Record::Kind::Start;
        r.ms = row.ms;
        r.number = row.startNumber;
        r.text = row.clockTime;
        r.note = row.idealTime;
        r.source = row.source;
        r.fetched = row.fetched;
        return r;
    }
    Record operator()(const DifferenceRow &row) const {
        Record r;
        r.kind = Record::Kind::Difference;
        r.text = row.difference;
        return r;
    }
    Record operator()(const KeptMergedRow &row) const {
        Record r;
        r.kind = Record::Kind::Kept;
        r.ms = row.ms;
        r.text = row.name;
        return r;
    }
};

// Nothing for a kind that a kept file never holds.
std::optional<JournalRow> RowOf(const Record &r) {
    switch (r.kind) {
    case Record::Kind::Chunk:
        return ChunkRow{r.ms, r.bytes};
    case Record::Kind::Frame:
        return FrameRow{r.key, r.ms, r.text, r.bytes, r.note, r.number};
    case Record::Kind::Answer:
        return AnswerRow{r.key, r.text, r.number};
    case Record::Kind::Port:
        return PortEventRow{r.ms, r.text, r.number, r.note, r.error};
    case Record::Kind::Start:
        return StartRow{r.ms, r.number, r.text, r.note, r.source, r.fetched, true};
    case Record::Kind::Difference:
        return DifferenceRow{r.text};
    case Record::Kind::Kept:
        break;
    }
    return std::nullopt;
}

} // namespace

namespace JournalKeptFile {

QString NewName(const QString &journalPath) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = QStringLiteral("%1.kept-%2-%3")
                             .arg(journalPath, stamp)
                             .arg(QCoreApplication::applicationPid());
    QString file = base;
    for (int n = 2; QFileInfo::exists(file); ++n)
        file = QStringLiteral("%1-%2").arg(base).arg(n);
    return file;
}

// Written beside it under a temporary name and renamed when whole: a crash leaves no kept file
// half written.
bool Write(const QString &file, const QString &journalPath, const LastStart &lastStart,
           const std::vector<JournalRow> &rows, QString &error) {
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly)) {
        QDataStream stream(&out);
        stream.setVersion(QDataStream::Qt_6_0);
        stream << KeptMark << KeptForm << journalPath << lastStart.named
               << static_cast<qint32>(lastStart.named ? lastStart.startNumber : 0)
               << (lastStart.named ? lastStart.clockTime : QString())
               << (lastStart.named ? lastStart.receivedMs : qint64(0))
               << static_cast<quint64>(rows.size());
        for (const JournalRow &row : rows)
            std::visit(ToRecord(), row).keep(stream);
        stream << KeptMark;
        if (stream.status() != QDataStream::Ok)
            out.cancelWriting();
    }
    if (out.commit())
        return true;
    error = out.errorString();
    return false;
}

ReadResult Read(const QString &file, Contents &contents, QString &error) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString();
        return ReadResult::CannotOpen;
    }
    QDataStream stream(&in);
    stream.setVersion(QDataStream::Qt_6_0);
    quint32 mark = 0;
    quint32 form = 0;
    stream >> mark >> form;
    if (mark != KeptMark || form < 1 || form > KeptForm)
        return ReadResult::NotKept;
    QString keptFor;
    qint32 lastNumber = 0;
    quint64 count = 0;
    LastStart &last = contents.lastStart;
    stream >> keptFor >> last.named >> lastNumber >> last.clockTime >> last.receivedMs >> count;
    last.startNumber = lastNumber;
    // Never more than the file could hold.
    for (quint64 n = 0;
         n < count && stream.status() == QDataStream::Ok && n < static_cast<quint64>(in.size());
         ++n) {
        Record record;
        record.take(stream, form);
        const std::optional<JournalRow> row = RowOf(record);
        if (!row)
            return ReadResult::NotKept;
        contents.rows.push_back(*row);
    }
    stream >> mark;
    if (stream.status() != QDataStream::Ok || mark != KeptMark || contents.rows.size() != count)
        return ReadResult::NotKept;
    return ReadResult::Ok;
}

QStringList Beside(const QString &journalPath) {
    const QFileInfo journal(journalPath);
    const QRegularExpression keptName(QStringLiteral("^%1\\.kept-\\d{8}-\\d{6}-\\d+(-\\d+)?$")
                                          .arg(QRegularExpression::escape(journal.fileName())));
    const QDir dir = journal.absoluteDir();
    const QStringList names =
        dir.entryList({journal.fileName() + QStringLiteral(".kept-*")}, QDir::Files, QDir::Name);
    QStringList files;
    for (const QString &name : names) {
        if (keptName.match(name).hasMatch())
            files.append(dir.filePath(name));
    }
    return files;
}

} // namespace JournalKeptFile
