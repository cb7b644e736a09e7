/*
 * Exercises the scripted fakes for connectivity, clock, registry, echo, power and window lookup by
 * scripting each one and then querying it. The registry, echo, power and window tests reach the
 * service through the interface pointer from FakePlatform::Get(), and script or inspect it through
 * the matching FakePlatform accessor, so both views share one object's state. Each test also
 * checks the fake's counters or call logs; some logs keep failed calls too.
 */
#include "platform/fake/FakePlatform.h"

#include "core/DateTime.h"

#include <QTest>

#include <limits>
#include <stdexcept>

using namespace platform;

namespace {

// Result of one connectivity query: the returned online state and whatever the call left in its
// flags out parameter.
struct Query {
    bool online;
    unsigned flags;
};

// Presets flags to 0xFF so a test can see that GetConnectedState overwrote them; a failed query
// that reads back 0 shows the out value was reset.
Query Ask(FakeConnectivity& connectivity)
{
    unsigned flags = 0xFFu;
    const bool online = connectivity.GetConnectedState(flags);
    return {online, flags};
}

} // namespace

class TestFakePlatform final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void queuedAnswersComeFirstThenTheSteadyState();
    void failingConnectivityIsOfflineAndKeepsTheQueue();
    void clockStepsAddUpExactly_data();
    void clockStepsAddUpExactly();
    void settingTheClock();
    void failingRegistryWritesChangeNothing();
    void echoAnswersFollowTheScript();
    void powerAnswersAsScripted();
    void otherWindowsFollowTheScript();
};

// The three queued answers come out in queue order, then the steady state from SetFlags takes
// over: online with ConnectionModem, offline after SetFlags(0). QueryCount counts every query: 3
// queued + 2 steady + 1 offline = 6.
void TestFakePlatform::queuedAnswersComeFirstThenTheSteadyState()
{
    FakeConnectivity connectivity;
    connectivity.SetFlags(ConnectionModem);
    connectivity.QueueAnswers({{true, ConnectionLan}, {false, 0}});
    connectivity.QueueAnswer(true, 0); // online with no flags: allowed for odd cases

    const Query first = Ask(connectivity);
    QVERIFY(first.online);
    QCOMPARE(first.flags, unsigned(ConnectionLan));
    const Query second = Ask(connectivity);
    QVERIFY(!second.online);
    QCOMPARE(second.flags, 0u);
    const Query third = Ask(connectivity);
    QVERIFY(third.online);
    QCOMPARE(third.flags, 0u);
    QCOMPARE(connectivity.PendingAnswers(), std::size_t(0));
    for (int i = 0; i < 2; ++i) {
        const Query steady = Ask(connectivity);
        QVERIFY(steady.online);
        QCOMPARE(steady.flags, unsigned(ConnectionModem));
    }
    connectivity.SetFlags(0);
    QVERIFY(!Ask(connectivity).online);
    QCOMPARE(connectivity.QueryCount(), 6);
}

// A failing query reports offline with flags 0 and uses up no queued answer, so PendingAnswers
// stays 1. Once failing is off, the queued Modem answer comes first and then the steady Lan state.
// The failed query still counts, making QueryCount 3.
void TestFakePlatform::failingConnectivityIsOfflineAndKeepsTheQueue()
{
    FakeConnectivity connectivity;
    connectivity.SetFlags(ConnectionLan);
    connectivity.QueueAnswer(true, ConnectionModem);
    connectivity.SetFailing(true);
    const Query failed = Ask(connectivity);
    QVERIFY(!failed.online);
    QCOMPARE(failed.flags, 0u);
    QCOMPARE(connectivity.PendingAnswers(), std::size_t(1));
    connectivity.SetFailing(false);
    QCOMPARE(Ask(connectivity).flags, unsigned(ConnectionModem));
    QCOMPARE(Ask(connectivity).flags, unsigned(ConnectionLan));
    QCOMPARE(connectivity.QueryCount(), 3);
}

