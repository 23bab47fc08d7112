/*
 * Tests cover three pieces. ReadPrinterLine sorts one printer line into IdealTime, Start,
 * Difference or Other. StartLineReader takes chunks and reports each start, with an ideal time
 * from the line just before it, and the DIFF line just after it. StartLineHorizon takes the same
 * bytes and says how many more must arrive, at the least, before a start line can end. Feed and
 * Describe run a fresh reader over a chunk list and turn its findings into comparable text. The
 * precision samples supply real printer output, cut at every position to show that the findings
 * never depend on chunk boundaries.
 */
#include "precisionsample.h"
#include "startline.h"

#include <QTest>

// Start lines found in received chunks: every printer line form, any cut into chunks, the
// lines around a start attached to it, and nothing from a line the port loss cut off.
class TestStartLine : public QObject {
    Q_OBJECT

private slots:
    void printerLines_data();
    void printerLines();
    void reader_data();
    void reader();
    void everySampleAtEveryCut_data();
    void everySampleAtEveryCut();
    void horizon_data();
    void horizon();
    void horizonNeverPassesAStart_data();
    void horizonNeverPassesAStart();
};

namespace {

// What the reader found, one text per finding: "START 27 11:01:01.32 ideal 11:00:30.00" and
// "DIFF +1.3".
QStringList Describe(const QList<StartLineReader::Found> &found) {
    // A start without an attached ideal time shows no " ideal" part, so the expected lists also
    // show whether one was attached.
    QStringList texts;
    for (const StartLineReader::Found &f : found) {
        if (f.kind == StartLineReader::Found::Kind::Difference) {
            texts << QStringLiteral("DIFF ") + f.difference;
            continue;
        }
        QString text =
            QStringLiteral("START %1 %2").arg(f.start.startNumber).arg(f.start.clockTime);
        if (!f.start.idealTime.isEmpty())
            text += QStringLiteral(" ideal ") + f.start.idealTime;
        texts << text;
    }
    return texts;
}

// A null chunk stands for the port going away between chunks.
QStringList Feed(const QList<QByteArray> &chunks) {
    // Each call builds a new reader, so state carries over between the chunks of one list only.
    StartLineReader reader;
    QList<StartLineReader::Found> found;
    for (const QByteArray &chunk : chunks) {
        // Only a null QByteArray marks a port loss; an empty but non-null chunk would be fed
        // normally.
        if (chunk.isNull())
            reader.lineLost();
        else
            found += reader.feed(chunk);
    }
    return Describe(found);
}

} // namespace

void TestStartLine::printerLines_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("value");
    using K = PrinterLine::Kind;
    // Fields may be separated by any run of blanks, and blanks around the line are allowed. For a
    // DIFF line, the value drops the blank between the sign and the digits, so "+ 1" becomes "+1".
    // Other lines give number 0 and an empty value.
    QTest::newRow("ideal_tenths") << QByteArray("IDEAL TIME  11:00:30.0") << int(K::IdealTime) << 0
                                  << "11:00:30.0";
    QTest::newRow("ideal_thousandths")
        << QByteArray("IDEAL TIME  11:00:30.000") << int(K::IdealTime) << 0 << "11:00:30.000";
    QTest::newRow("start_hundredths")
        << QByteArray("START  27   11:01:01.32") << int(K::Start) << 27 << "11:01:01.32";
    QTest::newRow("start_padded_number")
        << QByteArray("START   5   09:00:00.1") << int(K::Start) << 5 << "09:00:00.1";
    QTest::newRow("start_leading_blanks")
        << QByteArray("  START 127 23:59:59.999 ") << int(K::Start) << 127 << "23:59:59.999";
    QTest::newRow("diff_whole") << QByteArray("DIFF             + 1") << int(K::Difference) << 0
                                << "+1";
    QTest::newRow("diff_negative")
        << QByteArray("DIFF             - 0.25") << int(K::Difference) << 0 << "-0.25";
    // A start needs the uppercase word, a number and a full h:mm:ss time, and nothing after it; a
    // DIFF needs a sign.
    QTest::newRow("start_without_time") << QByteArray("START  27") << int(K::Other) << 0 << "";
    QTest::newRow("start_time_cut") << QByteArray("START  27   11:01") << int(K::Other) << 0 << "";
    QTest::newRow("start_lowercase")
        << QByteArray("start  27   11:01:01.32") << int(K::Other) << 0 << "";
    QTest::newRow("start_trailing_text")
        << QByteArray("START  27   11:01:01.32 X") << int(K::Other) << 0 << "";
    QTest::newRow("diff_without_sign") << QByteArray("DIFF   1.3") << int(K::Other) << 0 << "";
    QTest::newRow("noise") << QByteArray("CLOCK READY") << int(K::Other) << 0 << "";
}

