#pragma once

#include "clocklink.h"
#include "clocksession.h"

// The link beneath a session, for a benchmark or test that must measure or drive it directly.
class ClockSessionProbe {
public:
    static ClockLink &link(ClockSession &session) { return *session.m_link; }
};
