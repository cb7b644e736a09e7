#pragma once

#include "app/EngineServices.h"
#include "platform/Platform.h"

#include <QPointer>
#include <QStringList>
#include <QtGlobal>

// The engine as a window sees it, set up by the test: the data module and
// clock it is given, a connection up or not, the connection's record, and a
// log of the commands the window gave.
class FakeEngineServices final : public IEngineServices {
public:
    FakeEngineServices(TDM& dm, platform::IClock& clock)
        : m_dm(dm)
        , m_clock(clock)
    {
    }

    bool connected = false;
    TBookmark connectionRecord = 0;
    QString helpFile = QStringLiteral("/usr/share/doc/pulsim/Pulsim.html");
    bool editingEnabled = true;
    // The scheduled hang-up the window drives (the test's own, not owned).
    IScheduleControl* scheduleControl = nullptr;
    QStringList calls;

    TDM& DM() const override { return m_dm; }
    TDateTime Now() const override { return m_clock.Now(); }
    bool Connected() const override { return connected; }
    TBookmark ConnectionRecord() const override { return connectionRecord; }
    QString HelpFile() const override { return helpFile; }
    void ShowHelp(const QString& anchor) override { calls << QStringLiteral("ShowHelp ") + anchor; }
    void Desativar1Click() override { calls << QStringLiteral("Desativar1Click"); }
    void RegisterEditingControls(QObject* window, std::function<void(bool)> setEnabled) override
    {
        calls << QStringLiteral("RegisterEditingControls");
        editingSwitches.push_back({window, std::move(setEnabled)});
    }
    bool EditingControlsEnabled() const override { return editingEnabled; }
    IScheduleControl& ScheduleControl() override
    {
        if (!scheduleControl)
            qFatal("the test gave the windows no scheduled hang-up");
        return *scheduleControl;
    }

    // The tariff update: refused with `tariffUpdateRefusal` when it is set;
    // the log is `tariffUpdateLog`.
    QString tariffUpdateRefusal;
    QStringList tariffUpdateLog;
    QString TariffUpdateRefusal() const override { return tariffUpdateRefusal; }
    void StartTariffUpdate() override { calls << QStringLiteral("StartTariffUpdate"); }
    QStringList TariffUpdateLog() const override { return tariffUpdateLog; }
    // ---- The security options ----
    bool oldWindows = false;
    std::vector<platform::SerialPortInfo> modemPorts;
    void ApplySecuritySettings() override { calls << QStringLiteral("ApplySecuritySettings"); }
    bool IsOldWindows() const override { return oldWindows; }
    std::vector<platform::SerialPortInfo> ModemPorts() const override { return modemPorts; }

    // ---- The general options: the test's own registry options ----
    TRegistryOptions* registryOptions = nullptr;
    TRegistryOptions& RegistryOptions() override
    {
        if (!registryOptions)
            qFatal("the test gave the windows no registry options");
        return *registryOptions;
    }

    // ---- The editing controls' switches the windows registered ----
    struct TEditingSwitch {
        QPointer<QObject> window;
        std::function<void(bool)> setEnabled;
    };
    std::vector<TEditingSwitch> editingSwitches;
    // What the engine does when a connection begins (false) or ends (true):
    // every window still open switches its controls.
    void SetEditingControlsEnabled(bool enabled)
    {
        editingEnabled = enabled;
        for (const TEditingSwitch& entry : editingSwitches)
            if (entry.window)
                entry.setEnabled(enabled);
    }

private:
    TDM& m_dm;
    platform::IClock& m_clock;
};
