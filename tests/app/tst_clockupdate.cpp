/*
 * Tests the clock update that follows a detected connection. A timer tick pings the update server
 * and asks a local daytime server for UTC on a worker job. The job sets the fake platform's clock,
 * shifted by the configured zone, and moves the open access record onto the new clock. The first
 * twelve cases drive polls, ticks and the fake clock by hand through ClockFixture. The last three
 * build the whole engine through EngineFixture and let its parts run on real timers. Each `_data`
 * table feeds the slot of the same name, and QFETCH reads its columns by the names the table
 * declares.
 */
#include "app/ClockUpdate.h"
#include "app/uEngine.h"
#include "components/HKProgressBr.h"
#include "components/TimeUpdate.h"
#include "components/UpdateServer.h"
#include "core/Errors.h"
#include "tests/support/ClockUpdateFixture.h"
#include "tests/support/DaytimeServer.h"
#include "tests/support/EngineParts.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

using Mode = DaytimeServer::Mode;
// Registers Mode with the meta-type system so everyAttemptFails_data can use it as a QTest column
// type; addColumn<Mode> needs this declaration.
Q_DECLARE_METATYPE(DaytimeServer::Mode)

namespace {

// Success notice, compared verbatim with ClockNotices and the engine's notices, so every accent
// and the final full stop must match.
const QString Updated = QStringLiteral("A data e a hora de seu computador foram atualizadas com sucesso.");
// Failure notice: expected exactly once per failed job in everyAttemptFails, and never when the
// engine is torn down mid-update.
const QString Failed = QStringLiteral("Não foi possível atualizar a data e a hora de seu computador. Se isso acontecer "
                                      "com freqüência, entre em contato com o suporte.");
// The time servers' line for 04/03/2024 at the given UTC time.
QByteArray UtcTime(int hour, int minute, int second)
{
    // The date is always 2024-03-04, so every expected time below can be written as
    // EncodeDateTime(2024, 3, 4, ...).
    return DaytimeServer::NistLine(2024, 3, 4, hour, minute, second);
}

// Raised only when no echo handle can be opened (RefuseHandles), not when an echo just times out;
// see updateServerNotAnswering_data.
const QString PingError = QStringLiteral("Ocorreu um erro (Ping) ao tentar se comunicar com o servidor.");

// The engine on the fake platform with the clock update on after one
// second; the detector polls only when the test says so.
struct EngineFixture : ProgramFolderFixture {
    DialogRecorder dialogs;
    platform::FakePlatform fake;
    std::unique_ptr<TEngine> engine;

    EngineFixture()
    {
        // The settings are written before the engine is built, so it reads the clock update as on
        // with a one-second wait; the ICMP status lets the ping to UpdateServerAddress pass.
        EditConfig([](TDM& dm) {
            dm.cdsConfigAtualizarHora->SetAsBoolean(true);
            dm.cdsConfigTempoEspera->SetAsInteger(1);
        });
        fake.Icmp().SetStatus(UpdateServerAddress, platform::icmpstatus::Success);
        engine = std::make_unique<TEngine>(dm, fake.Get(), Path());
        // With the detector disabled, the line is seen as up only through the Poll in
        // ConnectAskingOnly.
        EnginePart<TNetDetect>(*engine, "NetDetect1").SetEnabled(false);
    }
    // Parts are looked up by object name, so these strings must match the names the engine gives
    // its parts.
    TTimeUpdate& TimeUpdate1() const { return EnginePart<TTimeUpdate>(*engine, "TimeUpdate1"); }
    THKProgressBar& HKPBDataHora() const { return EnginePart<THKProgressBar>(*engine, "HKPBDataHora"); }

    // The engine's client asks only the local server; then the line comes up.
    void ConnectAskingOnly(const DaytimeServer& server, quint16 timeOut)
    {
        TimeUpdate1().SetServerIPs({QStringLiteral("127.0.0.1")});
        TimeUpdate1().SetPort(server.Port());
        TimeUpdate1().SetTimeOut(timeOut);
        // The modem flag makes the next Poll see the line as up, which arms the one-second clock
        // timer.
        fake.Connectivity().SetFlags(platform::ConnectionModem);
        EnginePart<TNetDetect>(*engine, "NetDetect1").Poll();
    }
};

} // namespace