void TestStartLine::printerLines() {
    QFETCH(QByteArray, line);
    QFETCH(int, kind);
    QFETCH(int, number);
    QFETCH(QString, value);
    const PrinterLine read = ReadPrinterLine(line);
    QCOMPARE(int(read.kind), kind);
    QCOMPARE(read.startNumber, number);
    QCOMPARE(read.value, value);
}

void TestStartLine::reader_data() {
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QStringList>("found");
    const QByteArray lost; // null: the port went away here

    // Either CR or LF ends a line, and a start is reported only once its line end has arrived.
    QTest::newRow("start_alone_cr")
        << QList<QByteArray>{"START  1   10:00:00.1\r"} << QStringList{"START 1 10:00:00.1"};
    QTest::newRow("start_alone_lf")
        << QList<QByteArray>{"START  1   10:00:00.1\n"} << QStringList{"START 1 10:00:00.1"};
    QTest::newRow("start_not_ended_yet")
        << QList<QByteArray>{"START  1   10:00:00.1"} << QStringList{};
    QTest::newRow("list_of_starts_cr")
        << QList<QByteArray>{"START  1   10:00:00.1\rSTART  2   10:01:00.2\r"}
        << QStringList{"START 1 10:00:00.1", "START 2 10:01:00.2"};
    // The ideal time is attached to the start, and the DIFF after it comes as a finding of its
    // own.
    QTest::newRow("ideal_start_diff_crlf")
        << QList<QByteArray>{"\r\nIDEAL TIME  11:00:30.00\r\n\r\nSTART  27   11:01:01.32\r\n\r\n"
                             "DIFF             + 1.32\r\n"}
        << QStringList{"START 27 11:01:01.32 ideal 11:00:30.00", "DIFF +1.32"};
    // The bytes 0x06, 0x18 and 0xff inside a line do not spoil it: the line reads as "START  3
    // 10:00:00.1".
    QTest::newRow("answer_bytes_inside_lines") << QList<QByteArray>{"\x06START  3 \x18  10:00:\xff"
                                                                    "00.1\r"}
                                               << QStringList{"START 3 10:00:00.1"};
    // Any other line in between breaks the link, both from ideal time to start and from start to
    // DIFF.
    QTest::newRow("noise_between_ideal_and_start")
        << QList<QByteArray>{"IDEAL TIME  11:00:30.0\rPAPER LOW\rSTART  4   11:01:01.3\r"}
        << QStringList{"START 4 11:01:01.3"};
    QTest::newRow("noise_between_start_and_diff")
        << QList<QByteArray>{"START  4   11:01:01.3\rPAPER LOW\rDIFF   + 1.3\r"}
        << QStringList{"START 4 11:01:01.3"};
    // A DIFF is reported only as the first DIFF line right after a start.
    QTest::newRow("diff_without_start")
        << QList<QByteArray>{"DIFF             + 1.3\r"} << QStringList{};
    QTest::newRow("second_diff_not_attached")
        << QList<QByteArray>{"START  4   11:01:01.3\rDIFF   + 1.3\rDIFF   + 2.0\r"}
        << QStringList{"START 4 11:01:01.3", "DIFF +1.3"};
    // After a loss, the rest of the cut line is not joined to its beginning, so "1:01.3" alone is
    // no start.
    QTest::newRow("start_cut_by_port_loss")
        << QList<QByteArray>{"START  5   11:0", lost, "1:01.3\r"} << QStringList{};
    // The next line end closes the spoiled fragment, and the whole start after it is still found.
    QTest::newRow("start_cut_then_whole_start")
        << QList<QByteArray>{"START  5   11:0", lost, "\rSTART  6   11:02:00.0\r"}
        << QStringList{"START 6 11:02:00.0"};
    QTest::newRow("ideal_before_port_loss_not_attached")
        << QList<QByteArray>{"IDEAL TIME  11:00:30.0\r", lost, "START  7   11:01:01.3\r"}
        << QStringList{"START 7 11:01:01.3"};
    // The overlong line is dropped as a whole, the start text at its end included.
    QTest::newRow("overlong_line_is_noise")
        << QList<QByteArray>{QByteArray(300, 'S') + "START  8   11:01:01.3\r"} << QStringList{};
    // Blanks around the fields do not matter, in any amount up to the line's bound.
    QTest::newRow("seventy_leading_blanks")
        << QList<QByteArray>{QByteArray(70, ' ') + "START  8   11:01:01.3\r"}
        << QStringList{"START 8 11:01:01.3"};
    // A control byte is never just dropped: it would join the digits around it.
    QTest::newRow("nul_inside_number")
        << QList<QByteArray>{QByteArray("START 1") + '\0' + "2 10:00:00\r"} << QStringList{};
    // The ESC sequence spoils only its own line; the next line is read normally.
    QTest::newRow("escape_inside_line")
        << QList<QByteArray>{"START  9 \x1b[2J  10:00:00.1\r", "START  10   10:00:10.1\r"}
        << QStringList{"START 10 10:00:10.1"};
    // Times are range-checked: 99:99:99.999 and 24:00:00.0 are refused, and 23:59:59.999 is the
    // last time accepted.
    QTest::newRow("no_such_time") << QList<QByteArray>{"START  11   99:99:99.999\r"}
                                  << QStringList{};
    QTest::newRow("hour_24") << QList<QByteArray>{"START  12   24:00:00.0\r"} << QStringList{};
    QTest::newRow("last_time_of_day")
        << QList<QByteArray>{"START  13   23:59:59.999\r"} << QStringList{"START 13 23:59:59.999"};
    // A refused ideal time is not attached, but the start after it is still reported.
    QTest::newRow("ideal_time_out_of_range_not_attached")
        << QList<QByteArray>{"IDEAL TIME  11:60:30.0\rSTART  14   11:01:01.3\r"}
        << QStringList{"START 14 11:01:01.3"};
}