// Every row starts at 2024-03-04 10:00, the clock's default start, and repeats one step many times
// so that per-step rounding would add up. A day of seconds lands on start + 1, so encoded times
// count in days. For example 36000 × 0.1 s = 1 hour gives 11:00, 11 × -60 min goes back to 23:00
// the day before, 624 hours are 26 days to March 30, and 366 days reach 2025-03-05.
void TestFakePlatform::clockStepsAddUpExactly_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("steps");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("expected");

    const double start = EncodeDateTime(2024, 3, 4, 10, 0, 0);
    QTest::addRow("a day of seconds") << "s" << 86400 << 1.0 << start + 1;
    QTest::addRow("tenths of a second") << "s" << 36000 << 0.1 << EncodeDateTime(2024, 3, 4, 11, 0, 0);
    QTest::addRow("a week of minutes") << "min" << 7 * 1440 << 1.0 << start + 7;
    QTest::addRow("backwards over midnight") << "min" << 11 << -60.0 << EncodeDateTime(2024, 3, 3, 23, 0, 0);
    QTest::addRow("hours across a month end") << "h" << 26 * 24 << 1.0 << EncodeDateTime(2024, 3, 30, 10, 0, 0);
    QTest::addRow("a year of days") << "d" << 366 << 1.0 << EncodeDateTime(2025, 3, 5, 10, 0, 0);
}

void TestFakePlatform::clockStepsAddUpExactly()
{
    QFETCH(QString, unit);
    QFETCH(int, steps);
    QFETCH(double, step);
    QFETCH(double, expected);
    FakeClock clock;
    QCOMPARE(clock.Now(), EncodeDateTime(2024, 3, 4, 10, 0, 0));
    for (int i = 0; i < steps; ++i) {
        // Any unit other than s, min and h advances days.
        if (unit == "s")
            clock.AdvanceSeconds(step);
        else if (unit == "min")
            clock.AdvanceMinutes(step);
        else if (unit == "h")
            clock.AdvanceHours(step);
        else
            clock.AdvanceDays(step);
    }
    // Exactly the value the program's own encoding gives, not merely close.
    QCOMPARE(clock.Now(), expected);
}

// SetLocalTime changes Now and leaves error empty on success. While refused, or given NaN, it
// returns false with a message and keeps the old time. Only the accepted call appears in
// SetLocalTimeCalls, and SetNow rejects 1e9 with std::invalid_argument.
void TestFakePlatform::settingTheClock()
{
    FakeClock clock(EncodeDateTime(2024, 1, 1, 0, 0, 0));
    std::string error;
    const double target = EncodeDateTime(2024, 6, 15, 8, 30, 15);
    QVERIFY(clock.SetLocalTime(target, error));
    QVERIFY(error.empty());
    QCOMPARE(clock.Now(), target);

    clock.RefuseSetLocalTime();
    QVERIFY(!clock.SetLocalTime(EncodeDateTime(2030, 1, 1, 0, 0, 0), error));
    QCOMPARE(error, std::string("Sem permissão para acertar o relógio do sistema."));
    QCOMPARE(clock.Now(), target);

    clock.AcceptSetLocalTime();
    QVERIFY(!clock.SetLocalTime(std::numeric_limits<double>::quiet_NaN(), error));
    QVERIFY(!error.empty());
    QCOMPARE(clock.Now(), target);
    QCOMPARE(clock.SetLocalTimeCalls(), std::vector<double>{target});
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, clock.SetNow(1e9));
}

