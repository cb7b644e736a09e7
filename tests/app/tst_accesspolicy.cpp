/*
 * Tests of the access policy, run on the fake platform with no GUI. Each test builds a
 * PolicyFixture, which joins the policy to the fake clock, system info, registry, other-windows
 * list and serial ports, and routes the dial-up component through the hang-up helper. A test sets
 * configuration switches, users, clock and fake state first. It then calls the policy's apply or
 * watch methods directly, or delivers timer ticks the way the engine does. Finally it compares the
 * notices and errors the dialog recorder collected, the modem's block and what the fakes counted.
 */
#include "app/AccessPolicy.h"
#include "app/HangUp.h"
#include "app/SystemRestrictions.h"
#include "components/DialUp.h"
#include "components/ModemControl.h"
#include "components/PhoneTax.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "data/uDM.h"
#include "platform/fake/FakePlatform.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/ProgramFolderFixture.h"

#include <QTest>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace {

using Root = platform::IRegistry::Root;

// The name the fake reports as the logged-on user; the allowed-list rows below depend on its exact
// spelling and letter case.
const QString Guest = QStringLiteral("Maria");
// Notice texts are compared whole, so any change of wording in the policy must be matched here.
const QString MultiPulseBlocked =
    QStringLiteral("Acesso à internet bloqueado. Não é permitido acessar em horários com multimedição de pulsos.");
const QString MultiPulseNotBlocked = QStringLiteral(
    "Não é permitido acessar a internet em horários com multimedição de pulsos. Porém, não foi possível bloquear o "
    "modem.");
const QString NotAllowedNotBlocked =
    QStringLiteral("O usuário logado não possui permissão para acessar à internet. Porém, não foi possível bloquear o "
                   "modem. Verifique se a configuração da porta do modem está correta.");
const QString AllowedNotFreed =
    QStringLiteral("O usuário logado possui permissão para acessar à internet. Porém, não foi possível desbloquear o "
                   "modem. Verifique se a configuração da porta do modem está correta.");
// The two guard cut notices: one for an account that is not allowed, one for multi-pulse hours.
const QString IntruderCut =
    QStringLiteral("Desconexão automática... O usuário logado não tem permissão para acessar a internet.");
const QString MultiPulseCut = QStringLiteral(
    "Desconexão automática... O acesso à internet está bloqueado em horários com multimedição de pulsos.");
const QString Tampering = QStringLiteral("Uma mudança de data/hora não autorizada foi detectada e registrada no log "
                                         "de operações. A data/hora será atualizada novamente.");
const QString WindowDisabled =
    QStringLiteral("A alteração de Data e hora foi desabilitada pelo administrador do Pulsim. Pressione \"ESC\" para "
                   "fechar a janela de propriedades de Data e hora.");
const QString WatchFailed = QStringLiteral("Não foi possível desabilitar a janela de Propriedades de Data e hora.");

// The refusal names the logged-on user in double quotes.
QString Refused(const QString& user)
{
    return QStringLiteral("O acesso à internet está bloqueado. O usuário logado \"") + user +
           QStringLiteral("\" não tem permissão para acessar a internet.");
}

QString Welcome(const QString& user)
{
    return QStringLiteral("Oi ") + user + QStringLiteral(". Seja bem-vindo(a)! O acesso à internet está liberado.");
}

// Monday 04/03/2024 10:00 is a multi-pulse hour; the Sunday before is
// reduced-rate all day.
TDateTime MultiPulseHour()
{
    return EncodeDateTime(2024, 3, 4, 10, 0, 0);
}

TDateTime ReducedRateHour()
{
    return EncodeDateTime(2024, 3, 3, 10, 0, 0);
}

