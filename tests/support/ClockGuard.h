#pragma once

#include "tests/support/ShiftedClock.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace e2e {

// Running a program that may try to set the system clock, as root, without
// letting it: the clock interposer (pulsim_clockshim) preloaded records every
// request and reports success, and the program starts without CAP_SYS_TIME,
// so a request that slips past the interposer fails in the kernel.

// The interposer library built with the tests.
QString ClockShimLibrary();

// Why a guarded run is impossible here (no setpriv), or empty.
QString MissingForClockGuard();

// The prefix that starts a command without CAP_SYS_TIME. Root regains at
// every exec what its bounding and inheritable sets hold, so the capability
// leaves both: neither the command nor anything it starts can have it.
QStringList WithoutClockCapability();

// The prefix that runs a command with `libraries` preloaded, in that order,
// and the environment `assignments` ("NAME=value") added.
QStringList Preloaded(const QStringList& libraries, const QStringList& assignments = {});

// The whole guard: WithoutClockCapability(), then the interposer preloaded
// first (it must answer clock_settime before anything else preloaded could)
// and, when given, the shifted clock after it. Requests go to `clockLog`.
QStringList GuardedClock(const QString& clockLog, const std::optional<ShiftedClock>& shifted = std::nullopt);

// The prefix that runs a command on a shifted clock only.
QStringList OnShiftedClock(const ShiftedClock& shifted);

// One request the interposer recorded.
struct ClockRequest {
    bool negative = false;  // a step back (adjustments only)
    qint64 seconds = 0;     // magnitude: whole seconds
    qint64 nanoseconds = 0; // and the nanoseconds after them
    int clockId = 0;
    QString call;  // clock_settime, settimeofday, adjtimex, ntp_adjtime, clock_adjtime
    QString value; // as written: "SECONDS.NANOSECONDS"
};

// The requests recorded in `clockLog`, in order (none when it does not exist).
QList<ClockRequest> ReadClockLog(const QString& clockLog);

} // namespace e2e
