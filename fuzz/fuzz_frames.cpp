// The simulated clock's frame reassembly, on any bytes in any chunks.
//
// Input: a catalogue command and its values, the chunk lengths, where the noise before the
// command ends, then the bytes: the stream of the first property, the noise of the second.

#include "catalogue.h"
#include "commandrules.h"
#include "framereassembler.h"
#include "fuzzinput.h"

#include <QList>

namespace {

using Kind = FrameReassembler::Kind;
using Pieces = QList<FrameReassembler::Piece>;

struct Fed {
    Pieces pieces;
    QByteArray pending;
};

// The pieces of a stream fed chunk by chunk; neighbouring stretches of noise make one piece, as
// they would had they come in one chunk.
Fed Feed(const QList<QByteArray> &chunks) {
    FrameReassembler reassembler;
    Fed fed;
    for (const QByteArray &chunk : chunks) {
        for (const FrameReassembler::Piece &piece : reassembler.feed(chunk)) {
            if (piece.kind == Kind::Garbage && !fed.pieces.isEmpty() &&
                fed.pieces.last().kind == Kind::Garbage)
                fed.pieces.last().bytes += piece.bytes;
            else
                fed.pieces.append(piece);
        }
    }
    fed.pending = reassembler.pending();
    return fed;
}

bool SamePieces(const Pieces &a, const Pieces &b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].bytes != b[i].bytes || a[i].text != b[i].text)
            return false;
    }
    return true;
}

// Every byte is in exactly one piece, or still pending, in line order.
void CheckAccounted(const Fed &fed, const QByteArray &stream) {
    QByteArray joined;
    for (const FrameReassembler::Piece &piece : fed.pieces) {
        FUZZ_CHECK(!piece.bytes.isEmpty());
        if (piece.kind == Kind::Frame)
            FUZZ_CHECK(piece.bytes == BuildCommandFrame(QString::fromLatin1(piece.text)));
        joined += piece.bytes;
    }
    FUZZ_CHECK(joined + fed.pending == stream);
    FUZZ_CHECK(fed.pending.size() < FrameReassembler::MaxFrameLength);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzInput input(data, size);
    const QString command = CatalogueCommand(input.pick(CatalogueSize), input);
    const QByteArray cuts = input.cuts();
    const int noiseBefore = input.byte();
    const QByteArray bytes = input.rest();

    // Any stream: the same pieces (so the same answers, which follow from the pieces alone),
    // whole or in chunks.
    const Fed whole = Feed({bytes});
    const Fed chunked = Feed(CutInto(bytes, cuts));
    CheckAccounted(whole, bytes);
    FUZZ_CHECK(SamePieces(whole.pieces, chunked.pieces));
    FUZZ_CHECK(whole.pending == chunked.pending);

    // A catalogue frame with noise before it (no STX there: that would open a frame) and
    // anything after it comes back as itself, and the clock takes its text.
    const QByteArray text = command.toLatin1();
    FUZZ_CHECK(JudgeCommandText(text) == CommandVerdict::Accepted);
    const QByteArray frame = BuildCommandFrame(command);
    QByteArray before = bytes.left(noiseBefore);
    before.replace(QByteArray(1, STX), QByteArray());
    const QByteArray stream = before + frame + bytes.mid(noiseBefore);
    const Fed fed = Feed(CutInto(stream, cuts));
    CheckAccounted(fed, stream);
    const qsizetype first = before.isEmpty() ? 0 : 1;
    FUZZ_CHECK(fed.pieces.size() > first);
    if (first == 1)
        FUZZ_CHECK(fed.pieces[0].kind == Kind::Garbage && fed.pieces[0].bytes == before);
    FUZZ_CHECK(fed.pieces[first].kind == Kind::Frame);
    FUZZ_CHECK(fed.pieces[first].bytes == frame);
    FUZZ_CHECK(fed.pieces[first].text == text);
    return 0;
}
