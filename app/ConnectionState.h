#pragma once

#include "core/DateTime.h"
#include "data/Table.h"

// The state of the current connection that the engine's flows share: the
// tracking writes the record and its times, the clock update moves them when
// it sets the clock, the access policy and the scheduled hang-up read them.
// Owned by the engine and handed by reference to each flow that uses it.
struct TConnectionState {
    // Start of the current connection (copied into Inicio) and its latest end.
    TDateTime ConnectionStart = 0;
    TDateTime ConnectionEnd = 0;
    // The clock reading taken right after the access record was first written.
    TDateTime ConnectReference = 0;
    // The connection's access record, from its first posting until the
    // connection ends; 0 between connections.
    TBookmark ConnectionRecord = 0;
    // Detector polls since the record was last refreshed.
    int PollCount = 0;
    // The clock update runs once more after a tampering was caught; cleared
    // when a connection begins.
    bool RepeatAfterTamper = false;
    // The clock as the clock update found it, and the reading the tampering
    // check measures from.
    TDateTime ClockBeforeUpdate = 0;
    TDateTime TamperReference = 0;
    // The scheduled hang-up: when, and whether the computer is switched off after it.
    TDateTime ScheduledHangUpTime = 0;
    bool ShutDownAfterHangUp = false;
};
