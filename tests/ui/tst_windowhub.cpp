/*
 * Tests for TWindowHub, which keeps at most one of each program window, creates it on first
 * request, brings it back on later ones and drops its reference when the window goes. HubFixture
 * wires a fake platform and clock, the scheduled hang-up parts, FakeEngineServices over the
 * folder's data module, registry options, and finally the hub over that engine. Each slot drives
 * the hub and checks what it returns, the widgets it built, or the calls the fake engine recorded.
 * Windows are held in QPointer so a test can see when one is destroyed rather than just hidden.
 */
#include "ui/WindowHub.h"

#include "app/RegistryOptions.h"
#include "core/Format.h"
#include "data/uDM.h"
#include "platform/fake/FakePlatform.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/FakeEngineServices.h"
#include "tests/support/ProgramFolderFixture.h"
#include "tests/support/ScheduledHangUpFixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

namespace {

// The hub over the engine as the windows see it, on the fake clock.
class HubFixture : public ProgramFolderFixture {
public:
    DialogRecorder dialogs;
    // Members are built in declaration order: fake exists before schedule and engine take it, and
    // engine before hub; dm comes from the base fixture, which is built first.
    platform::FakePlatform fake;
    ScheduledHangUpParts schedule{fake};
    FakeEngineServices engine{dm, fake.Clock()};
    TRegistryOptions registryOptions{fake.Registry(), QStringLiteral("/opt/pulsim/pulsim")};
    TWindowHub hub{engine};

    HubFixture()
    {
        // Brazilian formatting makes the summary's cost read "R$ 0,11" rather than a
        // locale-dependent form.
        SetFormatSettings(TFormatSettings::Brazilian());
        // The fake clock is set to 10:00, after the 09:00–09:01 access the summary test records,
        // so the access already lies in the past.
        fake.Clock().SetNow(EncodeDateTime(2005, 3, 15, 10, 0, 0));
        // The engine takes pointers to these fixture members, so they must be set before any
        // window that reads them is shown.
        engine.scheduleControl = &schedule.flow;
        engine.registryOptions = &registryOptions;
    }

    // Looks the cost label up by object name inside the summary window, so it only has a label to
    // read after ShowSummary has built that window.
    QString SummaryCost() const { return hub.Summary()->findChild<QLabel*>(QStringLiteral("lblCusto"))->text(); }
};

} // namespace

