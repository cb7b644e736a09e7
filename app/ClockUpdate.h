#pragma once

#include "app/ConnectionState.h"

#include <atomic>
#include <functional>

class QObject;
class QTimer;
class TDM;
class THKProgressBar;
class TNetDetect;
class TPhoneTax;
class TTimeUpdate;
class TUpdateServer;

namespace platform {
class IClock;
class IIcmp;
} // namespace platform

// Clock update: a while after each connection comes up, sets the computer's
// clock from the Daytime servers and moves the connection's record onto the
// new clock, so the connection keeps the length it had measured; then arms
// the tampering check.
//
// TimerDataHora's tick starts the job on HKPBDataHora's worker thread. The
// job does the network waits there (the update server's echo, the Daytime
// servers) and hands every step that reads the settings, edits the record,
// arms a timer or shows a notice to the main thread with the runner's
// Synchronize, in the order the update defines. The handlers of TimeUpdate1's
// events serve both runs of UpdateNow on the worker: the connection's update
// and the repeat after a tampering (RepeatAfterTamper set), which goes to the
// worker too so that silent time servers never hold the windows still for
// the attempts' waits. Called on the main thread, the steps run in place.
class TClockUpdate final {
public:
    // The engine's timers this flow arms or restarts.
    struct TTimers {
        QTimer& TimerDataHora;
        QTimer& TimerDetectaMudancaHora;
    };

    TClockUpdate(TDM& dm, platform::IClock& clock, platform::IIcmp& icmp, TConnectionState& state,
                 TNetDetect& NetDetect1, TPhoneTax& PhoneTax1, TTimeUpdate& TimeUpdate1, THKProgressBar& HKPBDataHora,
                 TUpdateServer& updateServer, const TTimers& timers);
    TClockUpdate(const TClockUpdate&) = delete;
    TClockUpdate& operator=(const TClockUpdate&) = delete;

    // Tick of TimerDataHora: starts the job and returns at once.
    void TimerDataHoraTimer();
    // The tampering check's repeat: asks the time servers again on the
    // worker and returns at once. An update already running serves as the
    // repeat.
    void RepeatUpdate();
    // The job of HKPBDataHora, on its worker thread.
    void HKPBDataHoraProcessItem();
    // BeforeUpdate, OnUpdateTime and OnUpdateFail of TimeUpdate1, on the
    // thread that called UpdateNow.
    void TimeUpdate1BeforeUpdate(QObject* Sender);
    void TimeUpdate1UpdateTime(QObject* Sender);
    void TimeUpdate1UpdateFail(QObject* Sender);

    // Whole hours from Coordinated Universal Time to the user's local time:
    // Brasília is three hours behind it, two during daylight-saving time, and
    // FusoHorario is the user's region's difference from Brasília.
    static int HourDifFor(int FusoHorario, bool HorarioVerao);

private:
    // Runs `step` on the main thread (in place when already there) and waits
    // for it. An error of the step is shown as any handler's is, and answers
    // false; while the program ends, EAbort ends the job.
    bool OnMainThread(const std::function<void()>& step);
    void MoveRecordOntoNewClock();
    // Lets the calculator take the moved record's start and end.
    void HandSpanToCalculator();

    TDM& m_dm;
    platform::IClock& m_clock;
    platform::IIcmp& m_icmp;
    TConnectionState& m_state;
    TNetDetect& NetDetect1;
    TPhoneTax& PhoneTax1;
    TTimeUpdate& TimeUpdate1;
    THKProgressBar& HKPBDataHora;
    TUpdateServer& m_updateServer;
    TTimers m_timers;
    // The next job is a tampering repeat: the servers only, no probe.
    std::atomic<bool> m_repeatOnly{false};
};
