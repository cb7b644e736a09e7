/*
 * Builds the program's engine: the tray icon and its menu, the components that watch the
 * connection, tax calls, hang up lines, guard the modem port, fetch tariffs and set the clock, and
 * the timers that drive them. The constructor creates the components, hands them to the flows
 * (connection tracking, hang-up, scheduled hang-up, tariff update, access policy, clock update),
 * wires each component's callbacks and timers to its flow, then runs the start-up steps. Windows
 * arrive later through SetWindows, and the menu's window commands follow what the installed
 * windows can show. The destructor stops the threaded jobs before anything they reach goes, then
 * cuts every callback.
 */
#include "app/uEngine.h"

#include "app/AccessPolicy.h"
#include "app/Artwork.h"
#include "app/ClockUpdate.h"
#include "app/ConnectionTracking.h"
#include "app/HangUp.h"
#include "app/RegistryOptions.h"
#include "app/ScheduledHangUp.h"
#include "app/SingleInstance.h"
#include "app/TariffUpdate.h"
#include "app/TrayIcon.h"
#include "app/uUtil.h"
#include "components/DialUp.h"
#include "components/Downloader.h"
#include "components/HKProgressBr.h"
#include "components/InternetOptimizer.h"
#include "components/ModemControl.h"
#include "components/NetDetect.h"
#include "components/PhoneTax.h"
#include "components/TimeUpdate.h"
#include "components/UpdateServer.h"
#include "core/Currency.h"
#include "core/Errors.h"
#include "core/UserDialogs.h"
#include "data/ShippedCopy.h"
#include "data/TariffFile.h"
#include "data/uDM.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QUrl>
#include <QWidget>

#include <utility>

