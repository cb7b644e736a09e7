/*
 * Tests the engine on the fake platform: which timers and components start up with which settings,
 * the tray and its menu, the tariff update and the tariff export, the security options, connection
 * tracking and costing, scheduled hang-up, opening and shut-down guarded by a password, and
 * swallowing Alt+F4. Tests read the engine's children by object name through EnginePart. Dialogs
 * are read from DialogRecorder, and window requests from RecordingWindows.calls. Line changes take
 * effect only at an explicit Poll, and time moves only through the fake clock, except where a test
 * starts a real timer and waits for it.
 */
#include "app/ScheduleControl.h"
#include "app/SingleInstance.h"
#include "app/SystemRestrictions.h"
#include "app/TrayIcon.h"
#include "app/uEngine.h"
#include "app/uUtil.h"
#include "components/DialUp.h"
#include "components/Downloader.h"
#include "components/HKProgressBr.h"
#include "components/InternetOptimizer.h"
#include "components/ModemControl.h"
#include "components/NetDetect.h"
#include "components/PhoneTax.h"
#include "core/Format.h"
#include "data/TariffFile.h"
#include "data/uDM.h"
#include "platform/fake/FakePlatform.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/EngineParts.h"
#include "tests/support/ProgramFolderFixture.h"
#include "tests/support/RecordingWindows.h"
#include "tests/support/TestFiles.h"
#include "tests/support/UrlRecorder.h"

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

// Every test that records notices expects this one first, because the engine shows it during
// construction.
const QString Welcome =
    QStringLiteral("Bem-vindo ao Pulsim, o software padrão para controle de gastos telefônicos com Internet!");
// The expected notice sequences show this one right after Greeting, once a poll detects a line.
const QString Monitored = QStringLiteral("Esta conexão está sendo monitorada pelo Pulsim .");
// The access policy's notices at start-up, for the fake platform's user.
const QString Greeting = QStringLiteral("Oi usuario. Seja bem-vindo(a)! O acesso à internet está liberado.");
// In the tests, this notice takes Greeting's place when BloquearInternet is set, at start-up or
// when the settings are applied again.
const QString Refused = QStringLiteral(
    "O acesso à internet está bloqueado. O usuário logado \"usuario\" não tem permissão para acessar a internet.");
using Root = platform::IRegistry::Root;

// The engine on the fake platform, in a temporary program folder, with the
// dialogs recorded and the windows replaced by a recorder. Polls are driven
// by the test, never by the clock.
class EngineFixture : public ProgramFolderFixture {
public:
    // The recorder and the fake platform are declared before the engine, so they exist when its
    // constructor shows notices. They are also destroyed after it, because members are destroyed
    // in reverse order.
    DialogRecorder dialogs;
    platform::FakePlatform fake;
    RecordingWindows windows;
    std::unique_ptr<TEngine> engine;

    // The Brazilian format gives amounts such as "R$ 0,4400". The selected tariff of 0.1100 is
    // stored before the engine reads the settings. Disabling the detector leaves Poll as the only
    // thing that checks the line.
    EngineFixture()
    {
        SetFormatSettings(TFormatSettings::Brazilian());
        EditConfig([](TDM& dm) { dm.cdsConfigTarifaSelecionada->SetAsFloat(0.1100); });
        engine = std::make_unique<TEngine>(dm, fake.Get(), Path());
        engine->SetWindows(&windows);
        Detector().SetEnabled(false);
    }

    // Each lookup uses the engine's child object names, as the tests below name them.
    TNetDetect& Detector() const { return EnginePart<TNetDetect>(*engine, "NetDetect1"); }
    QAction& Action(const char* name) const { return EnginePart<QAction>(*engine, name); }
    QTimer& Timer(const char* name) const { return EnginePart<QTimer>(*engine, name); }
    QMenu& Menu() const { return *engine->Tray().PopupMenu(); }

    void Poll() { Detector().Poll(); }
    // The fake connectivity changes at once, but the engine sees it only at the next Poll.
    void LineUp() { fake.Connectivity().SetFlags(platform::ConnectionModem); }
    void LineDown() { fake.Connectivity().SetFlags(0); }
};

} // namespace

