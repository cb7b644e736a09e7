#pragma once

#include "core/DateTime.h"
#include "data/Table.h"
#include "platform/SerialPorts.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class IScheduleControl;
class TRegistryOptions;
class QObject;
class TDM;

// What the windows may ask of the engine: the counterpart of IEngineWindows
// (engine → windows). The engine implements it; windows and their tests use
// only this, never the engine's members.
class IEngineServices {
public:
    virtual ~IEngineServices() = default;

    // The program's data module and the time of day by the platform's clock.
    virtual TDM& DM() const = 0;
    virtual TDateTime Now() const = 0;

    // A connection is up, as the connection detector sees it (a simulated
    // connection does not count).
    virtual bool Connected() const = 0;
    // The access record of the current connection; 0 between connections.
    virtual TBookmark ConnectionRecord() const = 0;

    // The help page, and opening it in the browser, at a section when
    // `anchor` names one.
    virtual QString HelpFile() const = 0;
    virtual void ShowHelp(const QString& anchor = QString()) = 0;

    // The shutdown command: asks, checks the security password when the
    // settings want it, and ends the program.
    virtual void Desativar1Click() = 0;

    // Editing controls are switched off while a connection is up. A window
    // registers the switch of its controls (dropped when the window goes) and
    // reads the current state when it opens.
    virtual void RegisterEditingControls(QObject* window, std::function<void(bool)> setEnabled) = 0;
    virtual bool EditingControlsEnabled() const = 0;

    // The scheduled hang-up, for the window that makes and drops schedules.
    virtual IScheduleControl& ScheduleControl() = 0;
    // The tariff update, as its window asks for it: why one cannot start now
    // (one is running, no update server is configured) or empty when it can;
    // starting one (it runs in the background); and the log of the latest
    // (empty before the first).
    virtual QString TariffUpdateRefusal() const = 0;
    virtual void StartTariffUpdate() = 0;
    virtual QStringList TariffUpdateLog() const = 0;
    // ---- The security options ----
    // Puts the security settings just saved into effect: the date/time
    // window watch, the MS-DOS prompt policy, the tray icon, the hide option,
    // the modem's port and the access policy, whose notices tell the outcome.
    virtual void ApplySecuritySettings() = 0;
    // The system counts as old Windows (the first option's caption says what
    // the hide option does there).
    virtual bool IsOldWindows() const = 0;
    // The six port names and the device each stands for on this machine.
    virtual std::vector<platform::SerialPortInfo> ModemPorts() const = 0;
    // ---- The general options ----
    // The options kept in the registry (start with the session, the browser
    // button, the splash) and their effects on the desktop.
    virtual TRegistryOptions& RegistryOptions() = 0;
};
