#include "core/Errors.h"
#include "tests/support/ScheduledHangUpFixture.h"

#include <QTest>

using platform::PowerOffOutcome;

Q_DECLARE_METATYPE(PowerOffOutcome)

namespace {

// Monday 04/03/2024 at 07:00, the moment every case starts from.
TDateTime SevenOClock()
{
    return EncodeDateTime(2024, 3, 4, 7, 0, 0);
}

} // namespace

class TestScheduledHangUp final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aMomentMustLieAhead_data()
    {
        QTest::addColumn<TDateTime>("moment");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("06:00 today, at 07:00") << EncodeDateTime(2024, 3, 4, 6, 0, 0) << false;
        QTest::addRow("06:00 tomorrow") << EncodeDateTime(2024, 3, 5, 6, 0, 0) << true;
        QTest::addRow("this very second") << SevenOClock() << false;
        QTest::addRow("one second ahead") << EncodeDateTime(2024, 3, 4, 7, 0, 1) << true;
        QTest::addRow("no date at all") << TDateTime(0) << false;
    }

    // A refused moment leaves an earlier schedule as it was; an accepted one
    // replaces it and starts the watch.
    void aMomentMustLieAhead()
    {
        QFETCH(TDateTime, moment);
        QFETCH(bool, accepted);
        ScheduledHangUpFixture f(SevenOClock());
        const TDateTime earlier = EncodeDateTime(2024, 3, 4, 23, 0, 0);
        QVERIFY(f.flow.ScheduleHangUp(earlier, true));

        QCOMPARE(f.flow.ScheduleHangUp(moment, false), accepted);
        QVERIFY(f.flow.HangUpPending());
        QCOMPARE(f.TimerDesconexao.isActive(), true);
        QCOMPARE(f.state.ScheduledHangUpTime, accepted ? moment : earlier);
        QCOMPARE(f.state.ShutDownAfterHangUp, !accepted);
        QCOMPARE(f.flow.ScheduledHangUpTime(), f.state.ScheduledHangUpTime);
        QCOMPARE(f.flow.ShutDownAfterHangUp(), f.state.ShutDownAfterHangUp);
    }

    void refusedWithoutAnEarlierScheduleStartsNothing()
    {
        ScheduledHangUpFixture f(SevenOClock());
        QVERIFY(!f.flow.ScheduleHangUp(EncodeDateTime(2024, 3, 4, 6, 0, 0), true));
        QVERIFY(!f.flow.HangUpPending());
        QCOMPARE(f.state.ScheduledHangUpTime, 0.0);
        QVERIFY(!f.state.ShutDownAfterHangUp);
    }

    // One minute ahead: nothing before the moment, then every line is hung up,
    // the watch stops and the program goes on; the computer is switched off
    // only when asked.
    void oneMinuteAheadHangsUp_data()
    {
        QTest::addColumn<bool>("shutDown");
        QTest::addRow("box cleared") << false;
        QTest::addRow("box ticked") << true;
    }

    void oneMinuteAheadHangsUp()
    {
        QFETCH(bool, shutDown);
        ScheduledHangUpFixture f(SevenOClock());
        const std::uint32_t first = f.LineUp("Provedor");
        const std::uint32_t second = f.fake.DialUp().AddLink("Trabalho", "ppp1");
        const TDateTime moment = SevenOClock() + OneMinute;
        QVERIFY(f.flow.ScheduleHangUp(moment, shutDown));

        f.fake.Clock().AdvanceSeconds(59);
        f.flow.TimerDesconexaoTimer();
        QVERIFY(f.fake.DialUp().HangUpCalls().empty());
        QVERIFY(f.flow.HangUpPending());

        f.fake.Clock().AdvanceSeconds(1);
        f.flow.TimerDesconexaoTimer();
        QCOMPARE(f.fake.DialUp().HangUpCalls(), (std::vector<std::uint32_t>{first, second}));
        QVERIFY(!f.fake.DialUp().IsListed(first));
        QVERIFY(!f.fake.DialUp().IsListed(second));
        QVERIFY(!f.flow.HangUpPending());
        QCOMPARE(f.fake.Power().Requests(), shutDown ? 1 : 0);
        // Switched off (or not asked to): nothing to tell.
        QVERIFY(f.dialogs.Infos().isEmpty());
        QVERIFY(f.dialogs.Errors().isEmpty());
        // The schedule keeps its moment once it has fired.
        QCOMPARE(f.flow.ScheduledHangUpTime(), moment);
        QCOMPARE(f.flow.ShutDownAfterHangUp(), shutDown);

        // Later ticks (a stray one already queued) do nothing more.
        f.fake.Clock().AdvanceSeconds(1);
        f.flow.TimerDesconexaoTimer();
        QCOMPARE(f.fake.DialUp().HangUpCalls().size(), std::size_t(2));
        QCOMPARE(f.fake.Power().Requests(), shutDown ? 1 : 0);
    }

    // The computer stays on; the user reads which step stopped it. The line
    // has been hung up all the same.
    void powerOffFailures_data()
    {
        QTest::addColumn<PowerOffOutcome>("outcome");
        QTest::addColumn<QString>("message");
        QTest::addRow("no session manager")
            << PowerOffOutcome::NoSessionManager
            << QStringLiteral("Falha ao abrir configuração do direito de desligamento.");
        QTest::addRow("cannot be switched off here")
            << PowerOffOutcome::NotAvailable << QStringLiteral("Falha ao localizar direito de desligamento.");
        QTest::addRow("user not permitted")
            << PowerOffOutcome::NotPermitted << QStringLiteral("Falha ao alterar direito de desligamento.");
        QTest::addRow("request refused") << PowerOffOutcome::Refused
                                         << QStringLiteral("Falha ao alterar direito de desligamento.");
    }

    void powerOffFailures()
    {
        QFETCH(PowerOffOutcome, outcome);
        QFETCH(QString, message);
        ScheduledHangUpFixture f(SevenOClock());
        f.fake.Power().SetOutcome(outcome, "org.freedesktop.login1: motivo do teste");
        const std::uint32_t line = f.LineUp();
        QVERIFY(f.flow.ScheduleHangUp(SevenOClock() + OneMinute, true));
        f.fake.Clock().AdvanceMinutes(1);
        f.flow.TimerDesconexaoTimer();
        QVERIFY(!f.fake.DialUp().IsListed(line));
        QCOMPARE(f.fake.Power().Requests(), 1);
        QCOMPARE(f.dialogs.Infos(), QStringList{message});
    }

    // Hung up by hand before the moment and still offline then: nothing
    // happens, not even the power-off, and the watch stops.
    void noConnectionAtTheMoment()
    {
        ScheduledHangUpFixture f(SevenOClock());
        const std::uint32_t line = f.LineUp();
        QVERIFY(f.flow.ScheduleHangUp(SevenOClock() + OneMinute, true));
        f.LineDown(line);
        f.fake.Clock().AdvanceMinutes(2);
        f.flow.TimerDesconexaoTimer();
        QVERIFY(f.fake.DialUp().HangUpCalls().empty());
        QCOMPARE(f.fake.Power().Requests(), 0);
        QVERIFY(!f.flow.HangUpPending());
        QVERIFY(f.dialogs.Log().isEmpty());
    }

    // The end of a connection leaves the schedule alone: a line that comes up
    // again before the moment is hung up at the moment.
    void aNewConnectionBeforeTheMomentIsHungUp()
    {
        ScheduledHangUpFixture f(SevenOClock());
        const std::uint32_t first = f.LineUp("Provedor");
        QVERIFY(f.flow.ScheduleHangUp(SevenOClock() + 10 * OneMinute, false));
        f.fake.Clock().AdvanceMinutes(2);
        f.LineDown(first);
        f.fake.Clock().AdvanceMinutes(3);
        const std::uint32_t again = f.LineUp("Provedor");
        QVERIFY(f.flow.HangUpPending());
        f.fake.Clock().AdvanceMinutes(5);
        f.flow.TimerDesconexaoTimer();
        QCOMPARE(f.fake.DialUp().HangUpCalls(), (std::vector<std::uint32_t>{again}));
        QVERIFY(!f.fake.DialUp().IsListed(again));
    }

    void cancelDropsTheSchedule()
    {
        ScheduledHangUpFixture f(SevenOClock());
        f.LineUp();
        QVERIFY(f.flow.ScheduleHangUp(SevenOClock() + OneMinute, true));
        f.flow.CancelScheduledHangUp();
        QVERIFY(!f.flow.HangUpPending());
        QCOMPARE(f.flow.ScheduledHangUpTime(), 0.0);
        QVERIFY(!f.flow.ShutDownAfterHangUp());
        f.fake.Clock().AdvanceMinutes(2);
        f.flow.TimerDesconexaoTimer();
        QVERIFY(f.fake.DialUp().HangUpCalls().empty());
    }

    // Without a dial-up stack the hang-up's error reaches the tick's caller
    // (the error box); the watch has stopped and nothing is switched off.
    void dialUpMissingIsReported()
    {
        ScheduledHangUpFixture f(SevenOClock());
        f.LineUp();
        f.fake.DialUp().SetInstalled(false);
        QVERIFY(f.flow.ScheduleHangUp(SevenOClock() + OneMinute, true));
        f.fake.Clock().AdvanceMinutes(1);
        try {
            f.flow.TimerDesconexaoTimer();
            QFAIL("no error raised");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("Error opening rasapi.dll"));
        }
        QVERIFY(!f.flow.HangUpPending());
        QCOMPARE(f.fake.Power().Requests(), 0);
    }

    // The tick wired as the engine wires it: the timer ticks by itself, the
    // hang-up's wait lets it tick again, and it still hangs up once.
    void wiredTimerFiresOnce()
    {
        ScheduledHangUpFixture f(SevenOClock());
        f.TimerDesconexao.setInterval(10);
        int ticks = 0;
        connect(&f.TimerDesconexao, &QTimer::timeout, this, Guarded([&] {
            ++ticks;
            f.flow.TimerDesconexaoTimer();
        }));
        const std::uint32_t line = f.LineUp();
        f.fake.DialUp().SetQueriesToGo(line, 3); // the line takes a moment to drop
        QVERIFY(f.flow.ScheduleHangUp(SevenOClock() + OneMinute, false));
        QTest::qWait(30);
        QVERIFY(f.fake.DialUp().HangUpCalls().empty());
        f.fake.Clock().AdvanceMinutes(1);
        QTRY_VERIFY(!f.fake.DialUp().IsListed(line));
        QVERIFY(!f.TimerDesconexao.isActive());
        QCOMPARE(f.fake.DialUp().HangUpCalls(), (std::vector<std::uint32_t>{line}));
        QVERIFY(ticks >= 1);
    }

    void versionText_data()
    {
        QTest::addColumn<int>("platformId");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("build");
        QTest::addColumn<QString>("release");
        QTest::addColumn<QString>("text");
        QTest::addRow("Linux as the system info tells it")
            << 2 << 6 << 1 << 76 << QStringLiteral("Debian GNU/Linux 12 (bookworm)")
            << QStringLiteral("Windows NT Version 6.1\r\n (Build 76: Debian GNU/Linux 12 (bookworm))");
        QTest::addRow("old family") << 1 << 4 << 10 << 2222 << QStringLiteral(" A ")
                                    << QStringLiteral("Windows 95 Version 4.10\r\n (Build 2222:  A )");
        QTest::addRow("Win32s") << 0 << 1 << 30 << 0 << QString()
                                << QStringLiteral("Win32s Version 1.30\r\n (Build 0: )");
        QTest::addRow("unknown platform")
            << 3 << 10 << 0 << 19045 << QString() << QStringLiteral(" Version 10.0\r\n (Build 19045: )");
    }

    void versionText()
    {
        QFETCH(int, platformId);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, build);
        QFETCH(QString, release);
        QFETCH(QString, text);
        ScheduledHangUpFixture f;
        f.fake.SystemInfo().SetPlatformId(platformId);
        f.fake.SystemInfo().SetVersion(major, minor);
        f.fake.SystemInfo().SetBuild(build, release.toStdString());
        QCOMPARE(f.flow.WindowsVersionText(), text);
    }
};

QTEST_GUILESS_MAIN(TestScheduledHangUp)
#include "tst_scheduledhangup.moc"