namespace {

// Parents the timer to `owner` and names it, so it can be found by name among the owner's
// children; `running` decides whether it starts ticking now or waits for a flow to start it.
void SetupTimer(QTimer& timer, QObject* owner, const char* name, int interval, bool running)
{
    timer.setParent(owner);
    timer.setObjectName(QString::fromLatin1(name));
    timer.setInterval(interval);
    if (running)
        timer.start();
}

QAction* NewAction(const char* name, const QString& caption, QObject* owner)
{
    // Owned by `owner` through Qt's parent, so the engine's destruction takes every action with
    // it.
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// A gate a command sits behind: while the gate is closed the command stays
// disabled, whatever its own rules enable; opened, the command follows them.
QActionGroup* NewGate(QAction* command, QObject* owner)
{
    // No exclusion, so grouping the command does not make it behave like a radio item; only the
    // group's enabled state matters.
    auto* gate = new QActionGroup(owner);
    gate->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    gate->addAction(command);
    // Qt enables a grouped action only when both the group and the action are enabled: a closed
    // gate wins over the action's own setEnabled(true).
    gate->setEnabled(false);
    return gate;
}

} // namespace

TEngine::TEngine(TDM& dm, const platform::Platform& platform, const QString& programFolder, QObject* parent,
                 const TPrepare& prepare)
    : QObject(parent)
    , m_dm(dm)
    , m_platform(platform)
    , m_programFolder(programFolder)
    , m_helpFile(QDir(programFolder).filePath(QStringLiteral("Ajuda/Pulsim.html")))
    , TrayIcon(new TTrayIcon(Artwork::TrayFrames(), this))
    , PopTrayIcon(new QMenu())
    , AbriroPulsim(NewAction("AbriroPulsim", QStringLiteral("&Abrir o Pulsim"), this))
    , Programardesconexo1(NewAction("Programardesconexo1", QStringLiteral("&Programar desconexão..."), this))
    , AtualizaoAutomticadeTarifas1(
          NewAction("AtualizaoAutomticadeTarifas1", QStringLiteral("Atualização de &Tarifas..."), this))
    , Ajuda1(NewAction("Ajuda1", QStringLiteral("Aj&uda..."), this))
    , Simularconexo1(NewAction("Simularconexo1", QStringLiteral("&Simular conexão"), this))
    , GerarArquivodeTarifas1(NewAction("GerarArquivodeTarifas1", QStringLiteral("Gerar Arquivo de Tarifas"), this))
    , Desativar1(NewAction("Desativar1", QStringLiteral("&Desativar..."), this))
    , m_scheduleGate(NewGate(Programardesconexo1, this))
    , m_tariffUpdateGate(NewGate(AtualizaoAutomticadeTarifas1, this))
    , NetDetect1(new TNetDetect(*platform.connectivity, this))
    , PhoneTax1(new TPhoneTax(*platform.clock, this))
    , DialUp1(new TDialUp(*platform.dialUp, this))
    , ModemControl1(new TModemControl(*platform.serialPorts, this))
    , HKPBTarifa(new THKProgressBar(this))
    , Downloader1(new TDownloader(this))
    , InternetOptimizer1(new TInternetOptimizer(*platform.registry, *platform.systemInfo, this))
{
    // The order below matters: the tray menu needs the actions, the flows need the components and
    // timers, and the wiring needs the flows.
    setObjectName(QStringLiteral("Engine"));
    SetupTrayMenu();

    NetDetect1->setObjectName(QStringLiteral("NetDetect1"));
    NetDetect1->SetInterval(1000);
    NetDetect1->SetDebugConnected(false);

    // The calculator's stored figures only matter to the first calculation
    // after start, which the connection handlers replace anyway.
    PhoneTax1->setObjectName(QStringLiteral("PhoneTax1"));
    // Placeholder figures for the calculator's first run only.
    PhoneTax1->SetInicioConexao(37671.9050925926);
    PhoneTax1->SetFimConexao(37671.9467215278);
    PhoneTax1->SetValorPulso(Currency::FromRaw(1053));
    PhoneTax1->SetMinPorPulso(4);

    // The program never dials: the dial-up access only lists and hangs up.
    DialUp1->setObjectName(QStringLiteral("DialUp1"));
    DialUp1->SetDialMode(TDialMode::dmAsync);
    DialUp1->SetLanguage(TRasLanguage::ralgPortuguese);

    // "COM2" until FormCreate hands it the port of the settings.
    ModemControl1->setObjectName(QStringLiteral("ModemControl1"));

    // Only TimerSeguranca and TimerJanelaDataHora tick from the start; the others are started by
    // the flows that own them, and TimerSplash by the end of this constructor.
    SetupTimer(TimerSplash, this, "TimerSplash", 3000, false);
    SetupTimer(TimerSeguranca, this, "TimerSeguranca", 1000, true);
    SetupTimer(TimerJanelaDataHora, this, "TimerJanelaDataHora", 500, true);
    SetupTimer(TimerConexaoPirata, this, "TimerConexaoPirata", 500, false);
    SetupTimer(TimerHorarioBloqueado, this, "TimerHorarioBloqueado", 1000, false);
    SetupTimer(TimerDetectaMudancaHora, this, "TimerDetectaMudancaHora", 1000, false);
    SetupTimer(TimerDataHora, this, "TimerDataHora", 3000, false);
    SetupTimer(TimerTarifa, this, "TimerTarifa", 1000, false);
    SetupTimer(TimerDesconexao, this, "TimerDesconexao", 1000, false);

    // Takes m_windows by reference while no window is installed yet; SetWindows fills it later.
    m_tracking = std::make_unique<TConnectionTracking>(
        m_dm, *platform.clock, *platform.systemInfo, m_state, *PhoneTax1, *TrayIcon, m_windows, *Programardesconexo1,
        TConnectionTracking::TTimers{TimerDataHora, TimerTarifa, TimerDetectaMudancaHora, TimerConexaoPirata,
                                     TimerHorarioBloqueado});
    m_hangUp = std::make_unique<THangUp>(*DialUp1);
    m_scheduledHangUp = std::make_unique<TScheduledHangUp>(*platform.clock, *platform.power, *platform.systemInfo,
                                                           m_state, *NetDetect1, *m_hangUp, TimerDesconexao);
    SetupTariffUpdate();
    // Created before the policy actions, whose lambda reaches it through `this` when the policy
    // runs them.
    m_registryOptions = std::make_unique<TRegistryOptions>(*platform.registry);
    TAccessPolicy::TActions policyActions;
    policyActions.SetRunAtStartup = [this](bool on) { m_registryOptions->SetRunAtStartup(on); };
    // The repeat after a tampering: m_clockUpdate exists by the first tick.
    policyActions.UpdateNow = [this] { m_clockUpdate->RepeatUpdate(); };
    // Built after the hang-up, since it hangs lines up through m_hangUp.
    m_policy = std::make_unique<TAccessPolicy>(
        m_dm, *platform.clock, *platform.systemInfo, *platform.registry, *platform.otherWindows, m_state, *PhoneTax1,
        *ModemControl1, *m_hangUp,
        TAccessPolicy::TTimers{TimerConexaoPirata, TimerHorarioBloqueado, TimerDetectaMudancaHora},
        std::move(policyActions));
    // Needs every flow above, because each callback captures a flow by reference.
    WireComponents();
    SetupClockUpdate();
    // Enabled only once the callbacks are in place, so no poll finds an empty handler.
    NetDetect1->SetEnabled(true);

    // The data module's last step at start, once the tables are open: the
    // hide option (the data layer cannot reach the system's restrictions).
    RunGuarded([this] { m_policy->ApplyHideOption(m_dm.Setting(m_dm.cdsConfigOcultarCAD).AsBoolean()); });
    // The restrictions the security tick keeps are in place from the start,
    // not a second later: whatever start-up writes is written by the time
    // the program runs.
    RunGuarded([this] { m_policy->TimerSegurancaTimer(); });

    // The caller's chance to install windows, the splash and the tray before FormCreate shows
    // notices and opens the access policy.
    if (prepare)
        prepare(*this);
    // A failure in FormCreate is caught by RunGuarded, so the engine is still built and
    // TimerSplash still starts.
    RunGuarded([this] { FormCreate(); });
    // Start-up is over: the splash stays three seconds from here.
    TimerSplash.start();
}

// Teardown runs in an order that keeps every worker thread away from objects already gone.
TEngine::~TEngine()
{
    // A clock update may be waiting on the network: it is cut short, and
    // its runner waits for it before anything the job uses goes.
    TimeUpdate1->Abort();
    // Deleting the runner makes it wait for its job, which the Abort above has already cut short.
    delete HKPBDataHora;
    HKPBDataHora = nullptr;
    // The tariff update's threads go first: from here on none of their steps
    // runs, and both components wait for their threads (a download is
    // cancelled), so nothing they could reach is taken apart under them.
    m_tariffUpdate->Close();
    // std::exchange leaves the members null, so nothing later in the destructor can reach the
    // deleted objects.
    delete std::exchange(HKPBTarifa, nullptr);
    delete std::exchange(Downloader1, nullptr);

    // No poll may reach the flows while the engine is taken apart.
    NetDetect1->SetEnabled(false);
    // Cleared after disabling, so a poll already under way cannot call into flows being destroyed
    // with the engine.
    NetDetect1->OnConnect = NetDetect1->OnConnection = NetDetect1->OnDisconnect = nullptr;
    PhoneTax1->OnNeedData = PhoneTax1->AfterCalculate = nullptr;
    DialUp1->OnActiveConnection = nullptr;
    // The menu has no parent widget: it goes with the engine.
    delete PopTrayIcon;
}

// Image indices refer to positions in Artwork::MenuImages; image 4 is not used by this menu.
void TEngine::SetupTrayMenu()
{
    // The tray menu: its images, items in order, the two hidden commands.
    const QVector<QIcon> images = Artwork::MenuImages();
    PopTrayIcon->setObjectName(QStringLiteral("PopTrayIcon"));
    AbriroPulsim->setIcon(images.at(2));
    Programardesconexo1->setIcon(images.at(0));
    // Disabled until connection tracking enables it; its gate adds the window condition on top.
    Programardesconexo1->setEnabled(false);
    AtualizaoAutomticadeTarifas1->setIcon(images.at(1));
    Ajuda1->setIcon(images.at(3));
    // Hidden items still trigger their handlers if they are made visible or triggered by code.
    Simularconexo1->setVisible(false);
    GerarArquivodeTarifas1->setVisible(false);
    Desativar1->setIcon(images.at(5));
    PopTrayIcon->addAction(AbriroPulsim);
    PopTrayIcon->addAction(Programardesconexo1);
    PopTrayIcon->addAction(AtualizaoAutomticadeTarifas1);
    PopTrayIcon->addSeparator();
    PopTrayIcon->addAction(Ajuda1);
    PopTrayIcon->addSeparator();
    PopTrayIcon->addAction(Simularconexo1);
    PopTrayIcon->addAction(GerarArquivodeTarifas1);
    PopTrayIcon->addAction(Desativar1);

    // Each handler goes through Guarded, so an exception in one command is reported instead of
    // escaping the event loop.
    connect(AbriroPulsim, &QAction::triggered, this, Guarded([this] { AbriroPulsimClick(); }));
    connect(Programardesconexo1, &QAction::triggered, this, Guarded([this] { Programardesconexo1Click(); }));
    connect(AtualizaoAutomticadeTarifas1, &QAction::triggered, this,
            Guarded([this] { AtualizaoAutomticadeTarifas1Click(); }));
    connect(Ajuda1, &QAction::triggered, this, Guarded([this] { Ajuda1Click(); }));
    connect(Simularconexo1, &QAction::triggered, this, Guarded([this] { Simularconexo1Click(); }));
    connect(GerarArquivodeTarifas1, &QAction::triggered, this, Guarded([this] { GerarArquivodeTarifas1Click(); }));
    connect(Desativar1, &QAction::triggered, this, Guarded([this] { Desativar1Click(); }));
    connect(PopTrayIcon, &QMenu::aboutToShow, this, Guarded([this] { PopTrayIconPopup(); }));

    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    TrayIcon->SetIconIndex(0);
    TrayIcon->SetPopupMenu(PopTrayIcon);
    // A plain callback rather than a signal: assigning it again replaces this handler.
    TrayIcon->OnDblClick = [this] { TrayIconDblClick(); };
}

// Every lambda captures a flow by reference; the flows are owned by the engine and outlive these
// callbacks, which the destructor clears.
void TEngine::WireComponents()
{
    TConnectionTracking& tracking = *m_tracking;
    NetDetect1->OnConnect = [&tracking](QObject* sender) { tracking.NetDetect1Connect(sender); };
    NetDetect1->OnDisconnect = [&tracking](QObject* sender) { tracking.NetDetect1Disconnect(sender); };
    NetDetect1->OnConnection = [&tracking](QObject* sender) { tracking.NetDetect1Connection(sender); };
    PhoneTax1->AfterCalculate = [&tracking](QObject* sender) { tracking.PhoneTax1AfterCalculate(sender); };
    PhoneTax1->OnNeedData = [&tracking](QObject* sender) { tracking.PhoneTax1NeedData(sender); };

    connect(&TimerSplash, &QTimer::timeout, this, Guarded([this] { TimerSplashTimer(); }));

    // Hanging up: each listed line is hung up by the routine's handler; the
    // scheduled hang-up watches the clock on TimerDesconexao.
    THangUp& hangUp = *m_hangUp;
    // Each line the dial-up access lists is passed on unchanged to the hang-up routine.
    DialUp1->OnActiveConnection = [&hangUp](QObject* sender, quint32 handle, TRasConnStatus& status,
                                            const QString& text, const QString& entry, const QString& type,
                                            const QString& device) {
        hangUp.DialUp1ActiveConnection(sender, handle, status, text, entry, type, device);
    };
    TScheduledHangUp& scheduled = *m_scheduledHangUp;
    connect(&TimerDesconexao, &QTimer::timeout, this, Guarded([&scheduled] { scheduled.TimerDesconexaoTimer(); }));

    // The access policy's timers.
    TAccessPolicy& policy = *m_policy;
    connect(&TimerSeguranca, &QTimer::timeout, this, Guarded([&policy] { policy.TimerSegurancaTimer(); }));
    connect(&TimerJanelaDataHora, &QTimer::timeout, this, Guarded([&policy] { policy.TimerJanelaDataHoraTimer(); }));
    connect(&TimerConexaoPirata, &QTimer::timeout, this, Guarded([&policy] { policy.TimerConexaoPirataTimer(); }));
    connect(&TimerHorarioBloqueado, &QTimer::timeout, this,
            Guarded([&policy] { policy.TimerHorarioBloqueadoTimer(); }));
    connect(&TimerDetectaMudancaHora, &QTimer::timeout, this,
            Guarded([&policy] { policy.TimerDetectaMudancaHoraTimer(); }));
}

// Builds the clock update's runner and its flow; it runs after the policy exists, because the
// policy's UpdateNow action calls m_clockUpdate.
void TEngine::SetupClockUpdate()
{
    TimeUpdate1 = new TTimeUpdate(*m_platform.clock, this);
    TimeUpdate1->setObjectName(QStringLiteral("TimeUpdate1"));
    HKPBDataHora = new THKProgressBar(this);
    HKPBDataHora->setObjectName(QStringLiteral("HKPBDataHora"));
    // Runs the job on its own thread without a dialog and returns at once; the job may be
    // cancelled, which the destructor's Abort relies on.
    HKPBDataHora->SetInThread(true);
    HKPBDataHora->SetShowDialog(false);
    HKPBDataHora->SetWaitTillFinish(false);
    HKPBDataHora->SetCanCancel(true);
    HKPBDataHora->SetUpdateTImes(200);
    HKPBDataHora->SetFormPosition(fpBottomRight);
    // A separate update server reader from the tariff update's own, both reading the same
    // registry.
    m_updateServer = std::make_unique<TUpdateServer>(*m_platform.registry);
    m_clockUpdate = std::make_unique<TClockUpdate>(m_dm, *m_platform.clock, *m_platform.icmp, m_state, *NetDetect1,
                                                   *PhoneTax1, *TimeUpdate1, *HKPBDataHora, *m_updateServer,
                                                   TClockUpdate::TTimers{TimerDataHora, TimerDetectaMudancaHora});

    TClockUpdate& clock = *m_clockUpdate;
    HKPBDataHora->OnProcessItem = [&clock] { clock.HKPBDataHoraProcessItem(); };
    TimeUpdate1->BeforeUpdate = [&clock](QObject* sender) { clock.TimeUpdate1BeforeUpdate(sender); };
    TimeUpdate1->OnUpdateTime = [&clock](QObject* sender) { clock.TimeUpdate1UpdateTime(sender); };
    TimeUpdate1->OnUpdateFail = [&clock](QObject* sender) { clock.TimeUpdate1UpdateFail(sender); };
    connect(&TimerDataHora, &QTimer::timeout, this, Guarded([&clock] { clock.TimerDataHoraTimer(); }));
}

// Wires the tariff update's job and every download event to TTariffUpdate; the flow itself moves
// each event's work to the main thread.
void TEngine::SetupTariffUpdate()
{
    // Both threaded, without any window: the runner starts the job on a
    // thread of its own and returns at once; the downloader shows no dialog.
    HKPBTarifa->setObjectName(QStringLiteral("HKPBTarifa"));
    HKPBTarifa->SetInThread(true);
    HKPBTarifa->SetShowDialog(false);
    HKPBTarifa->SetWaitTillFinish(false);
    Downloader1->setObjectName(QStringLiteral("Downloader1"));
    Downloader1->SetDialog(TDownloadDialog::ProgramValues());
    // Set to a modem before tuning on change could apply it: the program
    // never writes the packet sizes.
    InternetOptimizer1->setObjectName(QStringLiteral("InternetOptimizer1"));
    InternetOptimizer1->SetOptimizeOnChange(false);
    InternetOptimizer1->SetConnectionType(TConnectionType::ctModem);

    // Takes m_windows and TimerTarifa by reference; the flow arms TimerTarifa itself after a
    // failed probe.
    m_tariffUpdate = std::make_unique<TTariffUpdate>(m_dm, *m_platform.clock, *m_platform.icmp, *m_platform.registry,
                                                     m_programFolder, *NetDetect1, *HKPBTarifa, *Downloader1, m_windows,
                                                     TimerTarifa);
    TTariffUpdate& flow = *m_tariffUpdate;
    HKPBTarifa->OnProcessItem = [&flow] { flow.HKPBTarifaProcessItem(); };
    TDownloader& d = *Downloader1;
    d.OnFileStart = [&flow](QObject* s, int idx) { flow.Downloader1FileStart(s, idx); };
    d.OnURLNotFound = [&flow](QObject* s, const QString& url) { flow.Downloader1URLNotFound(s, url); };
    d.OnError = [&flow](QObject* s, int code) { flow.Downloader1Error(s, code); };
    d.OnConnectError = [&flow](QObject* s) { flow.Downloader1ConnectError(s); };
    d.OnNoNewFileFound = [&flow](QObject* s, const QString& file, TDateTime current, TDateTime found) {
        flow.Downloader1NoNewFileFound(s, file, current, found);
    };
    d.OnCopyOverWrite = [&flow](QObject* s, const QString& file, bool& allow) {
        flow.Downloader1CopyOverWrite(s, file, allow);
    };
    d.OnCopyProgress = [&flow](QObject* s, int fileidx, int size, int totsize) {
        flow.Downloader1CopyProgress(s, fileidx, size, totsize);
    };
    d.OnCopyDone = [&flow](QObject* s) { flow.Downloader1CopyDone(s); };
    // The timer's tick stops the timer, then starts an update only while connected, so each arming
    // gives one attempt.
    connect(&TimerTarifa, &QTimer::timeout, this, Guarded([&flow] { flow.TimerTarifaTimer(); }));
}

// A null `windows` (as at shutdown) closes both gates, since nothing can show the windows any
// more.
void TEngine::SetWindows(IEngineWindows* windows)
{
    m_windows.Install(windows);
    UpdateWindowGates();
}

// Called again each time the tray menu opens, so the gates follow windows that became available or
// went away.
void TEngine::UpdateWindowGates()
{
    m_scheduleGate->setEnabled(m_windows.CanShowScheduleWindow());
    m_tariffUpdateGate->setEnabled(m_windows.CanShowTariffUpdateWindow());
}

// ---- Start-up ----

void TEngine::FormCreate()
{
    // The help page lives beside the program; one that went missing is put
    // back from the copy built into it.
    SeedShippedCopy(QStringLiteral(":/defaults/Ajuda/Pulsim.html"), m_helpFile);
    // The tray stays hidden when the hide-icon setting is on; ApplySecuritySettings applies the
    // same rule when the setting changes.
    TrayIcon->SetHint(QStringLiteral("Pulsim"));
    TrayIcon->SetVisible(!m_dm.Setting(m_dm.cdsConfigOcultarTrayIcon).AsBoolean());
    // Start-up clears any hang-up left scheduled: none is pending at start.
    m_state.ScheduledHangUpTime = 0;
    m_state.ShutDownAfterHangUp = false;
    AbriroPulsim->setText(QStringLiteral("&Abrir o Pulsim"));
    // Replaces the constructor's default port before the access policy below may block it.
    ModemControl1->SetCOMPort(m_dm.Setting(m_dm.cdsConfigPortaModem).AsString());
    TimerJanelaDataHora.setInterval(500);
    FollowDateTimeWatchSetting();
    // Shown before ApplyAccessPolicy, so the policy's notices come after the welcome.
    NotifyUser(
        QStringLiteral("Bem-vindo ao Pulsim, o software padrão para controle de gastos telefônicos com Internet!"));
    // Its notices follow the welcome.
    m_policy->ApplyAccessPolicy();
}

// Starts or stops the date and time window watch from the setting; starting a running timer
// restarts its interval.
void TEngine::FollowDateTimeWatchSetting()
{
    if (m_dm.Setting(m_dm.cdsConfigBloquearDataHora).AsBoolean())
        TimerJanelaDataHora.start();
    else
        TimerJanelaDataHora.stop();
}

// Any message other than the wake-up is ignored. A simulated connection counts as connected here,
// so the summary is shown instead of the main window.
void TEngine::ApplicationEvents1Message(int message)
{
    if (message != TSingleInstance::WakeUpMessage)
        return;
    if (NetDetect1->Connected() || NetDetect1->DebugConnected())
        m_windows.ShowSummary();
    else
        AbriroPulsimClick();
}

// Stops first so the tick runs once; a splash that is already gone is skipped.
void TEngine::TimerSplashTimer()
{
    TimerSplash.stop();
    if (Splash) {
        Splash->hide();
        delete Splash.data();
    }
}

// ---- What the windows ask ----

TDateTime TEngine::Now() const
{
    return m_platform.clock->Now();
}

bool TEngine::Connected() const
{
    return NetDetect1->Connected();
}

// An empty anchor opens the page at its top; with "config" it opens Pulsim.html#config in the
// desktop's browser.
void TEngine::ShowHelp(const QString& anchor)
{
    QUrl page = QUrl::fromLocalFile(m_helpFile);
    if (!anchor.isEmpty())
        page.setFragment(anchor);
    QDesktopServices::openUrl(page);
}

// The engine only forwards to connection tracking, which decides when editing is allowed.
void TEngine::RegisterEditingControls(QObject* window, std::function<void(bool)> setEnabled)
{
    m_tracking->RegisterEditingControls(window, std::move(setEnabled));
}

bool TEngine::EditingControlsEnabled() const
{
    return m_tracking->EditingControlsEnabled();
}

IScheduleControl& TEngine::ScheduleControl()
{
    return *m_scheduledHangUp;
}

QString TEngine::TariffUpdateRefusal() const
{
    return m_tariffUpdate->TariffUpdateRefusal();
}

void TEngine::StartTariffUpdate()
{
    m_tariffUpdate->StartTariffUpdate();
}

QStringList TEngine::TariffUpdateLog() const
{
    return m_tariffUpdate->UpdateLog();
}

// ---- The security options ----

void TEngine::ApplySecuritySettings()
{
    FollowDateTimeWatchSetting();
    m_policy->SetDosPromptBlocked(m_dm.Setting(m_dm.cdsConfigBloquearMSDOS).AsBoolean());
    TrayIcon->SetVisible(!m_dm.Setting(m_dm.cdsConfigOcultarTrayIcon).AsBoolean());
    m_policy->ApplyHideOption(m_dm.Setting(m_dm.cdsConfigOcultarCAD).AsBoolean());
    UseModemPortSetting();
    m_policy->ApplyAccessPolicy();
}

// Compares without case: "com3" and "COM3" are the same port, so nothing is unblocked or changed.
void TEngine::UseModemPortSetting()
{
    // A port just chosen takes effect now, not at the next start: blocking
    // the old port while the user's modem sits on the new one would leave the
    // modem free under a notice that says it is blocked.
    const QString port = m_dm.Setting(m_dm.cdsConfigPortaModem).AsString();
    if (port.compare(ModemControl1->COMPort(), Qt::CaseInsensitive) == 0)
        return;
    // The old port is released before the switch, so it does not stay blocked after the setting
    // moves away from it.
    ModemControl1->Unblock();
    ModemControl1->SetCOMPort(port);
}

bool TEngine::IsOldWindows() const
{
    return m_policy->IsOldWindows();
}

std::vector<platform::SerialPortInfo> TEngine::ModemPorts() const
{
    return m_platform.serialPorts->PortMap();
}

// ---- Tray icon and menu ----

void TEngine::TrayIconDblClick()
{
    if (NetDetect1->Connected())
        m_windows.ShowSummary();
    else
        AbriroPulsimClick();
}

void TEngine::PopTrayIconPopup()
{
    // The tariff command then needs both an open gate and a live connection: with windows able to
    // show it but no line up, it stays disabled.
    UpdateWindowGates();
    AtualizaoAutomticadeTarifas1->setEnabled(NetDetect1->Connected());
    Ajuda1->setEnabled(true);
}

// Refused while connected; when the open-program lock is on, a wrong or cancelled password keeps
// the main window closed.
void TEngine::AbriroPulsimClick()
{
    if (NetDetect1->Connected()) {
        ShowInfo(QStringLiteral("O programa não pode ser aberto enquanto você estiver conectado à Internet."));
        return;
    }
    if (m_dm.Setting(m_dm.cdsConfigBloquarAberturaPulsim).AsBoolean() && !CheckSecurityPassword(m_dm))
        return;
    m_windows.ShowMainWindow();
}

void TEngine::Programardesconexo1Click()
{
    m_windows.ShowScheduleWindow();
}

void TEngine::AtualizaoAutomticadeTarifas1Click()
{
    m_windows.ShowTariffUpdateWindow();
}

void TEngine::Ajuda1Click()
{
    ShowHelp();
}

// Toggles the simulated connection, which the wake-up and the tariff timer treat as connected.
void TEngine::Simularconexo1Click()
{
    NetDetect1->SetDebugConnected(!NetDetect1->DebugConnected());
}

void TEngine::GerarArquivodeTarifas1Click()
{
    // Writes the tariff file from the tables into the program folder.
    ExportTariffFile(m_dm, m_programFolder);
}

// With the deactivation lock off, one confirmation ends the program. With it on, the user confirms
// first; then, without a password set, a second confirmation ends it, and with one, the correct
// password does.
void TEngine::Desativar1Click()
{
    const QString question = QStringLiteral("Deseja realmente desativar o Pulsim ?");
    if (!m_dm.Setting(m_dm.cdsConfigBloquearDesativacao).AsBoolean()) {
        if (AskYesNo(question))
            Terminate();
        return;
    }
    if (!AskYesNo(question))
        return;
    if (!PasswordIsSet(m_dm)) {
        if (AskYesNo(question))
            Terminate();
        return;
    }
    if (CheckSecurityPassword(m_dm))
        Terminate();
}

// True for Alt+F4 only; the keypad flag is masked, so Alt+F4 still matches with it, while
// Ctrl+Alt+F4 does not.
bool TEngine::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    return key == Qt::Key_F4 && (modifiers & ~Qt::KeypadModifier) == Qt::AltModifier;
}

bool TEngine::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A matched key press is accepted and not passed on, so Alt+F4 never reaches the default
        // handling.
        if (FormKeyDown(key->key(), key->modifiers())) {
            event->accept();
            return true;
        }
    }
    return QObject::event(event);
}

void TEngine::Terminate()
{
    // Emitted before quit, so listeners act while the event loop still runs; main then tears the
    // engine down after exec returns.
    Q_EMIT TerminateRequested();
    QCoreApplication::quit();
}