// With failing writes on, every change is refused: value writes, deletes and creating a new key,
// while reads still see the earlier state. Refused changes are not counted, so WriteCount stays at
// the one earlier write.
void TestFakePlatform::failingRegistryWritesChangeNothing()
{
    FakePlatform fake;
    IRegistry& registry = *fake.Get().registry;
    const std::string key = "\\Software\\Pulsim";
    std::string error;
    QVERIFY(registry.WriteValue(IRegistry::Root::CurrentUser, key, "A", IRegistry::Value(true), error));

    fake.Registry().SetFailingWrites(true, "Disco cheio.");
    QVERIFY(!registry.WriteValue(IRegistry::Root::CurrentUser, key, "A", IRegistry::Value(false), error));
    QCOMPARE(error, std::string("Disco cheio."));
    QVERIFY(!registry.WriteValue(IRegistry::Root::CurrentUser, key, "B", IRegistry::Value(false), error));
    QVERIFY(!registry.DeleteValue(IRegistry::Root::CurrentUser, key, "A"));
    QVERIFY(!registry.DeleteKey(IRegistry::Root::CurrentUser, key));
    QVERIFY(!registry.OpenKey(IRegistry::Root::CurrentUser, "\\Software\\Nova", true));
    // Keys that already exist still open: that is no change.
    QVERIFY(registry.OpenKey(IRegistry::Root::CurrentUser, key, true));

    QVERIFY(registry.ReadBool(IRegistry::Root::CurrentUser, key, "A"));
    QVERIFY(!registry.ReadValue(IRegistry::Root::CurrentUser, key, "B").has_value());
    QVERIFY(!registry.KeyExists(IRegistry::Root::CurrentUser, "\\Software\\Nova"));
    QCOMPARE(fake.Registry().WriteCount(), 1);

    // A single failure: the one change refused, those around it done.
    fake.Registry().SetFailingWrites(false);
    // Only the second change from here is refused: writing B is the first and passes, C is the
    // second and fails, and DeleteKey is the third and passes. The delete counts as a change, so
    // WriteCount reaches 3 with A and B.
    fake.Registry().FailChange(2, "Em uso.");
    QVERIFY(registry.WriteValue(IRegistry::Root::CurrentUser, key, "B", IRegistry::Value(true), error));
    QVERIFY(!registry.WriteValue(IRegistry::Root::CurrentUser, key, "C", IRegistry::Value(true), error));
    QCOMPARE(error, std::string("Em uso."));
    QVERIFY(registry.DeleteKey(IRegistry::Root::CurrentUser, key));
    QVERIFY(!registry.KeyExists(IRegistry::Root::CurrentUser, key));
    QCOMPARE(fake.Registry().WriteCount(), 3);
}

// Echo status is scripted per address, and unscripted addresses time out. ThrowOnSend affects one
// send, which is still logged, so Requests holds all five sends. A second close of the same handle
// counts as one bad close.
void TestFakePlatform::echoAnswersFollowTheScript()
{
    FakePlatform fake;
    IIcmp& icmp = *fake.Get().icmp;
    fake.Icmp().SetStatus(0x7F000001, icmpstatus::Success);
    fake.Icmp().SetStatus(0x0A000001, icmpstatus::DestHostUnreachable);

    const IIcmp::Handle handle = icmp.CreateHandle();
    QVERIFY(handle != IIcmp::InvalidHandle);
    const IcmpEchoReply reply = icmp.SendEcho(handle, 0x7F000001, "Pulsim", 2000);
    QCOMPARE(reply.Status, icmpstatus::Success);
    QCOMPARE(reply.Address, 0x7F000001u);
    QCOMPARE(icmp.SendEcho(handle, 0x0A000001, "x", 10).Status, icmpstatus::DestHostUnreachable);
    // Nothing scripted: no reply in time.
    QCOMPARE(icmp.SendEcho(handle, 0x0A000002, "x", 10).Status, icmpstatus::ReqTimedOut);
    fake.Icmp().ThrowOnSend("falha simulada");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, icmp.SendEcho(handle, 0x7F000001, "x", 10));
    QCOMPARE(icmp.SendEcho(handle, 0x7F000001, "x", 10).Status, icmpstatus::Success); // only the next one throws
    QCOMPARE(fake.Icmp().Requests().size(), std::size_t(5));
    QCOMPARE(fake.Icmp().Requests().front().payload, std::string("Pulsim"));
    QCOMPARE(fake.Icmp().Requests().front().timeoutMs, 2000u);
    QCOMPARE(fake.Icmp().OpenHandles(), 1);
    icmp.CloseHandle(handle);
    QCOMPARE(fake.Icmp().OpenHandles(), 0);
    icmp.CloseHandle(handle);
    QCOMPARE(fake.Icmp().BadCloses(), 1);
    // A send on a handle that is not open is a fault of the code under test.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, icmp.SendEcho(handle, 0x7F000001, "x", 10));

    // A refused CreateHandle returns InvalidHandle and is not added to HandlesCreated.
    fake.Icmp().RefuseHandles(true);
    QCOMPARE(icmp.CreateHandle(), IIcmp::InvalidHandle);
    QCOMPARE(fake.Icmp().HandlesCreated(), 1);
}

