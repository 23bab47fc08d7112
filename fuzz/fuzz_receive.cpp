// The receive monitor's rules for one chunk, and the receive box's text, on any bytes the clock
// (or a faulty line) may send, cut into any chunks.
//
// Input: the lines per box paragraph (1 to 8), the chunk lengths, the box flushes (one bit per
// chunk: the box takes the pending text after that chunk), then the received bytes.

#include "boxtext.h"
#include "fuzzinput.h"
#include "receivefilter.h"

#include <QString>

namespace {

// The monitor's steps in the order they are described, each on the whole chunk: the first ACK
// goes, every CAN goes, every 0xFF goes, the first NAK goes, every CR gains an LF. A NUL is
// dropped (the working buffer could not hold it). Each remaining byte is one Latin-1 character.
FilteredChunk ReferenceFilter(QByteArray chunk) {
    FilteredChunk result;
    const qsizetype ack = chunk.indexOf(ACK);
    if (ack >= 0) {
        result.ack = true;
        chunk.remove(ack, 1);
    }
    chunk.replace(QByteArray(1, CAN), QByteArray());
    chunk.replace(QByteArray(1, '\xff'), QByteArray());
    const qsizetype nak = chunk.indexOf(NAK);
    if (nak >= 0) {
        result.nak = true;
        chunk.remove(nak, 1);
    }
    chunk.replace(QByteArray(1, '\0'), QByteArray());
    chunk.replace("\r", "\r\n");
    result.text = QString::fromLatin1(chunk);
    return result;
}

// The box's text as the operator reads it back: CR LF, a lone CR or a lone LF is one line end.
QString ReadBack(const QString &text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            continue; // the LF that follows makes the line end
        out.append(text.at(i) == u'\r' ? QChar(u'\n') : text.at(i));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzInput input(data, size);
    const int linesPerParagraph = 1 + input.pick(8);
    const QByteArray cuts = input.cuts();
    const std::uint8_t flushes = input.byte();
    const QList<QByteArray> chunks = CutInto(input.rest(), cuts);

    QString received; // everything the monitor passed on, in one piece
    QString pending;  // passed on, not yet in the box
    QString box;
    BoxTextState state;
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        const FilteredChunk got = FilterReceivedChunk(chunks.at(i));
        const FilteredChunk expected = ReferenceFilter(chunks.at(i));
        FUZZ_CHECK(got.text == expected.text);
        FUZZ_CHECK(got.ack == expected.ack);
        FUZZ_CHECK(got.nak == expected.nak);

        received += got.text;
        pending += got.text;
        if ((flushes >> (i % 8)) & 1 || i + 1 == chunks.size()) {
            box += WithSoftLineBreaks(pending, state, linesPerParagraph);
            pending.clear();
        }
    }

    // The box reads back as the received text whatever the chunks and flushes, with a paragraph
    // break at every linesPerParagraph-th line end counted over the whole stream, and a forced
    // one within a line after every LongestBoxLine characters (which starts the count again).
    const QString expected = ReadBack(received);
    QString reference;
    int lineEnds = 0;
    int inLine = 0;
    for (const QChar c : expected) {
        if (c == u'\n') {
            inLine = 0;
            reference.append(++lineEnds % linesPerParagraph == 0 ? QChar::ParagraphSeparator
                                                                 : QChar::LineSeparator);
            continue;
        }
        if (inLine == LongestBoxLine) {
            reference.append(QChar::ParagraphSeparator);
            inLine = 0;
            lineEnds = 0;
        }
        reference.append(c);
        ++inLine;
    }
    FUZZ_CHECK(box == reference);
    FUZZ_CHECK(state.linesInParagraph == lineEnds % linesPerParagraph);
    FUZZ_CHECK(state.charactersInLine == inLine);
    return 0;
}
