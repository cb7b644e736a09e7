/*
 * Tests the tracking of one connection through TrackingFixture. A poll that sees the line up opens
 * an access record, backdated 5 s before detection, and writes it at once. Later polls refresh it
 * every fifteen polls, and the poll that sees the line down closes it, shows the cost notice and
 * handles the summary window. Other cases check the shared connection state, pulses and cost, the
 * timers armed from the settings, the editing switches, and that tracking carries on when the
 * access log cannot be read or written. Times are TDateTime day fractions, so n seconds appear as
 * n / 86400.
 */
#include "app/uUtil.h"
#include "tests/support/TrackingFixture.h"

#include <QDir>
#include <QTest>

namespace {

// Shown once at the start of each connection; laterConnectionsBehaveLikeTheFirst counts three.
const QString Monitored = QStringLiteral("Esta conexão está sendo monitorada pelo Pulsim .");

} // namespace

class TestConnectionTracking final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tenSecondConnection()
    {
        TrackingFixture f;
        // Read before LineUp: the fake clock only moves through StayOnline and the Advance calls.
        const TDateTime detected = f.fake.Clock().Now();
        f.LineUp();
        f.Poll();
        // While connected, the tray animates, the schedule command is enabled and the access log
        // cannot be edited.
        QVERIFY(f.tray.Animate());
        QVERIFY(f.scheduleCommand.isEnabled());
        QVERIFY(!f.tracking->EditingControlsEnabled());
        QVERIFY(f.dm.cdsAcessos->ControlsDisabled());

        // The record is in the file from the first poll on.
        QList<SavedAccess> saved = f.SavedAccesses();
        QCOMPARE(saved.size(), 1);
        QVERIFY(Near(saved[0].inicio, detected - 5.0 / 86400));
        // The first pulse is charged from the start, 0.11 before any time passes.
        QCOMPARE(saved[0].pulsos, 1);
        QCOMPARE(saved[0].custo, 0.1100);

        f.StayOnline(10);
        f.LineDown();
        f.Poll();

        saved = f.SavedAccesses();
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved[0].usuario, QStringLiteral("usuario"));
        QVERIFY(Near(saved[0].inicio, detected - 5.0 / 86400));
        QVERIFY(Near(saved[0].fim, detected + 10.0 / 86400));
        // 5 s backdated plus 10 s online gives 15 s.
        QVERIFY(Near(saved[0].duracao, 15.0 / 86400));
        QCOMPARE(saved[0].pulsos, 1);
        QCOMPARE(saved[0].custo, 0.1100);
        QCOMPARE(saved[0].economia, 0.0);

        QCOMPARE(f.dialogs.Notices(), (QStringList{Monitored, QStringLiteral("Essa conexão lhe custou R$ 0,1100 .")}));
        QVERIFY(!f.tray.Animate());
        QCOMPARE(f.tray.IconIndex(), 0);
        QVERIFY(!f.scheduleCommand.isEnabled());
        QVERIFY(f.tracking->EditingControlsEnabled());
        QVERIFY(!f.dm.cdsAcessos->ControlsDisabled());
        // The record's bookmark is cleared to 0 once it is closed.
        QCOMPARE(f.state.ConnectionRecord, TBookmark(0));
        // The summary did not exist, so it is shown once.
        QCOMPARE(f.windows.calls, QStringList{QStringLiteral("ShowSummary")});
    }

    void connectionStateIsShared()
    {
        TrackingFixture f;
        // Preset values show what the connect poll resets (RepeatAfterTamper) and what it leaves
        // alone (ScheduledHangUpTime).
        f.state.RepeatAfterTamper = true;
        f.state.ScheduledHangUpTime = 38000.5;
        f.LineUp();
        f.Poll();
        const TDateTime detected = f.fake.Clock().Now();
        QVERIFY(!f.state.RepeatAfterTamper);
        QVERIFY(Near(f.state.ConnectionStart, detected - 5.0 / 86400));
        // The reference is the detection time itself, while ConnectionStart is backdated.
        QVERIFY(Near(f.state.ConnectReference, detected));
        QVERIFY(f.state.ConnectionRecord != 0);
        // PollCount counts the polls after the connect poll: 0, then 3 after three seconds.
        QCOMPARE(f.state.PollCount, 0);
        f.StayOnline(3);
        QCOMPARE(f.state.PollCount, 3);
        // What other flows own is left alone.
        QCOMPARE(f.state.ScheduledHangUpTime, 38000.5);
    }

    void pulsesOfAConnection_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("minutosPulso");
        QTest::addColumn<int>("pulsos");
        QTest::addColumn<double>("economia");
        QTest::addColumn<QString>("notice");
        // Multi-pulse hours: the first pulse plus 20 div 4.
        QTest::addRow("20 min 30 s at 10:00") << QDateTime(QDate(2024, 3, 4), QTime(10, 0, 5)) << 20 * 60 + 25 << 4 << 6
                                              << 0.0 << "Essa conexão lhe custou R$ 0,6600 .";
        // Two reduced-rate minutes before 06:00, eight multi-pulse after.
        QTest::addRow("05:58 for 10 min 30 s") << QDateTime(QDate(2005, 3, 7), QTime(5, 58, 5)) << 10 * 60 + 25 << 4
                                               << 3 << 0.0 << "Essa conexão lhe custou R$ 0,3300 .";
        // Reduced-rate all along: one pulse, the rest saved.
        QTest::addRow("Sunday 20 min 30 s") << QDateTime(QDate(2024, 3, 3), QTime(10, 0, 5)) << 20 * 60 + 25 << 4 << 1
                                            << 5 * 0.11 << "Essa conexão lhe custou R$ 0,1100 .";
        // 65 s plus the 5 s backdate gives 70 s; at one minute a pulse that is 2 pulses, 0.22.
        QTest::addRow("one minute a pulse, 70 s") << QDateTime(QDate(2024, 3, 4), QTime(14, 0, 5)) << 65 << 1 << 2
                                                  << 0.0 << "Essa conexão lhe custou R$ 0,2200 .";
    }

    void pulsesOfAConnection()
    {
        QFETCH(QDateTime, start);
        QFETCH(int, seconds);
        QFETCH(int, minutosPulso);
        QFETCH(int, pulsos);
        QFETCH(double, economia);
        QFETCH(QString, notice);
        // The starts end in :05 so the backdated start falls on the minute, for example 10:00:05
        // minus 5 s is 10:00:00.
        TrackingFixture f(FromQDateTime(start));
        f.EditConfig([&](TDM& dm) { dm.cdsConfigMinutosPulso->SetAsInteger(minutosPulso); });
        f.Connection(seconds);
        const QList<SavedAccess> saved = f.SavedAccesses();
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved[0].pulsos, pulsos);
        QCOMPARE(saved[0].custo, 0.11 * pulsos);
        // Compared with a tolerance because 5 * 0.11 is not exact in a double; the 5 pulses are
        // the ones the weekday row charges beyond the first.
        QVERIFY(std::fabs(saved[0].economia - economia) < 1e-9);
        QCOMPARE(f.dialogs.Notices().last(), notice);
    }

    void recordIsRefreshedEveryFifteenPolls()
    {
        TrackingFixture f;
        f.LineUp();
        f.Poll();
        const TDateTime start = f.SavedAccesses().at(0).inicio;
        f.StayOnline(14);
        // Fourteen more polls leave the end at detection, start + 5 s.
        QVERIFY(Near(f.SavedAccesses().at(0).fim, start + 5.0 / 86400));
        f.StayOnline(1);
        // The fifteenth poll refreshes it: 5 + 15 = 20 s.
        QVERIFY(Near(f.SavedAccesses().at(0).fim, start + 20.0 / 86400));
        f.windows.summaryExists = true;
        f.StayOnline(15);
        QVERIFY(Near(f.SavedAccesses().at(0).fim, start + 35.0 / 86400));
        // Only the refresh after the summary appears calls RefreshSummary.
        QCOMPARE(f.windows.calls, QStringList{QStringLiteral("RefreshSummary")});
    }

    void longUserNameIsCut()
    {
        TrackingFixture f;
        const std::string name = "um_nome_de_usuario_muito_comprido_demais";
        f.fake.SystemInfo().SetLoggedOnUserName(name);
        f.Connection(3);
        // The stored user name keeps its first 30 characters.
        QCOMPARE(f.SavedAccesses().at(0).usuario, QString::fromStdString(name).left(30));
    }

    void laterConnectionsBehaveLikeTheFirst()
    {
        TrackingFixture f;
        f.Connection(10);
        f.fake.Clock().AdvanceMinutes(30);
        f.Connection(20);
        f.fake.Clock().AdvanceMinutes(30);
        f.Connection(5);
        const QList<SavedAccess> saved = f.SavedAccesses();
        QCOMPARE(saved.size(), 3);
        for (const SavedAccess& a : saved) {
            QCOMPARE(a.pulsos, 1);
            QCOMPARE(a.custo, 0.11);
        }
        // The second connection is 20 s online plus the 5 s backdate.
        QVERIFY(Near(saved[1].duracao, 25.0 / 86400));
        QCOMPARE(f.dialogs.Notices().count(Monitored), 3);
    }

    void zeroTariffCountsPulsesWithoutCrashing()
    {
        TrackingFixture f;
        f.EditConfig([](TDM& dm) { dm.cdsConfigTarifaSelecionada->SetAsFloat(0); });
        f.Connection(9 * 60);
        const SavedAccess a = f.SavedAccesses().at(0);
        QCOMPARE(a.custo, 0.0);
        // With a zero tariff the pulses must still come out as 3 and no error may be shown.
        QCOMPARE(a.pulsos, 3);
        QCOMPARE(f.dialogs.Errors(), QStringList());
        QCOMPARE(f.dialogs.Notices().last(), QStringLiteral("Essa conexão lhe custou R$ 0,0000 ."));
    }

    void fiveDecimalTariffCountsExactPulses()
    {
        // Dividing a long call's cost by an unrounded tariff would lose pulses.
        TrackingFixture f;
        f.EditConfig([](TDM& dm) {
            dm.cdsConfigTarifaSelecionada->SetAsFloat(0.10534);
            dm.cdsConfigMinutosPulso->SetAsInteger(1);
        });
        f.Connection(30 * 3600, 60);
        const SavedAccess a = f.SavedAccesses().at(0);
        QVERIFY(a.pulsos > 1200);
        // Each pulse adds 1053 raw currency units (0.1053), so the total is an exact multiple of
        // the pulse count.
        QCOMPARE(a.custo, Currency::FromRaw(1053 * qint64(a.pulsos)).ToDouble());
        // The calculator's count must agree with the saved record.
        QCOMPARE(qint64(a.pulsos), f.calculator->Pulsos());
    }

    void timersArmedFromTheSettings()
    {
        TrackingFixture f;
        f.EditConfig([](TDM& dm) {
            dm.cdsConfigAtualizarHora->SetAsBoolean(true);
            dm.cdsConfigAtualizarTarifa->SetAsBoolean(true);
            dm.cdsConfigTempoEspera->SetAsInteger(45);
        });
        // Started beforehand so the line-down poll can be seen stopping it.
        f.TimerDetectaMudancaHora.start(1000);
        f.LineUp();
        f.Poll();
        QVERIFY(f.TimerDataHora.isActive());
        QCOMPARE(f.TimerDataHora.interval(), 45000);
        QVERIFY(f.TimerTarifa.isActive());
        // The tariff wait is 45 s plus 30 s.
        QCOMPARE(f.TimerTarifa.interval(), 75000);
        f.LineDown();
        f.Poll();
        QVERIFY(!f.TimerDataHora.isActive());
        QVERIFY(!f.TimerDetectaMudancaHora.isActive());
        QVERIFY2(f.TimerTarifa.isActive(), "the tariff update goes on after the connection");
    }

    void timersStayOffWithoutTheSettings()
    {
        TrackingFixture f;
        f.LineUp();
        f.Poll();
        QVERIFY(!f.TimerDataHora.isActive());
        QVERIFY(!f.TimerTarifa.isActive());
        QVERIFY(!f.TimerConexaoPirata.isActive());
        QVERIFY(!f.TimerHorarioBloqueado.isActive());
    }

    void guardTimers_data()
    {
        QTest::addColumn<bool>("blockUsers");
        QTest::addColumn<QString>("allowed");
        QTest::addColumn<bool>("blockMulti");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<bool>("pirate");
        QTest::addColumn<bool>("multi");
        const QDateTime weekday(QDate(2024, 3, 4), QTime(10, 0));
        const QDateTime night(QDate(2024, 3, 4), QTime(3, 0));
        // The pirate timer runs when users are blocked and the logged-on name is not in
        // cdsUsuarios; the match is case-sensitive, so "Usuario" does not allow "usuario".
        QTest::addRow("user not allowed") << true << "outro" << false << weekday << true << false;
        QTest::addRow("user allowed") << true << "usuario" << false << weekday << false << false;
        QTest::addRow("allowed differs in case") << true << "Usuario" << false << weekday << true << false;
        // The blocked-hours timer runs only when multi-pulse hours are blocked and the line comes
        // up in them: 10:00 on a weekday, not 03:00.
        QTest::addRow("multi-pulse hours refused") << false << "" << true << weekday << false << true;
        QTest::addRow("reduced-rate hours") << false << "" << true << night << false << false;
    }

    void guardTimers()
    {
        QFETCH(bool, blockUsers);
        QFETCH(QString, allowed);
        QFETCH(bool, blockMulti);
        QFETCH(QDateTime, when);
        QFETCH(bool, pirate);
        QFETCH(bool, multi);
        TrackingFixture f(FromQDateTime(when));
        // An empty name means no user row is added.
        if (!allowed.isEmpty()) {
            f.dm.cdsUsuarios->Append();
            f.dm.cdsUsuariosNome->SetAsString(allowed);
            f.dm.cdsUsuarios->Post();
        }
        f.EditConfig([&](TDM& dm) {
            dm.cdsConfigBloquearInternet->SetAsBoolean(blockUsers);
            dm.cdsConfigBloquearHorarioMulti->SetAsBoolean(blockMulti);
        });
        f.LineUp();
        f.Poll();
        QCOMPARE(f.TimerConexaoPirata.isActive(), pirate);
        QCOMPARE(f.TimerHorarioBloqueado.isActive(), multi);
    }

    void connectionRecordSurvivesOrderAndFilter()
    {
        TrackingFixture f;
        // Older accesses, then a connection while the log is sorted and
        // filtered to a period that does not contain it.
        f.Connection(5);
        f.fake.Clock().AdvanceHours(1);
        f.Connection(5);
        f.fake.Clock().AdvanceHours(1);
        // Filters the log to a 2020 period that excludes the new record.
        f.dm.FiltroUsuario = QStringLiteral("Todos");
        f.dm.InicioPeriodo = EncodeDate(2020, 1, 1);
        f.dm.FimPeriodo = EncodeDate(2020, 2, 1);
        f.dm.cdsAcessos->SetFiltered(true);
        f.LineUp();
        f.Poll();
        // Re-sorts by cost and moves the cursor to the first row, so the current row is not the
        // connection record.
        f.dm.cdsAcessos->AddIndex(QStringLiteral("TempCusto"), QStringLiteral("Custo"), true);
        f.dm.cdsAcessos->SetIndexName(QStringLiteral("TempCusto"));
        f.dm.cdsAcessos->First();
        f.StayOnline(30);
        f.LineDown();
        f.Poll();
        const QList<SavedAccess> saved = f.SavedAccesses();
        QCOMPARE(saved.size(), 3);
        QVERIFY(Near(saved[0].duracao, 10.0 / 86400));
        QVERIFY(Near(saved[1].duracao, 10.0 / 86400));
        // The connection record is still found and refreshed: 30 + 5 = 35 s, the others 5 + 5.
        QVERIFY(Near(saved[2].duracao, 35.0 / 86400));
    }

    void summaryAtTheEndOfAConnection()
    {
        TrackingFixture f;
        f.windows.summaryExists = f.windows.summaryVisible = true;
        f.Connection(5);
        // A visible summary is closed and shown again with the new connection.
        QCOMPARE(f.windows.calls, (QStringList{QStringLiteral("CloseSummary"), QStringLiteral("ShowSummary")}));

        TrackingFixture quiet;
        // With InformarGastos off, no summary call is made.
        quiet.EditConfig([](TDM& dm) { dm.cdsConfigInformarGastos->SetAsBoolean(false); });
        quiet.Connection(5);
        QCOMPARE(quiet.windows.calls, QStringList());
    }

    void editingControlsFollowTheConnection()
    {
        TrackingFixture f;
        QObject window;
        QList<bool> switched;
        f.tracking->RegisterEditingControls(&window, [&](bool enabled) { switched << enabled; });
        {
            QObject gone;
            // This object is destroyed at the end of the block, so its callback must never run.
            f.tracking->RegisterEditingControls(&gone, [](bool) { QFAIL("a closed window is never called"); });
        }
        f.Connection(2);
        // Editing is switched off on connect and back on when the line goes down.
        QCOMPARE(switched, (QList<bool>{false, true}));
    }

    void closedAccessLogIsReportedAndTrackingGoesOn()
    {
        TrackingFixture f;
        // Replaces the access file with text that is not a table, so reopening it fails.
        f.dm.cdsAcessos->Close();
        QFile::remove(f.DataFile(QStringLiteral("Acessos.cds")));
        QFile corrupt(f.DataFile(QStringLiteral("Acessos.cds")));
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        corrupt.write("{ not a table");
        corrupt.close();
        f.detector->SetInterval(5);
        f.detector->SetEnabled(true);
        f.LineUp();
        QTRY_VERIFY(f.detector->Connected());
        // Lets some of the detector's own polls run while the line is up.
        QTest::qWait(50);
        f.LineDown();
        QTRY_VERIFY(!f.detector->Connected());
        // The load error is reported, yet the tray and the log controls are restored at the end.
        QVERIFY(f.dialogs.Errors().contains(QStringLiteral("cdsAcessos: Missing data provider or data packet.")));
        QVERIFY(!f.tray.Animate());
        QVERIFY(!f.dm.cdsAcessos->ControlsDisabled());
    }

    void failedSaveBoxLetsTrackingGoOn()
    {
        // The detector polls on its own timer, one second of the call per
        // poll. The log cannot be written from the first refresh on, and the
        // error box stays open until the line is down: the polls go on under
        // the box, so the end of the call is seen when it happens.
        TrackingFixture f;
        const QString data = f.Path() + QStringLiteral("/Dados");
        const QString aside = f.Path() + QStringLiteral("/Dados.aside");
        int polls = 0;
        // Each poll advances the clock 1 s and drops the line on the 40th before tracking handles
        // it.
        f.detector->OnConnection = [&](QObject* sender) {
            f.fake.Clock().AdvanceSeconds(1);
            if (++polls == 40)
                f.LineDown();
            f.tracking->NetDetect1Connection(sender);
        };
        f.LineUp();
        f.Poll();
        // The data folder is moved aside and replaced by a plain file, so every later write fails.
        QVERIFY(QDir().rename(data, aside));
        QFile blocker(data);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        // The error box stays open until the detector sees the line down, for at most 5 s.
        f.dialogs.HoldErrorBoxUntil = [&] { return !f.detector->Connected(); };
        f.dialogs.HoldTimeoutMs = 5000;
        f.detector->SetInterval(2);
        f.detector->SetEnabled(true);
        QTRY_VERIFY(!f.detector->Connected());
        f.detector->SetEnabled(false);

        // If the polls had stopped under the box, the line would never be seen down and the hold
        // would time out.
        QVERIFY2(!f.dialogs.HeldBoxTimedOut, "the polls stopped while the error box was open");
        QCOMPARE(polls, 40);
        // The same failure at every refresh: one box.
        const QStringList errors = f.dialogs.Errors();
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.at(0).startsWith(QStringLiteral("cdsAcessos: ")));
        QCOMPARE(f.dialogs.Notices().last(), QStringLiteral("Essa conexão lhe custou R$ 0,1100 ."));

        // The record kept in memory is written once the folder is back.
        QVERIFY(QFile::remove(data));
        QVERIFY(QDir().rename(aside, data));
        // Closing the tables writes the record kept in memory, now that the folder is back.
        f.dm.CloseTables();
        const QList<SavedAccess> saved = f.SavedAccesses();
        QCOMPARE(saved.size(), 1);
        // 5 s backdated plus 40 polls of 1 s gives 45 s.
        QVERIFY(Near(saved[0].duracao, 45.0 / 86400));
        QCOMPARE(saved[0].pulsos, 1);
    }
};

// Runs each private slot as a test; the moc include serves the Q_OBJECT class declared in this
// file.
QTEST_MAIN(TestConnectionTracking)
#include "tst_connectiontracking.moc"
