#include "restpolicy.h"

#include "timingbudget.h"

#include <algorithm>

namespace {

// The longest the line may gather, unread, before `bytes` could have arrived: the first may
// come at once, each further one a byte time later.
int RestMsFor(int bytes) {
    return static_cast<int>((bytes - 1) * LineByteTimeNs / 1'000'000);
}

// The most bytes the line can bring in `ms`, with a little to spare for timing.
qsizetype LineRateBytes(qint64 ms) {
    return RestPolicy::SmallChunkBytes + ms * 1'000'000 / LineByteTimeNs;
}

} // namespace

int RestPolicy::restAfter(const Reading &reading, bool answerAwaited,
                          int bytesBeforeAStartCanEnd) {
    if (reading.gathered) {
        // No more than the line could bring while it rested, or the line does not trickle.
        if (reading.bytes > LineRateBytes(reading.sinceLastReadMs))
            m_smallChunks = 0;
    } else if (reading.bytes > SmallChunkBytes) {
        m_smallChunks = 0; // a bunch
    } else {
        ++m_smallChunks;
    }
    // After an answer the line is read on at once, as it is while one is awaited.
    if (reading.answer || answerAwaited || m_smallChunks < TrickleProofChunks)
        return 0;
    const int restMs = std::min(RestMsFor(bytesBeforeAStartCanEnd), TimingBudget::LineRestMaxMs);
    if (restMs < TimingBudget::ShortestRestMs)
        return 0;
    return restMs;
}

void RestPolicy::lineCut() {
    m_smallChunks = 0;
}