void TestStartLine::reader() {
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, found);
    QCOMPARE(Feed(chunks), found);
}

void TestStartLine::everySampleAtEveryCut_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("found");
    // IsPrecisionCode skips code 3, so each sample code adds three rows.
    for (int code = 0; code <= 6; ++code) {
        if (!IsPrecisionCode(code))
            continue;
        // The sample has no line end after its last line; the clock's next line brings one.
        const QByteArray crlf = PrecisionSampleText(code).toLatin1() + "\r\n";
        // Every CRLF is replaced by a lone CR, so both line-end styles are covered.
        QByteArray cr = crlf;
        cr.replace("\r\n", "\r");
        // The sample starts with CRLF, so the split gives an empty entry, IDEAL, empty, START,
        // empty and DIFF at indexes 0 to 5.
        const QStringList lines = PrecisionSampleText(code).split(QStringLiteral("\r\n"));
        const PrinterLine ideal = ReadPrinterLine(lines.at(1).toLatin1());
        const PrinterLine start = ReadPrinterLine(lines.at(3).toLatin1());
        const PrinterLine diff = ReadPrinterLine(lines.at(5).toLatin1());
        QVERIFY(ideal.kind == PrinterLine::Kind::IdealTime);
        QVERIFY(diff.kind == PrinterLine::Kind::Difference);
        // The expected findings come from ReadPrinterLine itself, so they fit each code's
        // decimals. For code 1 they are "START 27 11:01:01.32 ideal 11:00:30.00" and "DIFF +1.32".
        const QStringList found{
            QStringLiteral("START 27 %1 ideal %2").arg(start.value, ideal.value),
            QStringLiteral("DIFF ") + diff.value};
        QTest::addRow("code%d_crlf", code) << crlf << found;
        QTest::addRow("code%d_cr", code) << cr << found;
        // Whole noise lines before and after the sample must not change the findings.
        QTest::addRow("code%d_noise_around", code)
            << QByteArray("READY\r") + crlf + "PAPER LOW\r" << found;
    }
}

// Cut once at every position and, separately, one byte per chunk.
void TestStartLine::everySampleAtEveryCut() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, found);
    // Every split into two chunks is tried, including the splits that leave one part empty.
    for (qsizetype cut = 0; cut <= text.size(); ++cut)
        QCOMPARE(Feed({text.left(cut), text.mid(cut)}), found);
    QList<QByteArray> bytes;
    for (const char c : text)
        bytes.append(QByteArray(1, c));
    QCOMPARE(Feed(bytes), found);
}

