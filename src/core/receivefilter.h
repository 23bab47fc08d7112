#pragma once

#include <QByteArray>
#include <QString>

// Bytes the clock sends that mean something to the receive monitor.
inline constexpr char ACK = 0x06;
inline constexpr char NAK = 0x15;
inline constexpr char CAN = 0x18;

// One chunk of received bytes after the monitor's rules: the text for the receive box and
// whether an answer byte was found in it.
struct FilteredChunk {
    QString text;
    bool ack = false; // the first ACK was removed
    bool nak = false; // the first NAK was removed; it wins over an ACK of the same chunk
};

// The first ACK and the first NAK of a chunk are answers and are removed (a second one is
// text); every CAN and 0xFF is removed; every CR gains an LF after it. A NUL is dropped and the
// rest of the chunk kept. Every other byte is one Latin-1 character. Nothing is carried over
// from one chunk to the next.
FilteredChunk FilterReceivedChunk(const QByteArray &chunk);