class TestClockUpdate final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows fit HourDif = -3 + fusoHorario, plus 1 with daylight saving: for example -3 + (-3)
    // + 1 = -5 in the last row.
    void hourDifFromTheSettings_data()
    {
        QTest::addColumn<int>("fusoHorario");
        QTest::addColumn<bool>("horarioVerao");
        QTest::addColumn<int>("hourDif");
        QTest::addRow("Brasília") << 0 << false << -3;
        QTest::addRow("an hour west, daylight saving") << -1 << true << -3;
        QTest::addRow("three hours east") << 3 << false << 0;
        QTest::addRow("three hours west, daylight saving") << -3 << true << -5;
    }

    // The server's date, hour and minute shifted by the zone, the clock's own seconds.
    void hourDifFromTheSettings()
    {
        QFETCH(int, fusoHorario);
        QFETCH(bool, horarioVerao);
        QFETCH(int, hourDif);
        ClockFixture f;
        // The server answers 13:00:30 UTC; only its date, hour and minute are used.
        QVERIFY(f.Serve(Mode::Answer, UtcTime(13, 0, 30)));
        f.EditConfig([&](TDM& dm) {
            dm.cdsConfigFusoHorario->SetAsInteger(fusoHorario);
            dm.cdsConfigHorarioVerao->SetAsBoolean(horarioVerao);
        });
        // Detection is at 10:00:00, so 67 s online puts the fake clock at 10:01:07; the set time
        // keeps those 07 seconds, giving 10:00:07 for Brasília (13 - 3).
        f.OnlineFor(67);
        f.Tick();
        QCOMPARE(f.TimeUpdate1->HourDif(), hourDif);
        // Exactly one SetLocalTime call: the tick makes a single update.
        QCOMPARE(f.fake.Clock().SetLocalTimeCalls().size(), std::size_t(1));
        QCOMPARE(ToQDateTime(f.fake.Clock().SetLocalTimeCalls().front()),
                 ToQDateTime(EncodeDateTime(2024, 3, 4, 13 + hourDif, 0, 7)));
        QCOMPARE(f.ClockNotices(), QStringList{Updated});
    }

    void waitAfterConnecting_data()
    {
        // When atualizarHora is off, the timer is expected to be inactive, but its interval is
        // still checked against tempoEspera.
        QTest::addColumn<bool>("atualizarHora");
        QTest::addColumn<int>("tempoEspera");
        QTest::addRow("a minute") << true << 60;
        QTest::addRow("four minutes") << true << 240;
        QTest::addRow("clock update off") << false << 60;
    }

    void waitAfterConnecting()
    {
        QFETCH(bool, atualizarHora);
        QFETCH(int, tempoEspera);
        ClockFixture f;
        f.EditConfig([&](TDM& dm) {
            dm.cdsConfigAtualizarHora->SetAsBoolean(atualizarHora);
            dm.cdsConfigAtualizarTarifa->SetAsBoolean(true);
            dm.cdsConfigTempoEspera->SetAsInteger(tempoEspera);
        });
        f.LineUp();
        f.Poll();
        QCOMPARE(f.TimerDataHora.isActive(), atualizarHora);
        QCOMPARE(f.TimerDataHora.interval(), tempoEspera * 1000);
        // The tariff timer waits the same time plus 30 s, for example 60 s gives 90000 ms.
        QCOMPARE(f.TimerTarifa.interval(), tempoEspera * 1000 + 30000);
        // No server is served here, and staying online through both waits must still raise no
        // clock notice.
        f.StayOnline(tempoEspera + 30);
        QCOMPARE(f.ClockNotices(), QStringList());
    }

    void timerStartsTheUpdateOnAWorkerThread()
    {
        ClockFixture f;
        QVERIFY(f.Serve(Mode::Answer, UtcTime(13, 0, 30)));
        // A one-second wait lets the real QTimer fire, so this case runs the tick through the
        // event loop rather than calling Tick.
        f.EditConfig([](TDM& dm) { dm.cdsConfigTempoEspera->SetAsInteger(1); });
        QThread* asked = nullptr;
        // Wraps the BeforeUpdate handler to record which thread runs it, then calls the real
        // handler so the update carries on.
        f.TimeUpdate1->BeforeUpdate = [&](QObject* s) {
            asked = QThread::currentThread();
            f.clockUpdate->TimeUpdate1BeforeUpdate(s);
        };
        f.LineUp();
        f.Poll();
        // The tick returns at once; the job does the rest.
        QTRY_COMPARE_WITH_TIMEOUT(f.ClockNotices(), QStringList{Updated}, 15000);
        // The job is joined before the thread checks so that its handle bookkeeping has finished.
        f.WaitForJob();
        QVERIFY(asked && asked != QThread::currentThread());
        QVERIFY2(!f.TimerDataHora.isActive(), "one update per connection");
        QCOMPARE(f.server->Connections(), 1);
        // A single echo with the "Pulsim" payload is sent, and its handle is closed afterwards.
        QCOMPARE(f.fake.Icmp().Requests().size(), std::size_t(1));
        QCOMPARE(f.fake.Icmp().Requests().front().payload, std::string("Pulsim"));
        QCOMPARE(f.fake.Icmp().OpenHandles(), 0);
    }

    void connectionEndedBeforeTheWait()
    {
        ClockFixture f;
        QVERIFY(f.Serve(Mode::Answer, UtcTime(13, 0, 30)));
        // A whole 30 s connection runs and ends before the one-minute wait, so the line-down stops
        // TimerDataHora before it fires.
        f.Connection(30);
        QVERIFY(!f.TimerDataHora.isActive());
        const QList<SavedAccess> before = f.SavedAccesses();
        // A tick that was already on its way finds no connection.
        f.Tick();
        QVERIFY(!f.TimerDataHora.isActive());
        QVERIFY(f.fake.Icmp().Requests().empty());
        QCOMPARE(f.server->Connections(), 0);
        QVERIFY(f.fake.Clock().SetLocalTimeCalls().empty());
        // The closed record keeps its start: a late tick moves nothing.
        QCOMPARE(f.SavedAccesses().at(0).inicio, before.at(0).inicio);
        // Only the end-of-connection cost notice appears, for one pulse at 0.11.
        QCOMPARE(f.ClockNotices(), QStringList{QStringLiteral("Essa conexão lhe custou R$ 0,1100 .")});
    }

    void clockUpdateMovesTheStart_data()
    {
        QTest::addColumn<bool>("detectarMudancaHora");
        QTest::addRow("tampering check on") << true;
        QTest::addRow("tampering check off") << false;
    }

    // Detected at 10:00:00 on a clock two minutes fast, updated 60 s later:
    // the record keeps the 60 s it had measured, on the new clock.
    void clockUpdateMovesTheStart()
    {
        QFETCH(bool, detectarMudancaHora);
        ClockFixture f;
        // 12:59:00 UTC becomes 09:59:00 local at -3 h, with the clock's own 00 seconds kept.
        QVERIFY(f.Serve(Mode::Answer, UtcTime(12, 59, 0)));
        f.EditConfig([&](TDM& dm) { dm.cdsConfigDetectarMudancaHora->SetAsBoolean(detectarMudancaHora); });
        f.LineUp();
        f.Poll();
        // The record's start is backdated 5 s before the 10:00:00 detection.
        QVERIFY(Near(f.SavedAccesses().at(0).inicio, EncodeDateTime(2024, 3, 4, 9, 59, 55)));
        f.StayOnline(60);
        f.Tick();

        // The fake clock stood at 10:01:00 and is set to 09:59:00; the start becomes 09:59:00
        // minus the 60 s measured, which is 09:58:00.
        const TDateTime newNow = EncodeDateTime(2024, 3, 4, 9, 59, 0);
        QCOMPARE(f.fake.Clock().Now(), newNow);
        const SavedAccess a = f.SavedAccesses().at(0);
        QVERIFY2(Near(a.inicio, EncodeDateTime(2024, 3, 4, 9, 58, 0)), qPrintable(ToQDateTime(a.inicio).toString()));
        QVERIFY(Near(a.fim, newNow));
        QVERIFY(Near(a.duracao, 60.0 / 86400));
        QVERIFY(Near(f.state.ConnectionStart, a.inicio));
        QVERIFY(Near(f.state.ConnectionEnd, newNow));
        // The clock reading before the update is kept in the shared state as 10:01:00.
        QVERIFY(Near(f.state.ClockBeforeUpdate, EncodeDateTime(2024, 3, 4, 10, 1, 0)));
        // The figures were recomputed over the moved record.
        QCOMPARE(a.pulsos, 1);
        QCOMPARE(a.custo, 0.11);
        QCOMPARE(f.ClockNotices(), QStringList{Updated});
        QCOMPARE(f.dialogs.Errors(), QStringList());
        QVERIFY(!f.TimerDataHora.isActive());

        // The tampering check is restarted from the new clock only when it is enabled; otherwise
        // TamperReference stays at 0.
        QCOMPARE(f.TimerDetectaMudancaHora.isActive(), detectarMudancaHora);
        QCOMPARE(f.state.TamperReference, detectarMudancaHora ? newNow : TDateTime(0));

        // The connection goes on from the new clock.
        f.StayOnline(15);
        // The duration goes on from the moved start: 60 + 15 = 75 s.
        QVERIFY(Near(f.SavedAccesses().at(0).duracao, 75.0 / 86400));
    }

    void figuresCoverTheMovedRecord_data()
    {
        // utcMinute counts from 12:00 UTC, so 63 stands for 13:03; inicio is the expected moved
        // start.
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("utcMinute");
        QTest::addColumn<TDateTime>("inicio");
        QTest::addColumn<int>("pulsos");
        // Detected at 10:00:00, one minute a pulse: the record's figures
        // cover exactly its moved start to its new end.
        QTest::addRow("clock fast, after the first refreshes") << 70 << 59 << EncodeDateTime(2024, 3, 4, 9, 58, 0) << 2;
        // Clock at 10:01:10, server at 13:03 UTC, so 10:03:10 local with the seconds kept;
        // 10:03:10 minus 70 s is 10:02:00, and 70 s at one minute a pulse gives 2 pulses.
        QTest::addRow("clock slow, after the first refreshes") << 70 << 63 << EncodeDateTime(2024, 3, 4, 10, 2, 0) << 2;
        // Clock at 10:00:10, server at 13:02 UTC, giving 10:02:10; minus 10 s is 10:02:00, and one
        // pulse.
        QTest::addRow("clock slow, before the first refresh") << 10 << 62 << EncodeDateTime(2024, 3, 4, 10, 2, 0) << 1;
        QTest::addRow("clock right, before the first refresh") << 10 << 60 << EncodeDateTime(2024, 3, 4, 10, 0, 0) << 1;
    }

    void figuresCoverTheMovedRecord()
    {
        QFETCH(int, seconds);
        QFETCH(int, utcMinute);
        QFETCH(TDateTime, inicio);
        QFETCH(int, pulsos);
        ClockFixture f;
        // Splits the minute count into an hour and a minute, for example 63 gives 13:03.
        QVERIFY(f.Serve(Mode::Answer, UtcTime(12 + utcMinute / 60, utcMinute % 60, 0)));
        f.EditConfig([](TDM& dm) { dm.cdsConfigMinutosPulso->SetAsInteger(1); });
        f.OnlineFor(seconds);
        f.Tick();
        const SavedAccess a = f.SavedAccesses().at(0);
        QVERIFY2(Near(a.inicio, inicio), qPrintable(ToQDateTime(a.inicio).toString()));
        QVERIFY(Near(a.duracao, seconds / 86400.0));
        QCOMPARE(a.pulsos, pulsos);
        QCOMPARE(a.custo, 0.11 * pulsos);
        // The calculator's connection start must follow the moved record, or later refreshes would
        // price the old span.
        QCOMPARE(f.calculator->InicioConexao(), a.inicio);
    }

    // The tampering check's repeat asks the servers on the worker, leaving
    // the main thread free; the start stays where the first update put it.
    void repeatAfterTamperingKeepsTheStart()
    {
        ClockFixture f;
        QVERIFY(f.Serve(Mode::Answer, UtcTime(12, 59, 0)));
        // The first update sets 10:01:00 to 09:59:00 and moves the start to 09:58:00.
        f.OnlineFor(60);
        f.Tick();
        const TDateTime inicio = f.SavedAccesses().at(0).inicio;

        // Someone sets the clock back half an hour; the check sees it.
        f.fake.Clock().SetNow(EncodeDateTime(2024, 3, 4, 9, 29, 10));
        // Stopping the check's timer leaves the manual RepeatUpdate as the only trigger; the flag
        // is raised as the check would raise it.
        f.TimerDetectaMudancaHora.stop();
        f.state.RepeatAfterTamper = true;
        QThread* asked = nullptr;
        f.TimeUpdate1->BeforeUpdate = [&](QObject* s) {
            asked = QThread::currentThread();
            f.clockUpdate->TimeUpdate1BeforeUpdate(s);
        };
        f.clockUpdate->RepeatUpdate();
        // RepeatUpdate returns while its job still runs on HKPBDataHora.
        QCOMPARE(f.HKPBDataHora->RunningJobs(), 1);

        // The server still says 12:59 UTC, so the clock goes to 09:59 with the 10 seconds it had.
        const TDateTime newNow = EncodeDateTime(2024, 3, 4, 9, 59, 10);
        QTRY_COMPARE(f.fake.Clock().Now(), newNow);
        QTRY_COMPARE(f.HKPBDataHora->RunningJobs(), 0);
        QVERIFY(asked && asked != QThread::currentThread());
        const SavedAccess a = f.SavedAccesses().at(0);
        QCOMPARE(a.inicio, inicio);
        QVERIFY(Near(a.fim, newNow));
        // The start stays at 09:58:00 and the end is 09:59:10, so 70 s.
        QVERIFY(Near(a.duracao, 70.0 / 86400));
        QVERIFY(!f.state.RepeatAfterTamper);
        QCOMPARE(f.state.TamperReference, newNow);
        QVERIFY(f.TimerDetectaMudancaHora.isActive());
        // One success notice per update and one server connection per update.
        QCOMPARE(f.ClockNotices(), (QStringList{Updated, Updated}));
        QCOMPARE(f.server->Connections(), 2);
    }

    void updateServerNotAnswering_data()
    {
        QTest::addColumn<bool>("echoRefused");
        QTest::addColumn<QStringList>("notices");
        // A timed-out echo fails quietly, while refused handles raise PingError on each attempt.
        QTest::addRow("no echo reply") << false << QStringList();
        QTest::addRow("no echo can be sent") << true << QStringList{PingError};
    }

    // Retried every TempoEspera seconds for as long as the connection lasts.
    void updateServerNotAnswering()
    {
        QFETCH(bool, echoRefused);
        QFETCH(QStringList, notices);
        ClockFixture f;
        QVERIFY(f.Serve(Mode::Answer, UtcTime(13, 0, 30)));
        f.fake.Icmp().SetStatus(UpdateServerAddress, platform::icmpstatus::ReqTimedOut);
        f.fake.Icmp().RefuseHandles(echoRefused);
        // Online from detection with no delay, so each StayOnline(60) brings the next minute's
        // tick.
        f.OnlineFor(0);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            f.StayOnline(60);
            f.Tick();
            // A failed ping leaves the timer armed at 60 s for the next attempt.
            QVERIFY(f.TimerDataHora.isActive());
            QCOMPARE(f.TimerDataHora.interval(), 60000);
        }
        // The daytime server is never asked while the ping fails.
        QCOMPARE(f.server->Connections(), 0);
        QVERIFY(f.fake.Clock().SetLocalTimeCalls().empty());
        // QTRY lets notices from the jobs arrive; there is one per attempt, hence the list twice.
        QTRY_COMPARE(f.ClockNotices(), notices + notices);

        // The server answers again: the next tick sets the clock.
        f.fake.Icmp().SetStatus(UpdateServerAddress, platform::icmpstatus::Success);
        f.fake.Icmp().RefuseHandles(false);
        f.StayOnline(60);
        f.Tick();
        // The first success stops the timer: there is one update per connection.
        QVERIFY(!f.TimerDataHora.isActive());
        QCOMPARE(f.server->Connections(), 1);
        QCOMPARE(f.ClockNotices().last(), Updated);
        // Every echo handle opened across the attempts has been closed.
        QCOMPARE(f.fake.Icmp().OpenHandles(), 0);
    }

    void everyAttemptFails_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("refuseClock");
        // How many times the local server is reached: 0 when the client points elsewhere, 5 for a
        // silent or closing server (the client's five tries), 1 when the answer is read but the
        // clock cannot be set.
        QTest::addColumn<int>("connections");
        QTest::addRow("servers refuse the connection") << Mode::Answer << false << 0;
        QTest::addRow("servers stay silent") << Mode::Silent << false << 5;
        QTest::addRow("servers close at once") << Mode::CloseAtOnce << false << 5;
        QTest::addRow("the system refuses the clock") << Mode::Answer << true << 1;
    }

    // One failure notice per job; nothing is retried and the record stays.
    void everyAttemptFails()
    {
        QFETCH(Mode, mode);
        QFETCH(bool, refuseClock);
        QFETCH(int, connections);
        ClockFixture f;
        QVERIFY(f.Serve(mode, UtcTime(13, 0, 30), 300));
        if (connections == 0)
            f.AskServersOn(DaytimeServer::ClosedPort(), 300);
        if (refuseClock)
            f.fake.Clock().RefuseSetLocalTime();
        f.OnlineFor(60);
        const TDateTime inicio = f.SavedAccesses().at(0).inicio;
        f.Tick();
        QCOMPARE(f.ClockNotices(), QStringList{Failed});
        QCOMPARE(f.server->Connections(), connections);
        QVERIFY(!f.TimerDataHora.isActive());
        QVERIFY(!f.TimerDetectaMudancaHora.isActive());
        QCOMPARE(f.SavedAccesses().at(0).inicio, inicio);
        // The clock stays at detection plus 60 s, 10:01:00.
        QCOMPARE(f.fake.Clock().Now(), EncodeDateTime(2024, 3, 4, 10, 1, 0));
    }

    void malformedAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // Each line is read but rejected: letters in the hour, month 13, a day February does not
        // have, and a line too short to hold the time.
        QTest::addRow("letters at 16-17") << QByteArray("60373 24-03-04 ab:00:30 00 0 0  50.0 UTC(NIST) *");
        QTest::addRow("month 13") << QByteArray("60373 24-13-04 13:00:30 00 0 0  50.0 UTC(NIST) *");
        QTest::addRow("31 February") << QByteArray("60373 24-02-31 13:00:30 00 0 0  50.0 UTC(NIST) *");
        QTest::addRow("short line") << QByteArray("60373 24-03-04 13:0");
    }

    // The job ends there: nothing shown, nothing retried, nothing moved.
    void malformedAnswer()
    {
        QFETCH(QByteArray, answer);
        ClockFixture f;
        QVERIFY(f.Serve(Mode::Answer, answer));
        f.OnlineFor(60);
        const TDateTime inicio = f.SavedAccesses().at(0).inicio;
        f.Tick();
        // The one connection shows the answer was read and not retried.
        QCOMPARE(f.server->Connections(), 1);
        QCOMPARE(f.ClockNotices(), QStringList());
        QCOMPARE(f.dialogs.Errors(), QStringList());
        QVERIFY(!f.TimerDataHora.isActive());
        QVERIFY(!f.TimerDetectaMudancaHora.isActive());
        QVERIFY(f.fake.Clock().SetLocalTimeCalls().empty());
        QCOMPARE(f.SavedAccesses().at(0).inicio, inicio);
    }

    // The line went down while the job waited for the update server: the
    // clock is still set, but the finished record stays as it was closed and
    // the tampering check, which watches a connection, stays off.
    void connectionEndedDuringTheUpdate()
    {
        ClockFixture f;
        QVERIFY(f.Serve(Mode::Answer, UtcTime(12, 59, 0)));
        f.OnlineFor(60);
        // Starts the job but holds it at the echo until icmp.Open, so the line can go down while
        // it waits.
        f.TickHeldAtTheEcho();
        f.LineDown();
        // This poll sees the line down and closes the record before the job goes on.
        f.Poll();
        const QList<SavedAccess> closed = f.SavedAccesses();
        f.icmp.Open();
        f.WaitForJob();

        // The clock is still set once, even though the connection has ended.
        QCOMPARE(f.fake.Clock().SetLocalTimeCalls().size(), std::size_t(1));
        const QList<SavedAccess> after = f.SavedAccesses();
        QCOMPARE(after.size(), 1);
        QCOMPARE(after.at(0).inicio, closed.at(0).inicio);
        QCOMPARE(after.at(0).fim, closed.at(0).fim);
        QCOMPARE(f.dialogs.Errors(), QStringList());
        QCOMPARE(f.ClockNotices().last(), Updated);
        QVERIFY(!f.TimerDetectaMudancaHora.isActive());
    }

    // The Daytime client makes one update at a time: a tick that comes while
    // the previous connection's update still waits puts itself off.
    void tickWhileAnUpdateRuns()
    {
        ClockFixture f;
        QVERIFY(f.Serve(Mode::Answer, UtcTime(12, 59, 0)));
        f.OnlineFor(0);
        f.TickHeldAtTheEcho();
        // A second tick while the job is held starts no new job, and the timer is re-armed at 60 s
        // instead.
        f.clockUpdate->TimerDataHoraTimer();
        QCOMPARE(f.HKPBDataHora->RunningJobs(), 1);
        QVERIFY(f.TimerDataHora.isActive());
        QCOMPARE(f.TimerDataHora.interval(), 60000);
        f.icmp.Open();
        f.WaitForJob();
        // Only the first job reached the server.
        QCOMPARE(f.server->Connections(), 1);
    }

    // ---- The engine's own clock update ----

    void engineParts()
    {
        EngineFixture f;
        const TTimeUpdate& client = f.TimeUpdate1();
        // Defaults of the engine's parts: the default server list, five tries, a 3000 ms timeout
        // and no hour shift.
        QCOMPARE(client.ServerIPs(), TTimeUpdate::DefaultServers());
        QCOMPARE(client.TryNumber(), quint8(5));
        QCOMPARE(client.ServerIPIndex(), 0);
        QCOMPARE(client.TimeOut(), quint16(3000));
        QCOMPARE(client.HourDif(), 0);
        QVERIFY(client.UpdateComputerTime());
        const THKProgressBar& runner = f.HKPBDataHora();
        // The runner works in a thread with no dialog, does not wait for the job, and can cancel
        // it.
        QVERIFY(runner.InThread());
        QVERIFY(!runner.ShowDialog());
        QVERIFY(!runner.WaitTillFinish());
        QVERIFY(runner.CanCancel());
        QCOMPARE(runner.UpdateTImes(), 200);
        QCOMPARE(runner.FormPosition(), fpBottomRight);
    }

    void engineUpdatesTheClockAfterConnecting()
    {
        // The server is made before the engine so its port is known when ConnectAskingOnly points
        // the client at it.
        DaytimeServer server(Mode::Answer, UtcTime(13, 0, 30));
        QVERIFY(server.Ok());
        EngineFixture f;
        f.ConnectAskingOnly(server, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(f.dialogs.Notices().contains(Updated), 15000);
        QTRY_COMPARE(f.HKPBDataHora().RunningJobs(), 0);
        QCOMPARE(f.fake.Clock().SetLocalTimeCalls().size(), std::size_t(1));
        // The tampering timer follows the DetectarMudancaHora setting after a successful update.
        QCOMPARE(EnginePart<QTimer>(*f.engine, "TimerDetectaMudancaHora").isActive(),
                 f.dm.Setting(f.dm.cdsConfigDetectarMudancaHora).AsBoolean());
    }

    // A silent server would hold the update for a minute; the engine ends
    // without waiting for it.
    void engineEndsWhileAnUpdateWaits()
    {
        DaytimeServer server(Mode::Silent);
        QVERIFY(server.Ok());
        EngineFixture f;
        f.ConnectAskingOnly(server, 60000);
        // Waits until the silent server has the client's connection, so the job is inside its 60 s
        // wait.
        QTRY_COMPARE_WITH_TIMEOUT(server.Connections(), 1, 15000);
        QElapsedTimer ending;
        ending.start();
        // Destroying the engine must cancel the waiting job rather than join it for the full
        // timeout, hence the 3 s bound.
        f.engine.reset();
        QVERIFY2(ending.elapsed() < 3000, qPrintable(QStringLiteral("%1 ms").arg(ending.elapsed())));
        // The cut-off job neither sets the clock nor reports a failure or an error.
        QVERIFY(f.fake.Clock().SetLocalTimeCalls().empty());
        QVERIFY(!f.dialogs.Notices().contains(Failed));
        QCOMPARE(f.dialogs.Errors(), QStringList());
    }
};

// Builds the application object and runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestClockUpdate)
#include "tst_clockupdate.moc"
