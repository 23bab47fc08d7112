#pragma once

#include "clocksession.h"

#include <QTest>

// Send-all goes on from the event loop: waits, serving events, until no sequence runs.
inline bool WaitSendAllEnded(const ClockSession &session, int timeoutMs = 3000) {
    return QTest::qWaitFor([&session] { return !session.isSendAllRunning(); }, timeoutMs);
}