// Without scripting, PowerOff reports Started. SetOutcome sets the outcome and detail of later
// calls, and Requests counts both calls.
void TestFakePlatform::powerAnswersAsScripted()
{
    FakePlatform fake;
    IPower& power = *fake.Get().power;
    QCOMPARE(power.PowerOff().outcome, PowerOffOutcome::Started);
    fake.Power().SetOutcome(PowerOffOutcome::NotPermitted, "CanPowerOff: no");
    const PowerOffResult refused = power.PowerOff();
    QCOMPARE(refused.outcome, PowerOffOutcome::NotPermitted);
    QCOMPARE(refused.detail, std::string("CanPowerOff: no"));
    QCOMPARE(fake.Power().Requests(), 2);
}

// FindByTitle matches the whole title, not a prefix or a longer title. It lists matches in opening
// order and empties found when nothing matches. Disable fails with an error on a closed window or
// while FailDisable is set. Searches counts the unsupported search too, and DisableCalls logs
// failed calls as well.
void TestFakePlatform::otherWindowsFollowTheScript()
{
    FakePlatform fake;
    IOtherWindows& windows = *fake.Get().otherWindows;
    FakeOtherWindows& desktop = fake.OtherWindows();
    const std::uint64_t first = desktop.Open("Propriedades de Data e hora");
    desktop.Open("Propriedades de Data e hora - Ajuda");
    const std::uint64_t second = desktop.Open("Propriedades de Data e hora");

    std::vector<std::uint64_t> found;
    std::string error;
    QVERIFY(windows.FindByTitle("Propriedades de Data e hora", found, error));
    QCOMPARE(found, (std::vector<std::uint64_t>{first, second}));
    QVERIFY(windows.FindByTitle("Propriedades de Data", found, error));
    QVERIFY(found.empty());

    QVERIFY(windows.Disable(first, error));
    QVERIFY(desktop.IsDisabled(first));
    QVERIFY(!desktop.IsDisabled(second));
    desktop.Close(first);
    QVERIFY(!windows.Disable(first, error));
    QVERIFY(!error.empty());

    desktop.FailDisable("Sem meios.");
    QVERIFY(!windows.Disable(second, error));
    QCOMPARE(error, std::string("Sem meios."));
    QVERIFY(!desktop.IsDisabled(second));

    // The search itself then fails, with this message and an empty result.
    desktop.SetUnsupported("Sessão Wayland.");
    QVERIFY(!windows.FindByTitle("Propriedades de Data e hora", found, error));
    QVERIFY(found.empty());
    QCOMPARE(error, std::string("Sessão Wayland."));
    QCOMPARE(desktop.Searches().size(), std::size_t(3));
    QCOMPARE(desktop.DisableCalls(), (std::vector<std::uint64_t>{first, first, second}));
}

QTEST_GUILESS_MAIN(TestFakePlatform)
#include "tst_fakeplatform.moc"
