#include "framereassembler.h"

#include "commandframe.h"

namespace {

// True when the byte just before the ETX at `etx` is the checksum of the text between STX
// (index 0) and that byte.
bool ChecksumMatches(const QByteArray &buffer, qsizetype etx) {
    if (etx < 2)
        return false;
    const QByteArray text = buffer.mid(1, etx - 2);
    return CommandChecksum(text) == static_cast<unsigned char>(buffer.at(etx - 1));
}

} // namespace

QList<FrameReassembler::Piece> FrameReassembler::feed(const QByteArray &chunk) {
    QList<Piece> pieces;
    m_buffer.append(chunk);

    while (!m_buffer.isEmpty()) {
        if (m_buffer.at(0) != STX) {
            // Everything up to the next STX is noise; it is reported as one piece.
            qsizetype next = m_buffer.indexOf(STX);
            if (next < 0)
                next = m_buffer.size();
            pieces.append({Kind::Garbage, m_buffer.left(next), {}});
            m_buffer.remove(0, next);
            continue;
        }

        bool ended = false;
        for (qsizetype i = 1; i < m_buffer.size() && i < MaxFrameLength; ++i) {
            if (m_buffer.at(i) != ETX)
                continue;
            // An ETX at index i ends the frame [0, i] when the byte before it is the checksum.
            if (ChecksumMatches(m_buffer, i)) {
                pieces.append({Kind::Frame, m_buffer.left(i + 1), m_buffer.mid(1, i - 2)});
                m_buffer.remove(0, i + 1);
                ended = true;
                break;
            }
            // This ETX may be a checksum byte itself (the text before it sums to 3 modulo 256);
            // then the real ETX is still to come.
            const bool mayBeChecksum = CommandChecksum(m_buffer.mid(1, i - 1)) == ETX;
            if (mayBeChecksum && i + 1 < MaxFrameLength)
                continue;
            const qsizetype textLength = i >= 2 ? i - 2 : 0;
            pieces.append({Kind::BadChecksum, m_buffer.left(i + 1), m_buffer.mid(1, textLength)});
            m_buffer.remove(0, i + 1);
            ended = true;
            break;
        }
        if (ended)
            continue;
        if (m_buffer.size() < MaxFrameLength)
            break; // the frame may still end in a later chunk

        // No frame is this long: give up on this STX and look for the next one inside. The
        // piece ends at that STX or at the longest frame, whichever comes first, so that it
        // does not depend on how much of the line has arrived; what follows is noise.
        qsizetype next = m_buffer.left(MaxFrameLength).indexOf(STX, 1);
        if (next < 0)
            next = MaxFrameLength;
        pieces.append({Kind::Overlong, m_buffer.left(next), {}});
        m_buffer.remove(0, next);
    }
    return pieces;
}