class TestWindowHub final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mainWindowIsOneAndComesBack()
    {
        HubFixture f;
        // No main window exists until the first ShowMainWindow call.
        QVERIFY(!f.hub.MainWindow());
        f.hub.ShowMainWindow();
        const QPointer<TfrmPrincipal> first = f.hub.MainWindow();
        QVERIFY(first);
        QVERIFY(QTest::qWaitForWindowExposed(first));
        f.hub.ShowMainWindow();
        QCOMPARE(f.hub.MainWindow(), first.data());

        // A second start or the tray brings a minimised window back.
        first->showMinimized();
        QVERIFY(first->isMinimized());
        f.hub.ShowMainWindow();
        QVERIFY(!first->isMinimized());
        QVERIFY(first->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(first));

        // Closed, it is gone; the next request opens a new one.
        QVERIFY(first->close());
        // Polled, because the window may be destroyed only after close() has returned, once the
        // event loop runs.
        QTRY_VERIFY(first.isNull());
        QVERIFY(!f.hub.MainWindow());
        f.hub.ShowMainWindow();
        QVERIFY(f.hub.MainWindow());
    }

    // F1 in a window the hub opens shows that window's help section.
    void f1OpensTheWindowsHelpSection_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("anchor");
        QTest::addRow("main window") << "main"
                                     << "principal";
        QTest::addRow("summary") << "summary"
                                 << "resumo";
        QTest::addRow("scheduled disconnection") << "schedule"
                                                 << "desconexao";
        QTest::addRow("tariff update") << "update"
                                       << "atualizacao-tarifas";
        QTest::addRow("tariff update log") << "log"
                                           << "log-atualizacao";
    }

    void f1OpensTheWindowsHelpSection()
    {
        QFETCH(QString, window);
        QFETCH(QString, anchor);
        HubFixture f;
        QWidget* shown = nullptr;
        // Shown twice: a window the hub shows again keeps one F1.
        for (int time = 0; time < 2; ++time) {
            if (window == QLatin1String("main")) {
                f.hub.ShowMainWindow();
                shown = f.hub.MainWindow();
            } else if (window == QLatin1String("summary")) {
                f.hub.ShowSummary();
                shown = f.hub.Summary();
            } else if (window == QLatin1String("schedule")) {
                f.hub.ShowScheduleWindow();
                shown = f.hub.ScheduleWindow();
            } else if (window == QLatin1String("update")) {
                f.hub.ShowTariffUpdateWindow();
                shown = f.hub.TariffUpdateWindow();
            } else {
                f.hub.ShowUpdateLogWindow({});
                shown = f.hub.UpdateLogWindow();
            }
        }
        QVERIFY(shown);
        shown->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shown));
        // The key goes to whatever holds focus inside the window, or to the window itself when
        // nothing does.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shown, Qt::Key_F1);
        // Exactly one ShowHelp entry is expected, naming that window's section; a doubled handler
        // would record two.
        QCOMPARE(f.engine.calls.filter(QStringLiteral("ShowHelp")), QStringList{QStringLiteral("ShowHelp ") + anchor});
    }

    void summaryIsCreatedShownRefreshedAndClosed()
    {
        HubFixture f;
        // Cost 0.11 is what the summary shows first; the returned bookmark lets the test edit this
        // same record below.
        f.engine.connectionRecord = f.AddAccess(QStringLiteral("joao"), EncodeDateTime(2005, 3, 15, 9, 0, 0),
                                                EncodeDateTime(2005, 3, 15, 9, 1, 0), 0.11);
        QVERIFY(!f.hub.SummaryExists());
        QVERIFY(!f.hub.SummaryVisible());
        // Refreshing with no summary open must not create one.
        f.hub.RefreshSummary(); // nothing to refresh
        QVERIFY(!f.hub.SummaryExists());

        f.hub.ShowSummary();
        QVERIFY(f.hub.SummaryExists());
        QVERIFY(f.hub.SummaryVisible());
        const QPointer<TfrmResumo> summary = f.hub.Summary();
        QCOMPARE(f.SummaryCost(), QStringLiteral("R$ 0,11"));
        f.hub.ShowSummary();
        QCOMPARE(f.hub.Summary(), summary.data());

        // Changes the stored cost to 0.22 and posts it, so the refresh below has new data to show.
        f.dm.cdsAcessos->GotoBookmark(f.engine.connectionRecord);
        f.dm.cdsAcessos->Edit();
        f.dm.cdsAcessosCusto->SetAsFloat(0.22);
        f.dm.cdsAcessos->Post();
        f.hub.RefreshSummary();
        QCOMPARE(f.SummaryCost(), QStringLiteral("R$ 0,22"));

        // Closing destroys it at once: the next summary is a new window.
        f.hub.CloseSummary();
        // Checked without polling: CloseSummary destroys the window before it returns.
        QVERIFY(summary.isNull());
        QVERIFY(!f.hub.SummaryExists());
        QVERIFY(!f.hub.SummaryVisible());
    }

    // At most one schedule window, not modal, brought to the front; closed,
    // it is gone and the next request opens a new one.
    void scheduleWindowIsOne()
    {
        HubFixture f;
        QVERIFY(f.hub.CanShowScheduleWindow());
        QVERIFY(!f.hub.ScheduleWindow());
        f.hub.ShowScheduleWindow();
        const QPointer<TfrmAgendarDesconexao> first = f.hub.ScheduleWindow();
        QVERIFY(first);
        QVERIFY(QTest::qWaitForWindowActive(first));
        QVERIFY(!first->isModal());
        f.hub.ShowScheduleWindow();
        QCOMPARE(f.hub.ScheduleWindow(), first.data());

        QVERIFY(first->close());
        QTRY_VERIFY(first.isNull());
        QVERIFY(!f.hub.ScheduleWindow());
        f.hub.ShowScheduleWindow();
        QVERIFY(f.hub.ScheduleWindow());
    }

    void settingsCommandsOpenTheirWindows_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("window");
        QTest::addRow("security options") << "actSeguranca"
                                          << "TfrmSeguranca";
        QTest::addRow("allowed users") << "actUsuarios"
                                       << "TfrmUsuarios";
        QTest::addRow("phone and tariff") << "actTelefone"
                                          << "TfrmTelefone";
        QTest::addRow("general options") << "actOpcoes"
                                         << "TfrmOpcoes";
        QTest::addRow("date and time") << "actDataHora"
                                       << "TfrmDataHora";
    }

    // The main window's settings commands open their windows, modally, over
    // it; their buttons and menu items are available.
    void settingsCommandsOpenTheirWindows()
    {
        QFETCH(QString, command);
        QFETCH(QString, window);
        HubFixture f;
        f.hub.ShowMainWindow();
        TfrmPrincipal* main = f.hub.MainWindow();
        QString shown;
        // A zero-delay timer fires inside the event loop the modal window runs, so this lambda
        // sees the open dialog; if none is open, shown stays empty and the comparison fails.
        QTimer::singleShot(0, main, [&shown] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            shown = QString::fromLatin1(modal->metaObject()->className());
            // Queued so reject runs after the lambda returns, still inside the modal loop, letting
            // trigger() return.
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
        });
        QAction* action = main->findChild<QAction*>(command);
        QVERIFY(action);
        QVERIFY(main->CommandAvailable(action));
        action->trigger();
        QCOMPARE(shown, window);
        // After the reject no modal window is left.
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The tariff update's windows, one each, driven the way the flow drives
    // them; each reference is cleared when its window closes.
    void tariffUpdateWindows()
    {
        HubFixture f;
        QVERIFY(f.hub.CanShowTariffUpdateWindow());
        QVERIFY(!f.hub.TariffUpdateWindowOpen());
        QVERIFY(!f.hub.UpdateLogWindowOpen());
        // Nothing open: nothing to change, nothing created.
        f.hub.SetTariffUpdateProgress(10, 20);
        f.hub.AppendToUpdateLogWindow({QStringLiteral("linha")});
        f.hub.ClearUpdateLogWindow();
        QVERIFY(!f.hub.TariffUpdateWindow());
        QVERIFY(!f.hub.UpdateLogWindow());

        f.hub.ShowTariffUpdateWindow();
        const QPointer<TfrmAtualizacao> update = f.hub.TariffUpdateWindow();
        QVERIFY(update);
        QVERIFY(f.hub.TariffUpdateWindowOpen());
        f.hub.ShowTariffUpdateWindow();
        QCOMPARE(f.hub.TariffUpdateWindow(), update.data());
        // The progress call sets both the bar's maximum (10000) and its value (4096).
        f.hub.SetTariffUpdateProgress(4096, 10000);
        QCOMPARE(update->ProgressBar()->maximum(), 10000);
        QCOMPARE(update->ProgressBar()->value(), 4096);

        f.hub.ShowUpdateLogWindow({QStringLiteral("a"), QString()});
        const QPointer<TfrmLogAtualizacao> log = f.hub.UpdateLogWindow();
        QVERIFY(log);
        QVERIFY(log->isVisible());
        f.hub.AppendToUpdateLogWindow({QStringLiteral("b"), QString()});
        // The four strings a, empty, b, empty come out as "a\n\nb\n", so empty strings are kept as
        // empty lines.
        QCOMPARE(log->Memo()->toPlainText(), QStringLiteral("a\n\nb\n"));
        f.hub.ClearUpdateLogWindow();
        QCOMPARE(log->Memo()->toPlainText(), QString());
        // Showing the log again reuses the same window and replaces its text with the new lines,
        // leaving just "c".
        f.hub.ShowUpdateLogWindow({QStringLiteral("c")});
        QCOMPARE(f.hub.UpdateLogWindow(), log.data());
        QCOMPARE(log->Memo()->toPlainText(), QStringLiteral("c"));

        // Closing only the update window also destroys the log window; both pointers are polled
        // until null.
        QVERIFY(update->close());
        QTRY_VERIFY(update.isNull() && log.isNull());
        QVERIFY(!f.hub.TariffUpdateWindowOpen());
        QVERIFY(!f.hub.UpdateLogWindowOpen());
    }
};

QTEST_MAIN(TestWindowHub)
#include "tst_windowhub.moc"
