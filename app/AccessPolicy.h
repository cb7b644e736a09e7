#pragma once

#include "app/ConnectionState.h"

#include <QString>

#include <functional>

class QTimer;
class TDM;
class TField;
class THangUp;
class TModemControl;
class TPhoneTax;

namespace platform {
class IClock;
class IOtherWindows;
class IRegistry;
class ISystemInfo;
} // namespace platform

// Access policy and guards: who may go online and when, and the timers that
// enforce it while the program runs.
//
// - ApplyAccessPolicy blocks or frees the modem from the settings (the
//   allowed users, the multi-pulse hours) and tells the user why; it runs at
//   start-up and when the security options are saved.
// - Two guards cut a connection that should not exist (an account not on
//   the allowed list, a connection begun in multi-pulse hours): they hang
//   every line up, say so and block the modem, ticking again until the block
//   holds. The connection tracking arms them when a connection comes up.
// - The clock-tampering check notices a clock set back before the last clock
//   update and has the clock set again.
// - The date/time window watch keeps the system's date and time settings
//   window from taking input.
// - The security tick re-applies the MS-DOS prompt policy and the start-with-
//   the-desktop option every second, writing only what differs from what is
//   stored.
//
// The engine wires its timers' ticks to the handlers below; they run on the
// main thread.
class TAccessPolicy final {
public:
    // The engine's timers this flow stops (the guards stop themselves, the
    // tampering check too).
    struct TTimers {
        QTimer& TimerConexaoPirata;
        QTimer& TimerHorarioBloqueado;
        QTimer& TimerDetectaMudancaHora;
    };

    // Steps of other units the flow takes; an empty one is skipped.
    struct TActions {
        // A clock update now, run from the tampering check's tick (the
        // Daytime client's UpdateNow).
        std::function<void()> UpdateNow;
        // The start-with-the-desktop option, re-applied by the security tick;
        // throws Exception when it cannot be written.
        std::function<void(bool on)> SetRunAtStartup;
    };

    TAccessPolicy(TDM& dm, platform::IClock& clock, platform::ISystemInfo& systemInfo, platform::IRegistry& registry,
                  platform::IOtherWindows& otherWindows, TConnectionState& state, TPhoneTax& PhoneTax1,
                  TModemControl& ModemControl1, THangUp& hangUp, const TTimers& timers, TActions actions);
    TAccessPolicy(const TAccessPolicy&) = delete;
    TAccessPolicy& operator=(const TAccessPolicy&) = delete;

    // Blocks the modem for an account that may not go online, frees it
    // otherwise, and blocks it again in multi-pulse hours when the settings
    // say so; each step's notice tells the outcome.
    void ApplyAccessPolicy();

    // Ticks of the engine's timers.
    void TimerConexaoPirataTimer();
    void TimerHorarioBloqueadoTimer();
    void TimerDetectaMudancaHoraTimer();
    void TimerJanelaDataHoraTimer() { WatchDateTimeWindow(); }
    void TimerSegurancaTimer();

    // One pass of the date/time window watch.
    void WatchDateTimeWindow();

    // The system restrictions, on this flow's registry and system.
    void SetDosPromptBlocked(bool blocked);
    void ApplyHideOption(bool hide);
    bool IsOldWindows() const;

    // The date/time settings window's title on this system.
    QString DateTimeWindowTitle() const;

private:
    // Hangs every line up, tells `notice` and blocks the modem; `guard` stops
    // once the block holds.
    void GuardTick(QTimer& guard, const QString& notice);
    // A switch of the settings as the program applies it.
    bool Flag(const TField* field) const;

    TDM& m_dm;
    platform::IClock& m_clock;
    platform::ISystemInfo& m_systemInfo;
    platform::IRegistry& m_registry;
    platform::IOtherWindows& m_otherWindows;
    TConnectionState& m_state;
    TPhoneTax& PhoneTax1;
    TModemControl& ModemControl1;
    THangUp& m_hangUp;
    TTimers m_timers;
    TActions m_actions;

    // Failures that repeat every tick are told once per spell: the first
    // failure is shown, the next ones are not until a pass succeeds again.
    bool m_registryFailing = false;
    bool m_watchFailing = false;
    bool m_hangUpFailing = false;
};
