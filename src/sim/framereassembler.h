#pragma once

#include <QByteArray>
#include <QList>

// Cuts the byte stream the controller writes into frames, whatever pieces the line delivers
// them in. A frame is STX, the command text, one checksum byte and ETX; nothing is escaped, so
// the checksum may itself be STX or ETX. A frame therefore ends at the first ETX whose
// preceding byte is the checksum of the text before it, or, failing that, at the first ETX that
// cannot be a checksum byte itself. Bytes outside frames are handed back as garbage.
class FrameReassembler {
public:
    enum class Kind {
        Frame,       // STX, text, checksum, ETX with a matching checksum
        BadChecksum, // STX ... ETX whose checksum does not match
        Overlong,    // STX and the bytes after it up to the longest frame, without its ETX
        Garbage,     // bytes outside any frame
    };
    struct Piece {
        Kind kind;
        QByteArray bytes; // everything that belongs to the piece, as received
        QByteArray text;  // the command text (frames and bad checksums only)
    };

    // Longest command text the controller writes; a frame is never longer than this plus 3.
    static constexpr int MaxTextLength = 6;
    static constexpr int MaxFrameLength = MaxTextLength + 3;

    // Takes one chunk and returns every piece it completes, in line order. Bytes of a frame that
    // is still open stay inside until a later chunk completes it.
    QList<Piece> feed(const QByteArray &chunk);
    // Bytes held for a frame that has not ended yet.
    const QByteArray &pending() const { return m_buffer; }

private:
    QByteArray m_buffer;
};
