#pragma once

#include <QtGlobal>

// When the link reads what the port holds: each chunk the moment it comes, or after letting
// the line gather for a while. Rests are for text trickling in one byte at a time with no
// answer awaited; they last as long as the line rate could not complete a start line, so a
// start line is still read the moment its last byte can arrive. Bytes that come in bunches
// (lines written whole, a USB adapter handing on what it gathered, a flood) and answers are
// read at once. Decides only: no port, no timer.
class RestPolicy {
public:
    struct Reading {
        qsizetype bytes = 0;
        // Since the chunk before it; 0 for the first.
        qint64 sinceLastReadMs = 0;
        // The first reading as a rest ended: what the line gathered meanwhile.
        bool gathered = false;
        // It held an ACK or NAK.
        bool answer = false;
    };

    // After a chunk was read: how long the line may now gather before the next reading, in
    // milliseconds; 0 reads the next chunk as soon as it comes. `answerAwaited`: a written
    // command waits for its answer. `bytesBeforeAStartCanEnd`: the fewest bytes that could
    // complete a start line from here (StartLineHorizon).
    int restAfter(const Reading &reading, bool answerAwaited, int bytesBeforeAStartCanEnd);
    // A new opening, a closing or a loss: the line must show again that it trickles.
    void lineCut();

    // A line earns rests with this many chunks in a row of at most SmallChunkBytes, each read
    // the moment it came.
    static constexpr int TrickleProofChunks = 8;
    static constexpr qsizetype SmallChunkBytes = 2;

private:
    int m_smallChunks = 0;
};
