#pragma once

#include "commandframe.h"

#include <algorithm>

// What the clock sends is shown and stored within 50 ms of reaching the port. Every wait on the
// way is set here, next to the arithmetic that ties it to that promise.
namespace TimingBudget {

inline constexpr int ShownAndStoredMs = 50;

// The link lets a trickle gather in the port, unread, for as long as the line rate could not
// complete a start line: at most the 17 bytes from a line's beginning (16 line byte times),
// and short enough that text read at a rest's end is shown and stored at the third reading
// after the one before it, with time to spare for the drawing or the commit and a timer late.
inline constexpr int LongestStartGatherBytes = 17;
inline constexpr int StartGatherMs =
    static_cast<int>((LongestStartGatherBytes - 1) * LineByteTimeNs / 1'000'000);
inline constexpr int ReadingsPerBatch = 3;
inline constexpr int BatchSpareMs = 5;
inline constexpr int LineRestMaxMs =
    std::min(StartGatherMs, (ShownAndStoredMs - BatchSpareMs) / ReadingsPerBatch);
// Shorter rests save too little to be worth a timer.
inline constexpr int ShortestRestMs = 4;

// The receive box takes text for at most this long after it was read before drawing it, and
// draws at once what comes this long after the first waiting text: the link reads a trickle
// every LineRestMaxMs, so the box is drawn at every third reading. What reached the port just
// after the reading before the first has then waited three rests.
inline constexpr int BoxFlushMs = ShownAndStoredMs - LineRestMaxMs - 4;
inline constexpr int BoxClosingMs = (ReadingsPerBatch - 1) * LineRestMaxMs - 2;

// The journal's batch of traffic, the same way: a batch takes three readings and its commit
// needs no wake-up of its own. A start record is committed at once.
inline constexpr int JournalBatchMs = BoxFlushMs;
inline constexpr int JournalBatchClosingMs = BoxClosingMs;

// Traffic that holds no start is committed without waiting for the disk, and synced with the
// next start or at most this long after.
inline constexpr int TrafficSyncMs = 1000;

// What is left for drawing or committing once a trickle has waited its longest in the port and
// in a batch.
inline constexpr int DrawOrCommitMs = ShownAndStoredMs - LineRestMaxMs - JournalBatchMs;

static_assert(StartGatherMs == 16 && LineRestMaxMs == 15);
static_assert(LineRestMaxMs + BoxFlushMs + 4 <= ShownAndStoredMs, "text shows within 50 ms");
static_assert(ReadingsPerBatch * LineRestMaxMs + BatchSpareMs <= ShownAndStoredMs,
              "the third reading shows and stores in time");
static_assert(DrawOrCommitMs >= 4, "a commit has a few milliseconds of its own");
static_assert(BoxClosingMs > LineRestMaxMs && JournalBatchClosingMs > LineRestMaxMs,
              "the second reading of a trickle does not close a batch");
static_assert(BoxClosingMs <= 2 * LineRestMaxMs && JournalBatchClosingMs <= 2 * LineRestMaxMs,
              "the third reading closes it");
static_assert(2 * LineRestMaxMs < BoxFlushMs, "the timer is only for a line that fell quiet");

} // namespace TimingBudget
