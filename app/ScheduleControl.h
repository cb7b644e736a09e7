#pragma once

#include "core/DateTime.h"

// The scheduled hang-up as its window sees it: what is scheduled, and making
// or dropping a schedule. The schedule lives in memory only.
class IScheduleControl {
public:
    virtual ~IScheduleControl() = default;

    // The moment of the hang-up, 0 when there is none. A schedule that has
    // fired keeps its (now past) moment until a new one replaces it.
    virtual TDateTime ScheduledHangUpTime() const = 0;
    // Whether the computer is switched off right after the hang-up.
    virtual bool ShutDownAfterHangUp() const = 0;
    // The hang-up is still to come: the clock is being watched for it.
    virtual bool HangUpPending() const = 0;

    // Schedules the hang-up for `moment`, replacing any earlier schedule.
    // A moment that is not later than now is refused: false, nothing changes.
    virtual bool ScheduleHangUp(TDateTime moment, bool shutDownAfterwards) = 0;
    // Drops the schedule, pending or fired: no moment, no power-off.
    virtual void CancelScheduledHangUp() = 0;
};
