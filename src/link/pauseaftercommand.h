#pragma once

// Rounds of (sleep 1 ms, serve pending events) between the commands of the send-all sequence.
inline constexpr int CommandPauseRounds = 50;

// Counted in rounds, not measured against a clock: at least 50 ms, and longer when the sleep
// granularity or the events served take longer. Answers are shown while it runs.
void PauseAfterCommand();
