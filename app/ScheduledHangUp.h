#pragma once

#include "app/ConnectionState.h"
#include "app/ScheduleControl.h"

#include <QString>

class QTimer;
class THangUp;
class TNetDetect;

namespace platform {
class IClock;
class IPower;
class ISystemInfo;
} // namespace platform

// The scheduled hang-up: while a line is up the user picks a moment (in the
// schedule window) at which every dial-up line is hung up and, if asked, the
// computer switched off. TimerDesconexao watches the clock for the moment;
// the schedule itself is the pair ScheduledHangUpTime / ShutDownAfterHangUp
// of the engine's TConnectionState.
//
// A connection that ends and starts again before the moment is still hung up
// at the moment; with no connection then, the schedule ends silently.
class TScheduledHangUp final : public IScheduleControl {
public:
    TScheduledHangUp(platform::IClock& clock, platform::IPower& power, platform::ISystemInfo& systemInfo,
                     TConnectionState& state, TNetDetect& NetDetect1, THangUp& hangUp, QTimer& TimerDesconexao);
    TScheduledHangUp(const TScheduledHangUp&) = delete;
    TScheduledHangUp& operator=(const TScheduledHangUp&) = delete;

    // The tick of TimerDesconexao.
    void TimerDesconexaoTimer();

    // Switches the computer off, or tells the user which step stopped it.
    void ShutDownComputer();
    // The running system in one line: "<platform> Version <major>.<minor>",
    // a line break, " (Build <build>: <release>)".
    QString WindowsVersionText();

    // ---- IScheduleControl ----
    TDateTime ScheduledHangUpTime() const override { return m_state.ScheduledHangUpTime; }
    bool ShutDownAfterHangUp() const override { return m_state.ShutDownAfterHangUp; }
    bool HangUpPending() const override;
    bool ScheduleHangUp(TDateTime moment, bool shutDownAfterwards) override;
    void CancelScheduledHangUp() override;

private:
    platform::IClock& m_clock;
    platform::IPower& m_power;
    platform::ISystemInfo& m_systemInfo;
    TConnectionState& m_state;
    TNetDetect& NetDetect1;
    THangUp& m_hangUp;
    QTimer& TimerDesconexao;
};