// The flow alone on the fake platform, in a temporary program folder, with
// the components and timers it is given and its ticks wired the way the
// engine wires them (through Guarded, so an error reaches the error box).
class PolicyFixture : public ProgramFolderFixture {
public:
    // Collects every notice and error box the policy shows, in order; tests compare these lists.
    DialogRecorder dialogs;
    platform::FakePlatform fake;
    // Shared connection state: the tampering test sets its reference time and reads whether a
    // repeat after tampering was flagged.
    TConnectionState state;
    TPhoneTax PhoneTax1{fake.Clock()};
    TModemControl ModemControl1{fake.SerialPorts()};
    TDialUp DialUp1{fake.DialUp()};
    // The hang-up helper works through DialUp1, which is why the constructor forwards DialUp1's
    // active-connection events to it.
    THangUp hangUp{DialUp1};
    // The fixture only sets their intervals; each test starts the timers it needs and mostly
    // delivers ticks by hand instead of waiting for them.
    QTimer TimerConexaoPirata, TimerHorarioBloqueado, TimerDetectaMudancaHora;
    // Counts calls of the UpdateNow action, which tampering should trigger exactly once.
    int updates = 0;
    // Each SetRunAtStartup argument in call order, so a test can count re-applications as well as
    // check their value.
    QList<bool> runAtStartup;
    // Built last, in the constructor body, so the format settings, clock and user are already in
    // place when the policy is created.
    std::unique_ptr<TAccessPolicy> policy;

    PolicyFixture()
    {
        SetFormatSettings(TFormatSettings::Brazilian());
        // The default moment is a multi-pulse hour; tests that need reduced-rate time set the
        // clock again.
        fake.Clock().SetNow(MultiPulseHour());
        fake.SystemInfo().SetLoggedOnUserName(Guest.toStdString());
        // Without this forwarding, the connections DialUp1 enumerates would never reach the
        // hang-up helper, and the guards would hang nothing up.
        DialUp1.OnActiveConnection = [this](QObject* sender, quint32 handle, TRasConnStatus& status,
                                            const QString& text, const QString& entry, const QString& type,
                                            const QString& device) {
            hangUp.DialUp1ActiveConnection(sender, handle, status, text, entry, type, device);
        };
        TimerConexaoPirata.setInterval(500);
        TimerHorarioBloqueado.setInterval(1000);
        TimerDetectaMudancaHora.setInterval(1000);
        // The actions stand in for the engine's own, recording calls rather than doing anything.
        TAccessPolicy::TActions actions;
        actions.UpdateNow = [this] { ++updates; };
        actions.SetRunAtStartup = [this](bool on) { runAtStartup << on; };
        policy = std::make_unique<TAccessPolicy>(
            dm, fake.Clock(), fake.SystemInfo(), fake.Registry(), fake.OtherWindows(), state, PhoneTax1, ModemControl1,
            hangUp, TAccessPolicy::TTimers{TimerConexaoPirata, TimerHorarioBloqueado, TimerDetectaMudancaHora},
            std::move(actions));
    }

    // Takes a pointer to the TDM field member so one helper can set any boolean switch through
    // EditConfig.
    void SetSwitch(TField* TDM::*field, bool on)
    {
        EditConfig([&](TDM& d) { (d.*field)->SetAsBoolean(on); });
    }

    // A tick as the engine delivers it: an error goes to the error box.
    template <class Tick>
    void Deliver(Tick tick)
    {
        // RunGuarded turns an exception thrown by the tick into an error box, so errors show up in
        // dialogs.Errors() just as they would in the engine.
        RunGuarded([&] { ((*policy).*tick)(); });
    }

    // A tick of a timer that may have stopped itself: a stopped timer does
    // not tick.
    template <class Tick>
    void TickIfRunning(const QTimer& timer, Tick tick)
    {
        // Lets the tampering test model several ticks after the timer has stopped itself, where
        // later ticks must not happen.
        if (timer.isActive())
            Deliver(tick);
    }

    // Empty when the value does not exist in the current user's store, as on old Windows where the
    // hide option writes nothing.
    std::optional<platform::IRegistry::Value> Policy(const char* key, const char* name)
    {
        return fake.Registry().ReadValue(Root::CurrentUser, key, name);
    }
};

// Registry DWORD values are held as int64 in the value variant.
platform::IRegistry::Value Dword(int value)
{
    return std::int64_t(value);
}

} // namespace