class TestEngine final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // This test builds no EngineFixture, so the engine keeps its own settings: the detector stays
    // enabled and the windows are not replaced.
    void startupInventory()
    {
        ProgramFolderFixture folder;
        DialogRecorder dialogs;
        platform::FakePlatform fake;
        TEngine engine(folder.dm, fake.Get(), folder.Path());

        struct Expected {
            const char* timer;
            int interval;
            bool running;
        };
        // Only TimerSplash and TimerSeguranca run right after construction. The other timers are
        // armed later by settings or events.
        const Expected timers[] = {
            {"TimerSplash", 3000, true},
            {"TimerSeguranca", 1000, true},
            {"TimerJanelaDataHora", 500, false},
            {"TimerConexaoPirata", 500, false},
            {"TimerHorarioBloqueado", 1000, false},
            {"TimerDetectaMudancaHora", 1000, false},
            {"TimerDataHora", 3000, false},
            {"TimerTarifa", 1000, false},
            {"TimerDesconexao", 1000, false},
        };
        for (const Expected& e : timers) {
            const QTimer& timer = EnginePart<QTimer>(engine, e.timer);
            QCOMPARE(timer.interval(), e.interval);
            QVERIFY2(timer.isActive() == e.running, e.timer);
        }
        const TNetDetect& detector = EnginePart<TNetDetect>(engine, "NetDetect1");
        QVERIFY(detector.Enabled());
        QCOMPARE(detector.Interval(), quint16(1000));
        QVERIFY(!detector.DebugConnected());
        const TPhoneTax& calculator = EnginePart<TPhoneTax>(engine, "PhoneTax1");
        QCOMPARE(calculator.MinPorPulso(), quint8(4));
        QCOMPARE(calculator.ValorPulso(), Currency::FromRaw(1053));
        const TDialUp& dialUp = EnginePart<TDialUp>(engine, "DialUp1");
        QCOMPARE(dialUp.DialMode(), TDialMode::dmAsync);
        QCOMPARE(dialUp.Language(), TRasLanguage::ralgPortuguese);
        QVERIFY(dialUp.OnActiveConnection);
        QCOMPARE(engine.ScheduleControl().ScheduledHangUpTime(), 0.0);
        QVERIFY(!engine.ScheduleControl().ShutDownAfterHangUp());
        QVERIFY(!engine.ScheduleControl().HangUpPending());
        // The dial-up service is loaded at the first hang-up, not at start.
        QCOMPARE(fake.DialUp().LoadCalls(), 0);

        QVERIFY(engine.Tray().Visible());
        QCOMPARE(engine.Tray().Hint(), QStringLiteral("Pulsim"));
        QCOMPARE(engine.Tray().IconIndex(), 0);
        QCOMPARE(engine.Tray().FrameCount(), 10);
        QCOMPARE(engine.Tray().AnimateInterval(), 200);
        QVERIFY(!engine.Tray().Animate());
        // value(0) gives an empty string when nothing was shown, so a missing welcome fails the
        // comparison instead of reading out of range.
        QCOMPARE(dialogs.Notices().value(0), Welcome);
        // The help page the tray menu opens is in place.
        QVERIFY(QFileInfo(engine.HelpFile()).isFile());
        QCOMPARE(engine.HelpFile(), folder.Path() + QStringLiteral("/Ajuda/Pulsim.html"));

        // The tariff update's runner and downloader: threaded, no window.
        const THKProgressBar& runner = EnginePart<THKProgressBar>(engine, "HKPBTarifa");
        QVERIFY(runner.InThread());
        QVERIFY(!runner.ShowDialog());
        QVERIFY(!runner.WaitTillFinish());
        const TDownloader& downloader = EnginePart<TDownloader>(engine, "Downloader1");
        QVERIFY(!downloader.Dialog().ShowDialog);
        QCOMPARE(downloader.Dialog().DlgCaption, QStringLiteral("Baixando ..."));
        QVERIFY(downloader.Dialog().AlwaysOnTop);
        QVERIFY(downloader.Proxy().isEmpty());
        // The packet size tuner is carried set to a modem and never applied.
        const TInternetOptimizer& optimizer = EnginePart<TInternetOptimizer>(engine, "InternetOptimizer1");
        QCOMPARE(optimizer.ConnectionType(), TConnectionType::ctModem);
        QVERIFY(!optimizer.OptimizeOnChange());
        QVERIFY(!fake.Registry().KeyExists(platform::IRegistry::Root::LocalMachine, TInternetOptimizer::OldLayoutKey));
        QVERIFY(!fake.Registry().KeyExists(platform::IRegistry::Root::LocalMachine, TInternetOptimizer::InterfacesKey));
    }

    // TempoEspera 60 with AtualizarTarifa: the tariff update starts 90 s after
    // the connection is detected; with the update server silent it is armed
    // again for another 90 s.
    void tariffUpdateAfterConnecting()
    {
        EngineFixture f;
        f.EditConfig([](TDM& dm) {
            dm.cdsConfigTempoEspera->SetAsInteger(60);
            dm.cdsConfigAtualizarTarifa->SetAsBoolean(true);
        });
        // The address is written under the LocalMachine key "\Software\Pulsim" as "UrlTarifas".
        // With no address there, the update is refused, as tariffUpdateWithoutAServer shows.
        std::string error;
        // A local address the run never gets to: the echo is not answered.
        QVERIFY(f.fake.Registry().WriteValue(platform::IRegistry::Root::LocalMachine, "\\Software\\Pulsim",
                                             "UrlTarifas", std::string("http://127.0.0.1:9/pulsim/pulsimtax.zip"),
                                             error));
        QTimer& timer = f.Timer("TimerTarifa");
        f.LineUp();
        f.Poll();
        QVERIFY(timer.isActive());
        QCOMPARE(timer.interval(), 90000);
        // While the wait is only armed, a manual update is not refused.
        QCOMPARE(f.engine->TariffUpdateRefusal(), QString());

        const THKProgressBar& runner = EnginePart<THKProgressBar>(*f.engine, "HKPBTarifa");
        // Calling the timeout signal fires the tick at once instead of waiting 90 s.
        QVERIFY(QMetaObject::invokeMethod(&timer, "timeout"));
        QVERIFY(!timer.isActive());
        QCOMPARE(runner.RunningJobs(), 1);
        // While the job runs, any further start is refused with this text.
        QCOMPARE(f.engine->TariffUpdateRefusal(), QStringLiteral("Uma atualização de tarifas já está em andamento."));
        // QTRY keeps the event loop running until the threaded job ends. The timer must then be
        // armed again for the same 90 s, after one echo request and with nothing logged.
        QTRY_COMPARE(runner.RunningJobs(), 0);
        QVERIFY(timer.isActive());
        QCOMPARE(timer.interval(), 90000);
        QCOMPARE(f.fake.Icmp().Requests().size(), size_t(1));
        QCOMPARE(f.engine->TariffUpdateLog(), QStringList());
    }

    void tariffUpdateWithoutAServer()
    {
        EngineFixture f;
        // With no address configured, the refusal is known before any attempt, and the same text
        // is shown, logged with an empty line after it, and no echo is sent.
        const QString none = QStringLiteral("Nenhum servidor de atualização de tarifas está configurado.");
        QCOMPARE(f.engine->TariffUpdateRefusal(), none);
        f.engine->StartTariffUpdate();
        QCOMPARE(f.dialogs.Notices().last(), none);
        QCOMPARE(f.engine->TariffUpdateLog(), (QStringList{none, QString()}));
        QVERIFY(f.fake.Icmp().Requests().empty());
    }

    // The hidden "Gerar Arquivo de Tarifas" writes the tariff table to
    // Tarifas.dat in the program folder.
    void tariffFileExport()
    {
        EngineFixture f;
        const QString file = TariffFilePath(f.Path());
        QVERIFY(!QFileInfo::exists(file));
        f.Action("GerarArquivodeTarifas1").trigger();
        const QByteArray written = testsupport::ReadBytes(file);
        // The file must hold one CRLF-terminated line per record. Its start must equal the first
        // record as formatted by FormatTariffFile.
        QCOMPARE(written.count("\r\n"), f.dm.cdsTarifas->RecordCount());
        TDM& dm = f.dm;
        dm.cdsTarifas->First();
        QVERIFY(written.startsWith(
            FormatTariffFile({{dm.cdsTarifasCodigoTarifa->AsString(), dm.cdsTarifasEstado->AsString(),
                               dm.cdsTarifasOperadora->AsString(), dm.cdsTarifasTarifa->Value()}})));
        QVERIFY(f.dialogs.Errors().isEmpty());
    }

    void splashLastsThreeSecondsFromTheEndOfStartup()
    {
        ProgramFolderFixture folder;
        DialogRecorder dialogs;
        platform::FakePlatform fake;
        QPointer<QWidget> splash = new QWidget;
        splash->show();
        bool runningWhilePreparing = true;
        // The constructor's last argument runs during start-up. It registers the splash and
        // records whether the splash timer is already running, which it must not be yet.
        TEngine engine(folder.dm, fake.Get(), folder.Path(), nullptr, [&](TEngine& e) {
            e.SetSplash(splash);
            runningWhilePreparing = EnginePart<QTimer>(e, "TimerSplash").isActive();
        });
        QVERIFY2(!runningWhilePreparing, "the splash's time starts when start-up is over");
        QTimer& timer = EnginePart<QTimer>(engine, "TimerSplash");
        QVERIFY(timer.isActive());
        QVERIFY(splash->isVisible());
        // start(0) makes the tick due at the next event loop pass. QTRY runs the loop until the
        // QPointer turns null, which means the splash widget was destroyed.
        timer.start(0); // its tick, now
        QTRY_VERIFY(splash.isNull());
        QVERIFY(!timer.isActive());
    }

    void startupFollowsTheSettings()
    {
        ProgramFolderFixture folder;
        folder.EditConfig([](TDM& dm) {
            dm.cdsConfigOcultarTrayIcon->SetAsBoolean(true);
            dm.cdsConfigBloquearDataHora->SetAsBoolean(true);
        });
        DialogRecorder dialogs;
        platform::FakePlatform fake;
        TEngine engine(folder.dm, fake.Get(), folder.Path());
        QVERIFY(!engine.Tray().Visible());
        const QTimer& janela = EnginePart<QTimer>(engine, "TimerJanelaDataHora");
        QVERIFY(janela.isActive());
        QCOMPARE(janela.interval(), 500);
        // BloquearInternet is unset, so the access policy greets instead of refusing.
        QCOMPARE(dialogs.Notices(), (QStringList{Welcome, Greeting}));
    }

    // The modem blocker takes the port of the settings and the access policy
    // runs after the welcome; the hide option is applied once the tables are
    // open.
    void securityAtStartup()
    {
        ProgramFolderFixture folder;
        folder.EditConfig([](TDM& dm) {
            dm.cdsConfigBloquearInternet->SetAsBoolean(true);
            dm.cdsConfigPortaModem->SetAsString(QStringLiteral("com3"));
            dm.cdsConfigOcultarCAD->SetAsBoolean(true);
        });
        DialogRecorder dialogs;
        platform::FakePlatform fake;
        TEngine engine(folder.dm, fake.Get(), folder.Path());
        const TModemControl& modem = EnginePart<TModemControl>(engine, "ModemControl1");
        // The port is stored in lower case and must come back upper-cased, and that port must be
        // held.
        QCOMPARE(modem.COMPort(), QStringLiteral("COM3"));
        QVERIFY(modem.Blocked());
        QVERIFY(fake.SerialPorts().HeldByUs("COM3"));
        QCOMPARE(dialogs.Notices(), (QStringList{Welcome, Refused}));
        QCOMPARE(fake.Registry().ReadValue(Root::CurrentUser, SystemPolicyKey, "DisableTaskMgr"),
                 std::optional<platform::IRegistry::Value>(std::int64_t(1)));
        // The engine must report a current system and list six modem ports.
        QVERIFY(!engine.IsOldWindows());
        QCOMPARE(engine.ModemPorts().size(), size_t(6));
    }

    // A connection of an account that may not go online: the tracking arms
    // the guard, whose tick hangs the line up, says so and stops once the
    // modem is blocked.
    void guardCutsAConnection()
    {
        EngineFixture f;
        // BloquearInternet is set after the engine started, and the guard is still expected to be
        // armed when the line is detected.
        f.EditConfig([](TDM& dm) { dm.cdsConfigBloquearInternet->SetAsBoolean(true); });
        const quint32 line = f.fake.DialUp().AddLink("Provedor", "ppp0");
        f.LineUp();
        f.Poll();
        QTimer& guard = f.Timer("TimerConexaoPirata");
        QVERIFY(guard.isActive());
        // The guard's own 500 ms tick is awaited. It must hang up exactly the listed link and then
        // stop.
        QTRY_VERIFY(!guard.isActive());
        QCOMPARE(f.fake.DialUp().HangUpCalls(), std::vector<std::uint32_t>{line});
        QVERIFY(EnginePart<TModemControl>(*f.engine, "ModemControl1").Blocked());
        QCOMPARE(f.dialogs.Notices(),
                 (QStringList{Welcome, Greeting, Monitored,
                              QStringLiteral("Desconexão automática... O usuário logado não tem permissão para "
                                             "acessar a internet.")}));
    }

    // Saved security options act at once, the port chosen included.
    void securitySettingsApplyAtOnce()
    {
        EngineFixture f;
        f.EditConfig([](TDM& dm) {
            dm.cdsConfigBloquearDataHora->SetAsBoolean(true);
            dm.cdsConfigBloquearMSDOS->SetAsBoolean(true);
            dm.cdsConfigOcultarTrayIcon->SetAsBoolean(true);
            dm.cdsConfigOcultarCAD->SetAsBoolean(true);
            dm.cdsConfigBloquearInternet->SetAsBoolean(true);
            dm.cdsConfigPortaModem->SetAsString(QStringLiteral("COM4"));
        });
        // The notices from start-up are cleared, so only what this apply shows is compared.
        f.dialogs.Clear();
        f.engine->ApplySecuritySettings();
        // The lambda builds the registry value that the policy keys are expected to hold.
        const auto dword = [](int v) { return std::optional<platform::IRegistry::Value>(std::int64_t(v)); };
        QVERIFY(f.Timer("TimerJanelaDataHora").isActive());
        QCOMPARE(f.fake.Registry().ReadValue(Root::CurrentUser, DosPromptPolicyKey, "Disabled"), dword(1));
        QCOMPARE(f.fake.Registry().ReadValue(Root::CurrentUser, SystemPolicyKey, "DisableTaskMgr"), dword(1));
        QVERIFY(!f.engine->Tray().Visible());
        QVERIFY(f.fake.SerialPorts().HeldByUs("COM4"));
        QCOMPARE(f.dialogs.Notices(), QStringList{Refused});

        // Another port: the one held is given back and the new one taken.
        f.EditConfig([](TDM& dm) { dm.cdsConfigPortaModem->SetAsString(QStringLiteral("COM5")); });
        // Moving to COM5 must release COM4 within the same apply.
        f.engine->ApplySecuritySettings();
        QVERIFY(!f.fake.SerialPorts().HeldByUs("COM4"));
        QVERIFY(f.fake.SerialPorts().HeldByUs("COM5"));

        f.EditConfig([](TDM& dm) {
            dm.cdsConfigBloquearDataHora->SetAsBoolean(false);
            dm.cdsConfigOcultarTrayIcon->SetAsBoolean(false);
            dm.cdsConfigBloquearInternet->SetAsBoolean(false);
        });
        // Turning the options off stops the date and time timer, shows the tray again and releases
        // the port.
        f.engine->ApplySecuritySettings();
        QVERIFY(!f.Timer("TimerJanelaDataHora").isActive());
        QVERIFY(f.engine->Tray().Visible());
        QVERIFY(!f.fake.SerialPorts().HeldByUs("COM5"));
    }

    // The security tick runs from start to end: a value edited by hand is
    // put back within a second.
    void securityTickRestoresAHandEdit()
    {
        EngineFixture f;
        std::string error;
        QVERIFY(
            f.fake.Registry().WriteValue(Root::CurrentUser, DosPromptPolicyKey, "Disabled", std::int64_t(1), error));
        // With the fixture's settings, the security tick must write 0 back over the hand-written
        // 1. Three seconds leave room for a few of its 1000 ms ticks.
        QTRY_COMPARE_WITH_TIMEOUT(f.fake.Registry().ReadValue(Root::CurrentUser, DosPromptPolicyKey, "Disabled"),
                                  std::optional<platform::IRegistry::Value>(std::int64_t(0)), 3000);
    }

    void aConnectionThroughTheEngine()
    {
        // The engine hands the detector's and the calculator's events to the
        // connection tracking, and tells the windows what it knows.
        EngineFixture f;
        QObject window;
        QList<bool> switched;
        // The callback records each switch, so the list shows the order in which editing was
        // disabled and enabled again.
        f.engine->RegisterEditingControls(&window, [&](bool enabled) { switched << enabled; });
        QVERIFY(f.engine->EditingControlsEnabled());
        QCOMPARE(f.engine->ConnectionRecord(), TBookmark(0));

        f.LineUp();
        f.Poll();
        QVERIFY(f.engine->Connected());
        QVERIFY(f.engine->Tray().Animate());
        QVERIFY(!f.engine->EditingControlsEnabled());
        const TBookmark record = f.engine->ConnectionRecord();
        QVERIFY(record != 0);
        // Fifteen simulated minutes, each followed by a poll, let the calculator count pulses.
        for (int i = 0; i < 15; ++i) {
            f.fake.Clock().AdvanceSeconds(60);
            f.Poll();
        }
        f.LineDown();
        f.Poll();

        QVERIFY(!f.engine->Connected());
        QCOMPARE(f.engine->ConnectionRecord(), TBookmark(0));
        QCOMPARE(switched, (QList<bool>{false, true}));
        f.dm.cdsAcessos->GotoBookmark(record);
        QCOMPARE(f.dm.cdsAcessosPulsos->AsInteger(), 4); // the first pulse plus 15 div 4
        QCOMPARE(f.dialogs.Notices(),
                 (QStringList{Welcome, Greeting, Monitored, QStringLiteral("Essa conexão lhe custou R$ 0,4400 .")}));
        QCOMPARE(f.windows.calls, QStringList{QStringLiteral("ShowSummary")});
    }

    void commandsWaitForTheirWindows_data()
    {
        QTest::addColumn<bool>("canShow");
        QTest::addRow("windows not in this version") << false;
        QTest::addRow("windows available") << true;
    }

    void commandsWaitForTheirWindows()
    {
        // A command whose window cannot be shown stays disabled, whatever
        // its own rule says; with the window there the rule decides again.
        QFETCH(bool, canShow);
        EngineFixture f;
        // The window flags are set before SetWindows is called again, so the engine works from the
        // updated recorder.
        f.windows.canShowSchedule = f.windows.canShowTariffUpdate = canShow;
        f.engine->SetWindows(&f.windows);
        QAction& schedule = f.Action("Programardesconexo1");
        QAction& tariffs = f.Action("AtualizaoAutomticadeTarifas1");

        f.LineUp();
        f.Poll();
        // Enabled states are refreshed when the menu is about to show, so the signal is emitted
        // before each check.
        Q_EMIT f.Menu().aboutToShow();
        QCOMPARE(schedule.isEnabled(), canShow);
        QCOMPARE(tariffs.isEnabled(), canShow);
        schedule.trigger();
        tariffs.trigger();
        QCOMPARE(f.windows.calls,
                 canShow ? (QStringList{"ShowScheduleWindow", "ShowTariffUpdateWindow"}) : QStringList());

        f.LineDown();
        f.Poll();
        Q_EMIT f.Menu().aboutToShow();
        // Once the line is down, both commands are disabled even when their windows exist.
        QVERIFY(!schedule.isEnabled());
        QVERIFY(!tariffs.isEnabled());
    }

    // The tray item opens the schedule window while a line is up; the
    // schedule made there hangs the line up through the engine's dial-up
    // access when TimerDesconexao sees the moment, then switches off.
    void scheduledHangUpThroughTheEngine()
    {
        EngineFixture f;
        f.windows.canShowSchedule = true;
        f.engine->SetWindows(&f.windows);
        const std::uint32_t line = f.fake.DialUp().AddLink("Provedor");
        f.fake.DialUp().SetQueriesToGo(line, 2);
        f.LineUp();
        f.Poll();
        QAction& item = f.Action("Programardesconexo1");
        QVERIFY(item.isEnabled());
        f.windows.calls.clear();
        item.trigger();
        QCOMPARE(f.windows.calls, QStringList{"ShowScheduleWindow"});

        IScheduleControl& schedule = f.engine->ScheduleControl();
        QVERIFY(schedule.ScheduleHangUp(f.fake.Clock().Now() + OneMinute, true));
        QTimer& timer = f.Timer("TimerDesconexao");
        QVERIFY(timer.isActive());
        // A 10 ms interval with a 50 ms wait allows several ticks before the clock reaches the
        // scheduled minute. The line must still be listed, so the hang-up waits for that moment.
        timer.setInterval(10); // its ticks, quickly
        QTest::qWait(50);
        QVERIFY(f.fake.DialUp().IsListed(line));
        f.fake.Clock().AdvanceMinutes(1);
        // After the clock passes the minute, the link must go, one power request must follow
        // (shut-down was asked for), and the timer must stop.
        QTRY_VERIFY(!f.fake.DialUp().IsListed(line));
        QCOMPARE(f.fake.Power().Requests(), 1);
        QVERIFY(!timer.isActive());
        QVERIFY(f.dialogs.Errors().isEmpty());

        // The line's end leaves the schedule as it was.
        f.LineDown();
        f.Poll();
        QVERIFY(!item.isEnabled());
        // Ending the line disables the menu item but keeps the scheduled time.
        QVERIFY(schedule.ScheduledHangUpTime() != 0);
    }

    void wakeUpMessage()
    {
        EngineFixture f;
        f.engine->ApplicationEvents1Message(TSingleInstance::WakeUpMessage);
        QCOMPARE(f.windows.calls, QStringList{QStringLiteral("ShowMainWindow")});
        f.windows.calls.clear();
        // Message ids other than the wake-up message are ignored.
        f.engine->ApplicationEvents1Message(1234);
        QCOMPARE(f.windows.calls, QStringList());

        // When a connection is simulated, the same message shows the summary instead of the main
        // window.
        f.Detector().SetDebugConnected(true);
        f.engine->ApplicationEvents1Message(TSingleInstance::WakeUpMessage);
        QCOMPARE(f.windows.calls, QStringList{QStringLiteral("ShowSummary")});
    }

    void trayOpensTheMainWindowOnlyOffline()
    {
        EngineFixture f;
        f.engine->Tray().OnDblClick();
        f.Action("AbriroPulsim").trigger();
        QCOMPARE(f.windows.calls, (QStringList{"ShowMainWindow", "ShowMainWindow"}));

        // A simulated connection does not prevent opening it.
        f.windows.calls.clear();
        f.Action("Simularconexo1").trigger();
        QVERIFY(f.Detector().DebugConnected());
        f.Action("AbriroPulsim").trigger();
        QCOMPARE(f.windows.calls, QStringList{"ShowMainWindow"});

        f.windows.calls.clear();
        // After a real poll with the line reported as connected, the two requests together give
        // one refusal and one summary, and no main window.
        f.Poll();
        QVERIFY(f.Detector().Connected());
        f.Action("AbriroPulsim").trigger();
        f.engine->Tray().OnDblClick();
        QCOMPARE(f.dialogs.Infos(), QStringList{QStringLiteral(
                                        "O programa não pode ser aberto enquanto você estiver conectado à Internet.")});
        QCOMPARE(f.windows.calls, QStringList{"ShowSummary"});
    }

    void openingAskForThePasswordWhenLocked()
    {
        EngineFixture f;
        f.EditConfig([](TDM& dm) {
            dm.cdsConfigBloquarAberturaPulsim->SetAsBoolean(true);
            dm.cdsConfigSenhaSeguranca->SetAsString(ScramblePassword(QStringLiteral("ABC"), PasswordKey));
        });
        // The first prompt is answered wrongly and opens nothing. The second opens the main
        // window, so two prompts are counted.
        f.dialogs.AnswerPassword({false, true});
        f.Action("AbriroPulsim").trigger();
        QCOMPARE(f.windows.calls, QStringList());
        f.Action("AbriroPulsim").trigger();
        QCOMPARE(f.windows.calls, QStringList{"ShowMainWindow"});
        QCOMPARE(f.dialogs.PasswordPrompts(), 2);
    }

    void menuStates()
    {
        EngineFixture f;
        const QList<QAction*> items = f.Menu().actions();
        QStringList captions;
        for (QAction* a : items)
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(captions,
                 (QStringList{"&Abrir o Pulsim", "&Programar desconexão...", "Atualização de &Tarifas...", "-",
                              "Aj&uda...", "-", "&Simular conexão", "Gerar Arquivo de Tarifas", "&Desativar..."}));
        QVERIFY(!f.Action("Simularconexo1").isVisible());
        QVERIFY(!f.Action("GerarArquivodeTarifas1").isVisible());
        QVERIFY(!f.Action("Programardesconexo1").isEnabled());
        QVERIFY(!f.Action("AbriroPulsim").icon().isNull());

        f.windows.canShowTariffUpdate = true;
        Q_EMIT f.Menu().aboutToShow();
        // The tariff window is available, but the command stays disabled while offline.
        QVERIFY(!f.Action("AtualizaoAutomticadeTarifas1").isEnabled());
        f.LineUp();
        f.Poll();
        Q_EMIT f.Menu().aboutToShow();
        QVERIFY(f.Action("AtualizaoAutomticadeTarifas1").isEnabled());
        QVERIFY(f.Action("Ajuda1").isEnabled());
    }

    void helpPage()
    {
        EngineFixture f;
        UrlRecorder urls;
        f.Action("Ajuda1").trigger();
        f.engine->ShowHelp(QStringLiteral("seguranca"));
        QUrl section = QUrl::fromLocalFile(f.engine->HelpFile());
        section.setFragment(QStringLiteral("seguranca"));
        // The Help action opens the page itself, and ShowHelp with a section adds that section as
        // the URL fragment.
        QCOMPARE(urls.opened, (QList<QUrl>{QUrl::fromLocalFile(f.engine->HelpFile()), section}));
    }

    void shutDown_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("passwordOk");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("prompts");
        QTest::addColumn<bool>("ends");
        // The columns are: the lock option, the stored password, the yes/no answers in order, the
        // password prompt's answer, the expected number of questions and prompts, and whether the
        // engine asks to terminate.
        QTest::addRow("unlocked, yes") << false << "" << QList<bool>{true} << false << 1 << 0 << true;
        QTest::addRow("unlocked, no") << false << "" << QList<bool>{false} << false << 1 << 0 << false;
        // Locked with no password set, the question is asked a second time instead of prompting.
        // Ending needs yes twice.
        QTest::addRow("locked, no password: asks twice")
            << true << "" << QList<bool>{true, true} << false << 2 << 0 << true;
        QTest::addRow("locked, no password, second no")
            << true << "" << QList<bool>{true, false} << false << 2 << 0 << false;
        QTest::addRow("locked, right password") << true << "SENHA" << QList<bool>{true} << true << 1 << 1 << true;
        QTest::addRow("locked, prompt cancelled") << true << "SENHA" << QList<bool>{true} << false << 1 << 1 << false;
        // A "no" to the first question ends everything before any password prompt.
        QTest::addRow("locked, first no") << true << "SENHA" << QList<bool>{false} << true << 1 << 0 << false;
    }

    void shutDown()
    {
        QFETCH(bool, locked);
        QFETCH(QString, password);
        QFETCH(QList<bool>, answers);
        QFETCH(bool, passwordOk);
        QFETCH(int, questions);
        QFETCH(int, prompts);
        QFETCH(bool, ends);
        EngineFixture f;
        f.EditConfig([&](TDM& dm) {
            dm.cdsConfigBloquearDesativacao->SetAsBoolean(locked);
            dm.cdsConfigSenhaSeguranca->SetAsString(ScramblePassword(password, PasswordKey));
        });
        // One yes/no answer is queued per expected question, in the order given.
        for (bool a : answers)
            f.dialogs.AnswerYesNo({a});
        f.dialogs.AnswerPassword({passwordOk});
        bool ended = false;
        // Ending is observed through TerminateRequested, so the test process itself keeps running.
        QObject::connect(f.engine.get(), &TEngine::TerminateRequested, [&] { ended = true; });
        f.Action("Desativar1").trigger();
        QCOMPARE(ended, ends);
        QCOMPARE(f.dialogs.Questions(),
                 QStringList(questions, QStringLiteral("Deseja realmente desativar o Pulsim ?")));
        QCOMPARE(f.dialogs.PasswordPrompts(), prompts);
    }

    void altF4IsSwallowed_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("swallowed");
        QTest::addRow("Alt+F4") << int(Qt::Key_F4) << Qt::KeyboardModifiers(Qt::AltModifier) << true;
        QTest::addRow("F4 alone") << int(Qt::Key_F4) << Qt::KeyboardModifiers(Qt::NoModifier) << false;
        QTest::addRow("Ctrl+Alt+F4") << int(Qt::Key_F4) << Qt::KeyboardModifiers(Qt::AltModifier | Qt::ControlModifier)
                                     << false;
        QTest::addRow("Alt+A") << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::AltModifier) << false;
    }

    void altF4IsSwallowed()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, swallowed);
        EngineFixture f;
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        // sendEvent returns whether the engine consumed the key. Only Alt with F4 and no other
        // modifier must be consumed.
        QCOMPARE(QCoreApplication::sendEvent(f.engine.get(), &press), swallowed);
    }
};

// QTEST_MAIN supplies the application object and main for this test.
QTEST_MAIN(TestEngine)
#include "tst_engine.moc"
