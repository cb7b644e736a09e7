#pragma once

#include "app/ConnectionState.h"

#include <QPointer>

#include <functional>
#include <vector>

class ISummaryWindow;
class QAction;
class QObject;
class QTimer;
class TDM;
class TPhoneTax;
class TTrayIcon;

namespace platform {
class IClock;
class ISystemInfo;
} // namespace platform

// Connection tracking: turns each connection the detector reports into one
// access record of cdsAcessos and keeps its end, duration, pulses, cost and
// savings current while the connection lasts. On the way it animates the tray
// icon, freezes the windows' editing controls and the access views, and arms
// the timers of the flows that act during a connection (clock and tariff
// updates, the security guards).
//
// The engine wires the detector's and the calculator's events to the handlers
// below; they run on the main thread.
class TConnectionTracking final {
public:
    // The engine's timers this flow arms or stops; their ticks belong to other flows.
    struct TTimers {
        QTimer& TimerDataHora;
        QTimer& TimerTarifa;
        QTimer& TimerDetectaMudancaHora;
        QTimer& TimerConexaoPirata;
        QTimer& TimerHorarioBloqueado;
    };

    TConnectionTracking(TDM& dm, platform::IClock& clock, platform::ISystemInfo& systemInfo, TConnectionState& state,
                        TPhoneTax& PhoneTax1, TTrayIcon& TrayIcon, ISummaryWindow& summary,
                        QAction& Programardesconexo1, const TTimers& timers);
    TConnectionTracking(const TConnectionTracking&) = delete;
    TConnectionTracking& operator=(const TConnectionTracking&) = delete;

    // OnConnect, OnConnection and OnDisconnect of the connection detector.
    void NetDetect1Connect(QObject* Sender);
    void NetDetect1Connection(QObject* Sender);
    void NetDetect1Disconnect(QObject* Sender);
    // OnNeedData and AfterCalculate of the cost calculator.
    void PhoneTax1NeedData(QObject* Sender);
    void PhoneTax1AfterCalculate(QObject* Sender);

    // Enables or disables the editing controls of the open windows (they are
    // off while a connection is up). Windows register a switch for their
    // controls; a switch whose window is gone is dropped.
    void SetEditingControlsEnabled(bool enabled);
    void RegisterEditingControls(QObject* window, std::function<void(bool)> setEnabled);
    bool EditingControlsEnabled() const { return m_editingEnabled; }

private:
    void GotoConnectionRecord();
    // The record's end and duration as of now.
    void WriteConnectionEnd();
    void FreezeAccessViews(bool frozen);
    void StartConnectionRecord();
    void ArmTimers();

    TDM& m_dm;
    platform::IClock& m_clock;
    platform::ISystemInfo& m_systemInfo;
    TConnectionState& m_state;
    TPhoneTax& PhoneTax1;
    TTrayIcon& TrayIcon;
    ISummaryWindow& m_summary;
    QAction& Programardesconexo1;
    TTimers m_timers;

    struct ControlSwitch {
        QPointer<QObject> window;
        std::function<void(bool)> setEnabled;
    };
    std::vector<ControlSwitch> m_controlSwitches;
    bool m_editingEnabled = true;
    bool m_viewsFrozen = false;
};