class TestAccessPolicy final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the two switches, the allowed users, the hour, whether the modem port exists,
    // and the expected notices and block.
    void accessPolicy_data()
    {
        QTest::addColumn<bool>("bloquearInternet");
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<bool>("bloquearMulti");
        QTest::addColumn<bool>("multiPulseHour");
        QTest::addColumn<bool>("portMissing");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<bool>("blocked");

        const QStringList none;
        QTest::addRow("no option on") << false << none << false << true << false << QStringList{Welcome(Guest)}
                                      << false;
        // Blocking is on and nobody is listed, so the user is refused and the modem blocked.
        QTest::addRow("empty allowed list refuses everybody")
            << true << none << false << true << false << QStringList{Refused(Guest)} << true;
        QTest::addRow("listed user") << true << QStringList{QStringLiteral("Joao"), Guest} << false << true << false
                                     << QStringList{Welcome(Guest)} << false;
        QTest::addRow("letter case counts") << true << QStringList{QStringLiteral("maria")} << false << true << false
                                            << QStringList{Refused(Guest)} << true;
        QTest::addRow("part of the name is not enough") << true << QStringList{QStringLiteral("Mar")} << false << true
                                                        << false << QStringList{Refused(Guest)} << true;
        // The port does not exist, so the block cannot be taken: the notice says so, and the modem
        // stays unblocked.
        QTest::addRow("port cannot be taken")
            << true << none << false << true << true << QStringList{NotAllowedNotBlocked} << false;
        QTest::addRow("both rules, unlisted user, multi-pulse hour")
            << true << none << true << true << false << QStringList{Refused(Guest), MultiPulseBlocked} << true;
        QTest::addRow("multi-pulse rule in reduced-rate time")
            << false << none << true << false << false << QStringList{Welcome(Guest)} << false;
        // The user is welcomed first, then the multi-pulse block follows, so both notices appear
        // in that order.
        QTest::addRow("multi-pulse rule in a multi-pulse hour")
            << false << none << true << true << false << QStringList{Welcome(Guest), MultiPulseBlocked} << true;
        QTest::addRow("multi-pulse rule, port missing")
            << false << none << true << true << true << QStringList{Welcome(Guest), MultiPulseNotBlocked} << false;
    }

    void accessPolicy()
    {
        QFETCH(bool, bloquearInternet);
        QFETCH(QStringList, allowed);
        QFETCH(bool, bloquearMulti);
        QFETCH(bool, multiPulseHour);
        QFETCH(bool, portMissing);
        QFETCH(QStringList, notices);
        QFETCH(bool, blocked);

        PolicyFixture f;
        f.SetSwitch(&TDM::cdsConfigBloquearInternet, bloquearInternet);
        f.SetSwitch(&TDM::cdsConfigBloquearHorarioMulti, bloquearMulti);
        f.AddUsers(allowed);
        // Chooses between the multi-pulse and reduced-rate moments for the row.
        f.fake.Clock().SetNow(multiPulseHour ? MultiPulseHour() : ReducedRateHour());
        f.ModemControl1.SetCOMPort(QStringLiteral("COM3"));
        // A missing COM3 makes opening the port fail, so the block never holds.
        f.fake.SerialPorts().SetExists("COM3", !portMissing);

        f.policy->ApplyAccessPolicy();
        QCOMPARE(f.dialogs.Notices(), notices);
        QCOMPARE(f.ModemControl1.Blocked(), blocked);
        // A block is the port held open by this program, so the fake's hold state must agree with
        // the modem control.
        QCOMPARE(f.fake.SerialPorts().HeldByUs("COM3"), blocked);
        // Refusals and failed blocks arrive as notices; none of these rows may produce an error
        // box.
        QVERIFY(f.dialogs.Errors().isEmpty());
    }

    // The policy frees what it held once the account is allowed, and an
    // allowed account in a multi-pulse hour has the port freed for a moment
    // and taken again.
    void policyRunsAgain()
    {
        PolicyFixture f;
        f.SetSwitch(&TDM::cdsConfigBloquearInternet, true);
        f.policy->ApplyAccessPolicy();
        QVERIFY(f.ModemControl1.Blocked());

        f.AddUsers({Guest});
        f.policy->ApplyAccessPolicy();
        QVERIFY(!f.ModemControl1.Blocked());
        // Allowing the user frees the port the first apply held, which is one release.
        QCOMPARE(f.fake.SerialPorts().ReleaseCalls(), 1);

        f.SetSwitch(&TDM::cdsConfigBloquearHorarioMulti, true);
        f.policy->ApplyAccessPolicy();
        // Trace: the third apply welcomes and blocks (open 2, with nothing to release); the fourth
        // frees the port and takes it again (release 2, open 3).
        f.policy->ApplyAccessPolicy();
        QVERIFY(f.ModemControl1.Blocked());
        QCOMPARE(f.fake.SerialPorts().ReleaseCalls(), 2);
        QCOMPARE(f.fake.SerialPorts().OpenCalls().size(), size_t(3));
        QCOMPARE(f.dialogs.Notices(), (QStringList{Refused(Guest), Welcome(Guest), Welcome(Guest), MultiPulseBlocked,
                                                   Welcome(Guest), MultiPulseBlocked}));
    }

    void modemThatCannotBeFreed()
    {
        PolicyFixture f;
        f.SetSwitch(&TDM::cdsConfigBloquearInternet, true);
        f.policy->ApplyAccessPolicy();
        // A throwing open-port handler makes freeing the modem fail; the test then expects only
        // the notice that it could not be freed.
        f.ModemControl1.OnOpenPort = [](QObject*) { throw std::runtime_error("handler failed"); };
        f.AddUsers({Guest});
        // Clearing drops the earlier refusal, so only the second apply's notices are compared.
        f.dialogs.Clear();
        f.policy->ApplyAccessPolicy();
        QCOMPARE(f.dialogs.Notices(), QStringList{AllowedNotFreed});
    }

    void guards_data()
    {
        QTest::addColumn<bool>("intruder");
        QTest::addColumn<QString>("notice");
        QTest::addRow("account not allowed") << true << IntruderCut;
        QTest::addRow("multi-pulse hours") << false << MultiPulseCut;
    }

    // A guard hangs every line up, says so and blocks the modem; while the
    // dialler still holds the port the block fails and the guard ticks
    // again, until the block holds.
    void guards()
    {
        QFETCH(bool, intruder);
        QFETCH(QString, notice);
        PolicyFixture f;
        // Each row drives one guard: its own timer and its own tick method.
        QTimer& guard = intruder ? f.TimerConexaoPirata : f.TimerHorarioBloqueado;
        const auto tick =
            intruder ? &TAccessPolicy::TimerConexaoPirataTimer : &TAccessPolicy::TimerHorarioBloqueadoTimer;
        const quint32 first = f.fake.DialUp().AddLink("Provedor", "ppp0");
        const quint32 second = f.fake.DialUp().AddLink("Trabalho", "ppp1");
        // With COM2 held by another process in this fixture, the block fails and the guard keeps
        // ticking.
        f.fake.SerialPorts().HoldElsewhere("COM2");
        guard.start();

        f.Deliver(tick);
        // Both lines are hung up on the first tick, in the order they were added, and are no
        // longer listed.
        QCOMPARE(f.fake.DialUp().HangUpCalls(), (std::vector<std::uint32_t>{first, second}));
        QVERIFY(!f.fake.DialUp().IsListed(first));
        QVERIFY(!f.fake.DialUp().IsListed(second));
        QVERIFY(!f.ModemControl1.Blocked());
        QVERIFY(guard.isActive());

        f.Deliver(tick);
        QVERIFY(guard.isActive());

        // The port is freed elsewhere, so the third tick's block holds and the guard stops its own
        // timer.
        f.fake.SerialPorts().HoldElsewhere("COM2", false);
        f.Deliver(tick);
        QVERIFY(f.ModemControl1.Blocked());
        QVERIFY(!guard.isActive());
        QCOMPARE(f.dialogs.Notices(), (QStringList{notice, notice, notice}));
        // Still two: the later ticks found no lines left to hang up.
        QCOMPARE(f.fake.DialUp().HangUpCalls().size(), size_t(2));
        QVERIFY(f.dialogs.Errors().isEmpty());
    }

    // Both guards tick (every few milliseconds here) while a line takes its
    // time to drop: the ticks that come inside the wait do nothing, so the
    // line is hung up once and the cut told once.
    void guardsWaitForTheHangUp()
    {
        PolicyFixture f;
        const quint32 line = f.fake.DialUp().AddLink("Provedor", "ppp0");
        // The line stays listed for eight more queries, so hanging it up takes several polls.
        f.fake.DialUp().SetQueriesToGo(line, 8);
        int ticks = 0;
        for (QTimer* guard : {&f.TimerConexaoPirata, &f.TimerHorarioBloqueado}) {
            guard->setInterval(5);
            // Both guards deliver real ticks that can arrive while the outer tick is still waiting
            // for the line to drop.
            QObject::connect(guard, &QTimer::timeout, guard, [&f, &ticks, guard] {
                ++ticks;
                f.Deliver(guard == &f.TimerConexaoPirata ? &TAccessPolicy::TimerConexaoPirataTimer
                                                         : &TAccessPolicy::TimerHorarioBloqueadoTimer);
            });
        }
        f.fake.SerialPorts().HoldElsewhere("COM2"); // the outer tick does not stop the guards
        f.TimerConexaoPirata.start();
        f.TimerHorarioBloqueado.start();
        // This single delivered tick does the hang-up and the wait; the timer ticks counted
        // meanwhile must have done nothing.
        f.Deliver(&TAccessPolicy::TimerConexaoPirataTimer);
        f.TimerConexaoPirata.stop();
        f.TimerHorarioBloqueado.stop();

        QVERIFY2(ticks > 2, "the guards never ticked during the wait");
        QCOMPARE(f.fake.DialUp().HangUpCalls(), std::vector<std::uint32_t>{line});
        QCOMPARE(f.dialogs.Notices(), QStringList{IntruderCut});
        // One open attempt only: the ticks that came during the wait did not try to block the
        // modem themselves.
        QCOMPARE(f.fake.SerialPorts().OpenCalls().size(), size_t(1));
    }

    // Without a dial-up stack nothing can be hung up; the modem is blocked
    // all the same and the error is told once for the spell, not every tick.
    void guardWithoutDialUpStack()
    {
        PolicyFixture f;
        // With no dial-up stack, every attempt to list or hang up lines fails.
        f.fake.DialUp().SetInstalled(false);
        f.fake.SerialPorts().HoldElsewhere("COM2");
        f.TimerConexaoPirata.start();
        for (int i = 0; i < 3; ++i)
            f.Deliver(&TAccessPolicy::TimerConexaoPirataTimer);
        // Three failing ticks produce a single error box, yet the cut notice is shown on every
        // tick.
        QCOMPARE(f.dialogs.Errors(), QStringList{QStringLiteral("Error opening rasapi.dll.")});
        QCOMPARE(f.dialogs.Notices(), (QStringList{IntruderCut, IntruderCut, IntruderCut}));
        QVERIFY(f.TimerConexaoPirata.isActive());

        f.fake.SerialPorts().HoldElsewhere("COM2", false);
        f.Deliver(&TAccessPolicy::TimerConexaoPirataTimer);
        QVERIFY(f.ModemControl1.Blocked());
        QVERIFY(!f.TimerConexaoPirata.isActive());
        QCOMPARE(f.dialogs.Errors().size(), 1);
    }

    void tampering_data()
    {
        // The clock is set to the tamper reference plus this offset after it has run ahead by ten
        // minutes.
        QTest::addColumn<double>("secondsFromReference");
        QTest::addColumn<bool>("caught");
        QTest::addRow("set back before the last update") << -60.0 << true;
        // Even one millisecond before the reference counts as tampering.
        QTest::addRow("set back to one millisecond before it") << -0.001 << true;
        // Exactly the reference time is not before it, so it is not caught.
        QTest::addRow("set back by less than the time since it") << 0.0 << false;
        QTest::addRow("set forward") << 3600.0 << false;
    }

    void tampering()
    {
        QFETCH(double, secondsFromReference);
        QFETCH(bool, caught);
        PolicyFixture f;
        f.state.TamperReference = MultiPulseHour();
        f.fake.Clock().SetNow(MultiPulseHour());
        // A first tick with time moving forward normally must leave the timer running and trigger
        // no update.
        f.fake.Clock().AdvanceSeconds(600);
        f.TimerDetectaMudancaHora.start();

        const auto tick = &TAccessPolicy::TimerDetectaMudancaHoraTimer;
        f.TickIfRunning(f.TimerDetectaMudancaHora, tick);
        QVERIFY(f.TimerDetectaMudancaHora.isActive());
        QCOMPARE(f.updates, 0);

        f.fake.Clock().SetNow(MultiPulseHour());
        f.fake.Clock().AdvanceMilliseconds(qint64(secondsFromReference * 1000));
        for (int i = 0; i < 3; ++i)
            f.TickIfRunning(f.TimerDetectaMudancaHora, tick);
        // A caught change stops the timer, so the remaining ticks of the loop do nothing and the
        // update and notice happen once.
        QCOMPARE(f.TimerDetectaMudancaHora.isActive(), !caught);
        QCOMPARE(f.state.RepeatAfterTamper, caught);
        QCOMPARE(f.updates, caught ? 1 : 0);
        QCOMPARE(f.dialogs.Notices(), caught ? QStringList{Tampering} : QStringList());
    }

    void dateTimeWindow_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("watched");
        // Systems of major version 4 use the slashed title; version 5 and later use the other one,
        // and an exact title match is required.
        QTest::addRow("Windows 98, its title") << 4 << 10 << QStringLiteral("Propriedades de Data/hora") << true;
        QTest::addRow("Windows Me, its title") << 4 << 90 << QStringLiteral("Propriedades de Data/hora") << true;
        QTest::addRow("newer system, its title") << 5 << 0 << QStringLiteral("Propriedades de Data e hora") << true;
        QTest::addRow("newer system, the old title") << 6 << 1 << QStringLiteral("Propriedades de Data/hora") << false;
        // A title that merely begins with the watched title does not count.
        QTest::addRow("another window") << 5 << 1 << QStringLiteral("Propriedades de Data e hora - Ajuda") << false;
    }

    // The window of the system's title is disabled and the notice repeated on
    // every tick for as long as it is open; other windows are left alone.
    void dateTimeWindow()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(QString, title);
        QFETCH(bool, watched);
        PolicyFixture f;
        f.fake.SystemInfo().SetVersion(major, minor);
        const std::uint64_t window = f.fake.OtherWindows().Open(title.toStdString());
        // Two passes over an open window give two notices, one per pass.
        f.policy->WatchDateTimeWindow();
        f.policy->WatchDateTimeWindow();
        QCOMPARE(f.fake.OtherWindows().IsDisabled(window), watched);
        QCOMPARE(f.dialogs.Notices(), watched ? (QStringList{WindowDisabled, WindowDisabled}) : QStringList());

        // Once the window is closed a pass finds nothing and says nothing.
        f.fake.OtherWindows().Close(window);
        f.dialogs.Clear();
        f.policy->WatchDateTimeWindow();
        QVERIFY(f.dialogs.Notices().isEmpty());
    }

    // A desktop that gives no means to look at other windows is told once,
    // not on every tick; once a pass works, a new failure is told again.
    void dateTimeWindowUnsupported()
    {
        PolicyFixture f;
        // Every pass fails while other windows cannot be looked at; ten ticks give one notice.
        f.fake.OtherWindows().SetUnsupported("Wayland");
        for (int i = 0; i < 10; ++i)
            f.policy->TimerJanelaDataHoraTimer();
        QCOMPARE(f.dialogs.Notices(), QStringList{WatchFailed});

        // A working pass ends the spell of failures, so the next failure is told again.
        f.fake.OtherWindows().SetUnsupported({});
        f.policy->TimerJanelaDataHoraTimer();
        const std::uint64_t window = f.fake.OtherWindows().Open("Propriedades de Data e hora");
        // From here disabling fails; the two ticks leave the window enabled and tell the failure
        // once within the notices they produce.
        f.fake.OtherWindows().FailDisable("gone");
        f.policy->TimerJanelaDataHoraTimer();
        f.policy->TimerJanelaDataHoraTimer();
        QVERIFY(!f.fake.OtherWindows().IsDisabled(window));
        QCOMPARE(f.dialogs.Notices(), (QStringList{WatchFailed, WindowDisabled, WatchFailed, WindowDisabled}));
    }

    void hideOption_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<bool>("old");
        QTest::addRow("Windows 95") << 4 << 0 << true;
        QTest::addRow("Windows Me") << 4 << 90 << true;
        // Version 4.95 is still old; 4.96 is the first that counts as new.
        QTest::addRow("4.95") << 4 << 95 << true;
        QTest::addRow("4.96") << 4 << 96 << false;
        QTest::addRow("Windows 2000") << 5 << 0 << false;
        QTest::addRow("Linux 6.1") << 6 << 1 << false;
    }

    // Old Windows hides the process (no such thing here: nothing happens);
    // the others get the Task Manager policy, 1 for on and 0 for off.
    void hideOption()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(bool, old);
        PolicyFixture f;
        f.fake.SystemInfo().SetVersion(major, minor);
        QCOMPARE(f.policy->IsOldWindows(), old);
        QCOMPARE(IsOldWindows(f.fake.SystemInfo()), old);
        // Hiding the process is not available here, so the call reports failure.
        QVERIFY(!SetServiceProcess(true));

        f.policy->ApplyHideOption(true);
        QCOMPARE(f.Policy(SystemPolicyKey, "DisableTaskMgr"), old ? std::nullopt : std::optional(Dword(1)));
        f.policy->ApplyHideOption(false);
        QCOMPARE(f.Policy(SystemPolicyKey, "DisableTaskMgr"), old ? std::nullopt : std::optional(Dword(0)));
        // Two writes on new systems, one per apply; none on old ones.
        QCOMPARE(f.fake.Registry().WriteCount(), old ? 0 : 2);
    }

    // The security tick re-applies the MS-DOS prompt policy and the start-up
    // option every second, writing only a value that differs: a hand edit is
    // put right by the next tick, and an idle program writes nothing.
    void securityTick_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("runAtStartup");
        QTest::addRow("prompt blocked") << true << false;
        QTest::addRow("prompt free, start-up on") << false << true;
    }

    void securityTick()
    {
        QFETCH(bool, blocked);
        QFETCH(bool, runAtStartup);
        PolicyFixture f;
        f.SetSwitch(&TDM::cdsConfigBloquearMSDOS, blocked);
        f.SetSwitch(&TDM::cdsConfigAbrirComWindows, runAtStartup);
        f.Deliver(&TAccessPolicy::TimerSegurancaTimer);
        // The prompt policy is written as a DWORD, 1 when blocked and 0 when free.
        QCOMPARE(f.Policy(DosPromptPolicyKey, "Disabled"), std::optional(Dword(blocked)));
        QCOMPARE(f.runAtStartup, QList<bool>{runAtStartup});
        const int writes = f.fake.Registry().WriteCount();

        for (int i = 0; i < 60; ++i)
            f.Deliver(&TAccessPolicy::TimerSegurancaTimer);
        QCOMPARE(f.fake.Registry().WriteCount(), writes);
        // The start-up action runs on every tick, unlike the registry writes: 1 plus 60 calls.
        QCOMPARE(f.runAtStartup.size(), 61);

        // Edited by hand: another number, then another type.
        const std::vector<platform::IRegistry::Value> edits = {Dword(blocked ? 0 : 1), Dword(7), std::string("1"),
                                                               blocked};
        for (const platform::IRegistry::Value& edit : edits) {
            std::string error;
            QVERIFY(f.fake.Registry().WriteValue(Root::CurrentUser, DosPromptPolicyKey, "Disabled", edit, error));
            f.Deliver(&TAccessPolicy::TimerSegurancaTimer);
            QCOMPARE(f.Policy(DosPromptPolicyKey, "Disabled"), std::optional(Dword(blocked)));
        }
        QVERIFY(f.dialogs.Errors().isEmpty());
    }

    // A store that refuses writes is told once for the spell of failures; a
    // later spell is told again.
    void securityTickFailures()
    {
        PolicyFixture f;
        f.SetSwitch(&TDM::cdsConfigBloquearMSDOS, true);
        // Every write fails with this message; the error box shows it with a full stop added.
        f.fake.Registry().SetFailingWrites(true, "Disco cheio");
        for (int i = 0; i < 5; ++i) {
            f.Deliver(&TAccessPolicy::TimerSegurancaTimer);
            // After each failing tick the error list still holds only the first error.
            QCOMPARE(f.dialogs.Errors(), QStringList{QStringLiteral("Disco cheio.")});
        }
        // The start-up option is still re-applied on every failing tick.
        QCOMPARE(f.runAtStartup.size(), 5);

        f.fake.Registry().SetFailingWrites(false);
        f.Deliver(&TAccessPolicy::TimerSegurancaTimer);
        // With writes accepted again, the next tick writes the value it could not write before.
        QCOMPARE(f.Policy(DosPromptPolicyKey, "Disabled"), std::optional(Dword(1)));

        // A hand edit the store then refuses to put right: a new spell.
        std::string error;
        QVERIFY(f.fake.Registry().WriteValue(Root::CurrentUser, DosPromptPolicyKey, "Disabled", Dword(0), error));
        f.fake.Registry().SetFailingWrites(true, "Disco cheio");
        f.Deliver(&TAccessPolicy::TimerSegurancaTimer);
        f.Deliver(&TAccessPolicy::TimerSegurancaTimer);
        // The hand edit opens a new spell, so its failures add exactly one more error.
        QCOMPARE(f.dialogs.Errors().size(), 2);
    }
};

// The tests need an event loop for the timers, but no widgets.
QTEST_GUILESS_MAIN(TestAccessPolicy)

#include "tst_accesspolicy.moc"
