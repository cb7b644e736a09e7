#pragma once

// The engine and its flows
// ------------------------
// The engine owns what lives for the whole run: the components (connection
// detector, cost calculator, ...), the nine timers, the tray icon and its
// menu. It runs start-up and shutdown and answers the tray and the wake-up of
// a second start. Everything else it does lives in flows, one unit each under
// app/, named by role (ConnectionTracking, ...), holding the handlers of
// their behaviour under their established names.
//
// Adding a flow:
//  - Its constructor takes, by reference, only what it uses: the data module,
//    the platform interfaces, the components it drives, the shared
//    TConnectionState, and each engine timer it arms or stops as a QTimer&.
//    A flow never connects to anything itself.
//  - The engine creates it after its components and timers, and wires it:
//    component events are assigned to the flow's handlers, and the timeout of
//    each timer whose tick the flow handles is connected to that handler
//    through Guarded(), so an error is shown and the timer goes on.
//  - The flow is tested alone on the fake platform, its test wiring the
//    events and timers the way the engine does.

#include "app/ConnectionState.h"
#include "app/EngineServices.h"
#include "app/EngineWindows.h"
#include "platform/Platform.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QMenu;
class QWidget;
class TAccessPolicy;
class TClockUpdate;
class TConnectionTracking;
class TDialUp;
class TDM;
class TDownloader;
class THKProgressBar;
class THangUp;
class TInternetOptimizer;
class TModemControl;
class TNetDetect;
class TPhoneTax;
class TRegistryOptions;
class TScheduledHangUp;
class TTariffUpdate;
class TTimeUpdate;
class TTrayIcon;
class TUpdateServer;

// The engine: a hidden object that lives for the whole run. Its components,
// timers and menu items carry their established names as object names, which
// is how tests find them.
class TEngine final : public QObject, public IEngineServices {
    Q_OBJECT

public:
    // Runs between creating the components and FormCreate: the place to hook
    // the engine up (its windows, the splash, the tray icon that carries
    // notices) so that FormCreate's own notices already go where they belong.
    using TPrepare = std::function<void(TEngine&)>;

    // Creates the components, timers and flows and runs FormCreate; the
    // splash's three seconds start when that is done.
    TEngine(TDM& dm, const platform::Platform& platform, const QString& programFolder, QObject* parent = nullptr,
            const TPrepare& prepare = {});
    ~TEngine() override;

    // The windows it opens (installed by the window layer; none until then).
    void SetWindows(IEngineWindows* windows);
    // The splash window, hidden and destroyed by TimerSplashTimer.
    void SetSplash(QWidget* splash) { Splash = splash; }
    // The tray icon, which also carries the notices' balloons.
    TTrayIcon& Tray() const { return *TrayIcon; }

    // A message from a second start of the program (its wake-up).
    void ApplicationEvents1Message(int message);

    // ---- IEngineServices ----
    TDM& DM() const override { return m_dm; }
    TDateTime Now() const override;
    bool Connected() const override;
    TBookmark ConnectionRecord() const override { return m_state.ConnectionRecord; }
    QString HelpFile() const override { return m_helpFile; }
    void ShowHelp(const QString& anchor = QString()) override;
    void Desativar1Click() override;
    void RegisterEditingControls(QObject* window, std::function<void(bool)> setEnabled) override;
    bool EditingControlsEnabled() const override;
    IScheduleControl& ScheduleControl() override;
    QString TariffUpdateRefusal() const override;
    void StartTariffUpdate() override;
    QStringList TariffUpdateLog() const override;
    void ApplySecuritySettings() override;
    bool IsOldWindows() const override;
    std::vector<platform::SerialPortInfo> ModemPorts() const override;
    TRegistryOptions& RegistryOptions() override { return *m_registryOptions; }

Q_SIGNALS:
    // The shutdown command was confirmed; the event loop ends next.
    void TerminateRequested();

protected:
    bool event(QEvent* event) override;

private:
    void SetupTrayMenu();
    void WireComponents();
    // The Daytime client, its background runner and the clock update flow.
    void SetupClockUpdate();
    void SetupTariffUpdate();
    // The commands whose window this version cannot show stay disabled.
    void UpdateWindowGates();

    // ---- Handlers ----
    void FormCreate();
    void TimerSplashTimer();
    void TrayIconDblClick();
    void PopTrayIconPopup();
    void AbriroPulsimClick();
    void Programardesconexo1Click();
    void AtualizaoAutomticadeTarifas1Click();
    void Ajuda1Click();
    void Simularconexo1Click();
    void GerarArquivodeTarifas1Click();
    // Alt+F4 is swallowed (true); every other key passes.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Ends the application: windows and components go, tables are written.
    void Terminate();
    // The date/time window watch runs exactly while BloquearDataHora is set.
    void FollowDateTimeWatchSetting();
    // The modem blocker takes the port PortaModem names; a port held under
    // another name is given back first.
    void UseModemPortSetting();

    TDM& m_dm;
    platform::Platform m_platform;
    QString m_programFolder;
    QString m_helpFile;
    TInstalledWindows m_windows;
    TConnectionState m_state;
    QPointer<QWidget> Splash;

    // ---- Components ----
    TTrayIcon* const TrayIcon;
    QMenu* const PopTrayIcon;
    QAction* const AbriroPulsim;
    QAction* const Programardesconexo1;
    QAction* const AtualizaoAutomticadeTarifas1;
    QAction* const Ajuda1;
    QAction* const Simularconexo1;
    QAction* const GerarArquivodeTarifas1;
    QAction* const Desativar1;
    // Gates of the two commands whose windows may not exist in this version.
    QActionGroup* const m_scheduleGate;
    QActionGroup* const m_tariffUpdateGate;
    TNetDetect* const NetDetect1;
    TPhoneTax* const PhoneTax1;
    // ---- Hanging up: the dial-up access and the scheduled hang-up ----
    TDialUp* const DialUp1;
    // ---- The modem blocker ----
    TModemControl* const ModemControl1;

    // The tariff update's runner and downloader, and the packet size tuner
    // (carried, never applied). The first two go before the flows at the end.
    THKProgressBar* HKPBTarifa;
    TDownloader* Downloader1;
    TInternetOptimizer* const InternetOptimizer1;

    QTimer TimerSplash;
    QTimer TimerSeguranca;
    QTimer TimerJanelaDataHora;
    QTimer TimerConexaoPirata;
    QTimer TimerHorarioBloqueado;
    QTimer TimerDetectaMudancaHora;
    QTimer TimerDataHora;
    QTimer TimerTarifa;
    QTimer TimerDesconexao;

    // ---- Flows ----
    std::unique_ptr<TConnectionTracking> m_tracking;
    // Every forced disconnection hangs the lines up through this one routine.
    std::unique_ptr<THangUp> m_hangUp;
    std::unique_ptr<TScheduledHangUp> m_scheduledHangUp;

    // ---- Clock update ----
    // The runner goes first when the engine ends (its job uses the rest).
    TTimeUpdate* TimeUpdate1 = nullptr;
    THKProgressBar* HKPBDataHora = nullptr;
    std::unique_ptr<TUpdateServer> m_updateServer;
    std::unique_ptr<TClockUpdate> m_clockUpdate;

    std::unique_ptr<TTariffUpdate> m_tariffUpdate;
    // The general options kept in the registry, and the access policy with
    // its guards.
    std::unique_ptr<TRegistryOptions> m_registryOptions;
    std::unique_ptr<TAccessPolicy> m_policy;
};