void TestStartLine::horizon_data() {
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<int>("bytes");
    const auto row = [](const char *name, QList<QByteArray> chunks, int bytes) {
        QTest::newRow(name) << chunks << bytes;
    };
    // "START 1 1:00:00" and its line end is the shortest start line there is.
    row("nothing_yet", {}, 16);
    // Leading blanks are allowed, so they leave a start just as far away.
    row("blanks", {"   "}, 16);
    row("word_begun", {"STA"}, 13);
    row("word", {"START"}, 11);
    row("word_blank", {"START "}, 10);
    // After the number, a start still needs a blank, "1:00:00" and a line end: 9 bytes.
    row("number", {"START  27"}, 9);
    row("number_blanks", {"START  27   "}, 8);
    row("hour_digit", {"START  27   1"}, 7);
    // A second hour digit leaves ":00:00" and the line end still to come, so the count stays at 7.
    row("hour", {"START  27   11"}, 7);
    row("hour_colon", {"START  27   11:"}, 6);
    row("minute_digit", {"START  27   11:0"}, 5);
    row("minutes", {"START  27   11:01"}, 4);
    row("minutes_colon", {"START  27   11:01:"}, 3);
    row("second_digit", {"START  27   11:01:0"}, 2);
    row("whole_start", {"START  27   11:01:01"}, 1);
    // After the decimal point, at least one digit must come before the line end, so the count
    // rises from 1 to 2.
    row("decimal_point", {"START  27   11:01:01."}, 2);
    row("decimals", {"START  27   11:01:01.32"}, 1);
    row("trailing_blank", {"START  27   11:01:01.32 "}, 1);
    row("answer_bytes_skipped",
        {"ST\x06"
         "A",
         "RT\x15  27"},
        9);
    // Once the line can no longer be a start, its end (1) and then a whole shortest start (16) are
    // needed: 17.
    row("control_byte_spoils", {QByteArray("START", 5) + '\0' + "  27"}, 17);
    row("other_line", {"PACED The quick"}, 17);
    row("ideal_time_line", {"IDEAL TIME  11:00:30.00"}, 17);
    // Three hour digits, a seven-digit number or a fourth decimal each spoil the line in the same
    // way.
    row("three_hour_digits", {"START  27   111"}, 17);
    row("seven_digit_number", {"START  1234567"}, 17);
    row("fourth_decimal", {"START  27   11:01:01.3210"}, 17);
    row("word_glued", {"STARTX"}, 17);
    row("after_line_end", {"PACED\r"}, 16);
    row("after_start_line", {"START  27   11:01:01.32\r\n"}, 16);
    row("overlong", {"START  27   " + QByteArray(300, ' ')}, 17);
    // After a port loss, the horizon is back to a fresh line's 16, not 17.
    row("line_lost", {"PACED", QByteArray()}, 16);
}

void TestStartLine::horizon() {
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(int, bytes);
    StartLineHorizon horizon;
    for (const QByteArray &chunk : chunks) {
        if (chunk.isNull())
            horizon.lineLost();
        else
            horizon.feed(chunk);
    }
    QCOMPARE(horizon.bytesBeforeAStartCanEnd(), bytes);
}

void TestStartLine::horizonNeverPassesAStart_data() {
    // This reuses every sample row, so its found column is declared but left unread here.
    everySampleAtEveryCut_data();
    // Two shortest start lines, back to back, are where the horizon must be met exactly.
    QTest::newRow("shortest_start_lines")
        << QByteArray("START 1 1:00:00\rSTART 2 1:00:00\r") << QStringList();
}

// After any byte, no start line is complete sooner than the horizon says: a reader that takes
// that many bytes in one gulp never finds a start later than it could have.
void TestStartLine::horizonNeverPassesAStart() {
    QFETCH(QByteArray, text);
    StartLineReader reader;
    QList<qsizetype> startEnds;
    // First pass: the index of each byte whose feed yields a Start, that is, the byte ending the
    // line, is recorded in ascending order.
    for (qsizetype i = 0; i < text.size(); ++i) {
        for (const StartLineReader::Found &f : reader.feed(text.mid(i, 1))) {
            if (f.kind == StartLineReader::Found::Kind::Start)
                startEnds.append(i);
        }
    }
    // Without a start, the checks below would pass for nothing.
    QVERIFY(!startEnds.isEmpty());
    StartLineHorizon horizon;
    bool tight = false;
    // Before byte fed arrives, the horizon must not exceed end - fed + 1 for the nearest start
    // still to end. In the shortest row, the first start ends at index 15, and at fed 0 this gives
    // 15 - 0 + 1 = 16, the horizon exactly.
    for (qsizetype fed = 0; fed <= text.size(); ++fed) {
        const int bytes = horizon.bytesBeforeAStartCanEnd();
        for (const qsizetype end : std::as_const(startEnds)) {
            if (end >= fed) {
                QVERIFY2(end - fed + 1 >= bytes,
                         qPrintable(QStringLiteral("after %1 bytes: %2").arg(fed).arg(bytes)));
                tight = tight || end - fed + 1 == bytes;
                // Only the nearest start matters; later ones are farther away and would allow
                // more.
                break;
            }
        }
        // The byte is fed after the check, so the check at fed sees the state after exactly fed
        // bytes.
        if (fed < text.size())
            horizon.feed(text.mid(fed, 1));
    }
    // Not merely safe: the last bytes of every start line are watched one by one.
    QVERIFY(tight);
}

QTEST_APPLESS_MAIN(TestStartLine)
#include "tst_startline.moc"
