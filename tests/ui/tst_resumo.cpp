/*
 * Checks the connection summary window against a temporary program folder with a fake clock. It
 * covers the current connection's duration and cost, the totals of the billing cycle that ends on
 * the configured closing day, and the window's look and life cycle. Most tests build a
 * SummaryFixture, add access records, point the fake engine's connectionRecord at one of them, and
 * open the window through Summary, which reads the figures on show() or Refresh(). One test
 * instead drives the real engine and window hub by polling the network detector by hand. Expected
 * texts use the Brazilian format set by the fixture, so costs read like "R$ 0,23".
 */
#include "ui/uResumo.h"

#include "app/TrayIcon.h"
#include "app/uEngine.h"
#include "components/NetDetect.h"
#include "core/Format.h"
#include "data/uDM.h"
#include "platform/fake/FakePlatform.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/EngineParts.h"
#include "tests/support/FakeEngineServices.h"
#include "tests/support/ProgramFolderFixture.h"
#include "ui/Look.h"
#include "ui/WindowHub.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds a TDateTime through EncodeDateTime; hour, minute and second default to zero, so At(2005,
// 3, 14, 9) is 09:00:00 on 14 March 2005.
TDateTime At(int year, int month, int day, int hour = 0, int min = 0, int sec = 0)
{
    return EncodeDateTime(year, month, day, hour, min, sec);
}

// A temporary program folder, the fake platform's clock and the engine as
// the summary sees it, with the connection's record set by the test.
class SummaryFixture : public ProgramFolderFixture {
public:
    DialogRecorder dialogs;
    platform::FakePlatform fake;
    // Declared after fake so that fake.Clock() exists when engine is built, since members are
    // initialised in declaration order; dm comes from the base class and so is ready before both.
    FakeEngineServices engine{dm, fake.Clock()};

    // Defaults to 10:00 on 15 March 2005 with closing day 20, so the current cycle runs from 21
    // February to 20 March. The tariff is set to 0.11. The Brazilian settings are set before any
    // label text is built, so decimals use a comma.
    explicit SummaryFixture(TDateTime now = At(2005, 3, 15, 10), int diaFechaConta = 20)
    {
        SetFormatSettings(TFormatSettings::Brazilian());
        fake.Clock().SetNow(now);
        EditConfig([&](TDM& dm) {
            dm.cdsConfigDiaFechaConta->SetAsInteger(diaFechaConta);
            dm.cdsConfigTarifaSelecionada->SetAsFloat(0.11);
        });
    }

    // Takes the length in seconds and turns it into the end time as seconds / SecsPerDay added to
    // the start, since TDateTime counts days. It returns the bookmark so a test can make that
    // record the connection's.
    TBookmark AddAccess(const QString& user, TDateTime inicio, double seconds, double custo)
    {
        return ProgramFolderFixture::AddAccess(user, inicio, inicio + seconds / SecsPerDay, custo);
    }

    // Moves the table's cursor to the record and leaves cdsAcessos on that row; the new cost shows
    // in the summary only after the summary reads again.
    void SetCusto(TBookmark record, double custo)
    {
        dm.cdsAcessos->GotoBookmark(record);
        dm.cdsAcessos->Edit();
        dm.cdsAcessosCusto->SetAsFloat(custo);
        dm.cdsAcessos->Post();
    }
};

// A summary window that is gone at the end of the test whether or not it
// closed itself.
class Summary {
public:
    // The window is created with new and owned here. form is a QPointer, so once the window
    // deletes itself on close the pointer turns null and the destructor's delete of a null pointer
    // does nothing.
    explicit Summary(IEngineServices& engine)
        : form(new TfrmResumo(engine))
    {
    }
    ~Summary() { delete form.data(); }
    Summary(const Summary&) = delete;
    Summary& operator=(const Summary&) = delete;

    TfrmResumo* operator->() const { return form.data(); }
    // Looks a label up by object name and dereferences the result directly, so the name must exist
    // on the form.
    QString Text(const char* label) const { return form->findChild<QLabel*>(QLatin1String(label))->text(); }
    QString Duracao() const { return Text("lblDuracao"); }
    QString Custo() const { return Text("lblCusto"); }
    QString TempoTotal() const { return Text("lblTempoTotal"); }
    QString GastoTotal() const { return Text("lblGastoTotal"); }

    QPointer<TfrmResumo> form;
};

// Same lookup as Summary::Text, for windows that the hub owns rather than a Summary.
QString Label(const TfrmResumo* form, const char* name)
{
    return form->findChild<QLabel*>(QLatin1String(name))->text();
}

} // namespace

class TestResumo final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a connection length and cost, plus the texts expected for both the connection
    // and the cycle. 90 s is expected as 2 min, and 25 h 10 min 20 s as 25 h and 11 min. An exact
    // hour still shows one minute, while zero shows none. Costs are rounded to cents (12.345 gives
    // 12,35) and written without a thousands separator.
    void connectionFigures_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("custo");
        QTest::addColumn<QString>("duracao");
        QTest::addColumn<QString>("custoText");
        QTest::addRow("90 s that cost 0.2318") << 90.0 << 0.2318 << "0 h. e 2 min."
                                               << "R$ 0,23";
        QTest::addRow("25 h 10 min 20 s") << 90620.0 << 12.345 << "25 h. e 11 min."
                                          << "R$ 12,35";
        QTest::addRow("nothing yet") << 0.0 << 0.0 << "0 h. e 0 min."
                                     << "R$ 0,00";
        QTest::addRow("no thousands grouping") << 3600.0 << 1234.5 << "1 h. e 1 min."
                                               << "R$ 1234,50";
    }

    // The access starts on 14 March at 09:00, inside the default cycle, and is the only record, so
    // the cycle totals must equal the connection figures.
    void connectionFigures()
    {
        QFETCH(double, seconds);
        QFETCH(double, custo);
        QFETCH(QString, duracao);
        QFETCH(QString, custoText);
        SummaryFixture f;
        f.engine.connectionRecord = f.AddAccess(QStringLiteral("joao"), At(2005, 3, 14, 9), seconds, custo);
        Summary summary(f.engine);
        summary->show();
        QCOMPARE(summary.Duracao(), duracao);
        QCOMPARE(summary.Custo(), custoText);
        // The only access of the cycle: the cycle adds up to the same.
        QCOMPARE(summary.TempoTotal(), duracao);
        QCOMPARE(summary.GastoTotal(), custoText);
    }

    // Either no connection record is set at all, or the record it points to has been deleted; both
    // must show zeros without an error dialog.
    void noConnectionRecordShowsZero_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::addRow("no connection") << false;
        QTest::addRow("record deleted since") << true;
    }

    // In both rows the 30-minute access of 1 March falls in the cycle and gives the totals of 31
    // min and R$ 1,50; the deleted one-minute access adds nothing to them.
    void noConnectionRecordShowsZero()
    {
        QFETCH(bool, deleted);
        SummaryFixture f;
        f.AddAccess(QStringLiteral("joao"), At(2005, 3, 1, 20), 30 * 60, 1.5);
        if (deleted) {
            // In the deleted row the bookmark stays in connectionRecord after its record is gone,
            // so the summary must cope with a bookmark that no longer points at a row.
            f.engine.connectionRecord = f.AddAccess(QStringLiteral("joao"), At(2005, 3, 2, 20), 60, 0.11);
            f.dm.cdsAcessos->GotoBookmark(f.engine.connectionRecord);
            f.dm.cdsAcessos->Delete();
        } else {
            f.engine.connectionRecord = 0;
        }
        Summary summary(f.engine);
        summary->show();
        QCOMPARE(summary.Duracao(), QStringLiteral("0 h. e 0 min."));
        QCOMPARE(summary.Custo(), QStringLiteral("R$ 0,00"));
        QCOMPARE(summary.TempoTotal(), QStringLiteral("0 h. e 31 min."));
        QCOMPARE(summary.GastoTotal(), QStringLiteral("R$ 1,50"));
        QVERIFY(f.dialogs.Errors().isEmpty());
    }

    // Each row says whether a ten-minute access of cost 1.0 starting at inicio belongs to the
    // cycle on day today with the given closing day. The rows pin down that the cycle starts at
    // midnight after the last closing day and includes the whole closing day. They also show that
    // a closing day past the month's end falls on its last day: with closing 30, February closes
    // on the 28th, so on 1 March only March counts.
    void cycleBoundaries_data()
    {
        QTest::addColumn<QDateTime>("today");
        QTest::addColumn<int>("diaFechaConta");
        QTest::addColumn<QDateTime>("inicio");
        QTest::addColumn<bool>("counted");
        // Builds local date-times for the data table; the test turns them into TDateTime with
        // FromQDateTime.
        const auto at = [](int y, int m, int d, int h, int n = 0) { return QDateTime(QDate(y, m, d), QTime(h, n)); };
        QTest::addRow("on the closing day, its morning") << at(2005, 3, 20, 18) << 20 << at(2005, 3, 20, 8) << true;
        QTest::addRow("on the closing day, its last minutes")
            << at(2005, 3, 20, 23, 59) << 20 << at(2005, 3, 20, 23, 45) << true;
        QTest::addRow("day after closing: the closing day is gone")
            << at(2005, 3, 21, 9) << 20 << at(2005, 3, 20, 8) << false;
        QTest::addRow("day after closing: its first minute") << at(2005, 3, 21, 9) << 20 << at(2005, 3, 21, 0) << true;
        QTest::addRow("mid-cycle: the previous closing day")
            << at(2005, 3, 15, 10) << 20 << at(2005, 2, 20, 22) << false;
        QTest::addRow("mid-cycle: the day after it") << at(2005, 3, 15, 10) << 20 << at(2005, 2, 21, 0, 30) << true;
        QTest::addRow("January, closing 30: December 31st")
            << at(2005, 1, 29, 10) << 30 << at(2004, 12, 31, 10) << true;
        QTest::addRow("January, closing 30: December 30th")
            << at(2005, 1, 29, 10) << 30 << at(2004, 12, 30, 10) << false;
        QTest::addRow("January 31st, closing 30: the 30th is gone")
            << at(2005, 1, 31, 12) << 30 << at(2005, 1, 30, 10) << false;
        QTest::addRow("January 31st, closing 30: the 31st") << at(2005, 1, 31, 12) << 30 << at(2005, 1, 31, 8) << true;
        QTest::addRow("February, closing 30: closes on the 28th")
            << at(2005, 2, 28, 20) << 30 << at(2005, 2, 28, 10) << true;
        QTest::addRow("March 1st, closing 30: February 28th is gone")
            << at(2005, 3, 1, 9) << 30 << at(2005, 2, 28, 10) << false;
        QTest::addRow("March 1st, closing 30: March 1st") << at(2005, 3, 1, 9) << 30 << at(2005, 3, 1, 8) << true;
    }

    void cycleBoundaries()
    {
        QFETCH(QDateTime, today);
        QFETCH(int, diaFechaConta);
        QFETCH(QDateTime, inicio);
        QFETCH(bool, counted);
        SummaryFixture f(FromQDateTime(today), diaFechaConta);
        f.AddAccess(QStringLiteral("joao"), FromQDateTime(inicio), 10 * 60, 1.0);
        Summary summary(f.engine);
        summary->show();
        // A counted ten-minute access is expected as 11 min and R$ 1,00; an uncounted one leaves
        // both totals at zero.
        QCOMPARE(summary.TempoTotal(), counted ? QStringLiteral("0 h. e 11 min.") : QStringLiteral("0 h. e 0 min."));
        QCOMPARE(summary.GastoTotal(), counted ? QStringLiteral("R$ 1,00") : QStringLiteral("R$ 0,00"));
    }

    // Closing day 0 must behave like 20. On 20 March the cycle runs from 21 February, so the
    // accesses of 21 Feb, 28 Feb and 20 Mar count: 2 + 4 + 8 = R$ 14,00. On 21 March only that
    // day's access counts, giving 16. On 20 February only that day's access counts, giving 1,
    // since the later ones fall after the cycle's end.
    void closingDayZeroIsTheTwentieth_data()
    {
        QTest::addColumn<QDateTime>("today");
        QTest::addColumn<QString>("gastoTotal");
        QTest::addRow("February 20th") << QDateTime(QDate(2005, 2, 20), QTime(12, 0)) << "R$ 1,00";
        QTest::addRow("March 20th") << QDateTime(QDate(2005, 3, 20), QTime(12, 0)) << "R$ 14,00";
        QTest::addRow("March 21st") << QDateTime(QDate(2005, 3, 21), QTime(12, 0)) << "R$ 16,00";
    }

    // Each pass builds its own fixture and window, first with closing day 20 and then with 0. The
    // day-20 cost is checked against the row, and the day-0 pair of texts must match the day-20
    // pair exactly.
    void closingDayZeroIsTheTwentieth()
    {
        QFETCH(QDateTime, today);
        QFETCH(QString, gastoTotal);
        QStringList figures[2];
        const int days[2] = {20, 0};
        for (int i = 0; i < 2; ++i) {
            SummaryFixture f(FromQDateTime(today), days[i]);
            // Costs of powers of two: the sum tells exactly which accesses counted.
            f.AddAccess(QStringLiteral("joao"), At(2005, 2, 20, 8), 60, 1);
            f.AddAccess(QStringLiteral("joao"), At(2005, 2, 21, 8), 120, 2);
            f.AddAccess(QStringLiteral("joao"), At(2005, 2, 28, 8), 240, 4);
            f.AddAccess(QStringLiteral("joao"), At(2005, 3, 20, 8), 480, 8);
            f.AddAccess(QStringLiteral("joao"), At(2005, 3, 21, 8), 960, 16);
            Summary summary(f.engine);
            summary->show();
            figures[i] = QStringList{summary.TempoTotal(), summary.GastoTotal()};
        }
        QCOMPARE(figures[0].value(1), gastoTotal);
        QCOMPARE(figures[1], figures[0]);
    }

    // Rows set the main window's list to another user, another month, both, or an empty list, with
    // a chosen row. recNo 0 is the empty list, where no row can be chosen.
    void mainWindowListIsLeftAlone_data()
    {
        QTest::addColumn<QString>("filtroUsuario");
        QTest::addColumn<QDateTime>("inicioPeriodo");
        QTest::addColumn<QDateTime>("fimPeriodo");
        QTest::addColumn<int>("recNo");
        const QDateTime thisMonthStart(QDate(2005, 2, 20), QTime(23, 59, 59));
        const QDateTime thisMonthEnd(QDate(2005, 3, 20), QTime(23, 59, 59));
        const QDateTime januaryStart(QDate(2004, 12, 20), QTime(23, 59, 59));
        const QDateTime januaryEnd(QDate(2005, 1, 20), QTime(23, 59, 59));
        QTest::addRow("another user") << "maria" << thisMonthStart << thisMonthEnd << 1;
        QTest::addRow("another month, second row") << "Todos" << januaryStart << januaryEnd << 2;
        QTest::addRow("another user in another month") << "joao" << januaryStart << januaryEnd << 1;
        QTest::addRow("nothing listed") << "ninguem" << thisMonthStart << thisMonthEnd << 0;
    }

    // The summary must count every user's accesses of the current cycle whatever the list's
    // filter. It must also leave the list's cursor, filter, index, sums and signals as it found
    // them.
    void mainWindowListIsLeftAlone()
    {
        QFETCH(QString, filtroUsuario);
        QFETCH(QDateTime, inicioPeriodo);
        QFETCH(QDateTime, fimPeriodo);
        QFETCH(int, recNo);
        SummaryFixture f;
        TDM& dm = f.dm;
        // Of these four accesses only the two in March fall in the cycle: 10 plus 20 minutes and 1
        // + 2, expected as 31 min and R$ 3,00. The January ones lie outside it.
        f.AddAccess(QStringLiteral("joao"), At(2005, 3, 1, 20), 10 * 60, 1);
        const TBookmark connection = f.AddAccess(QStringLiteral("maria"), At(2005, 3, 2, 20), 20 * 60, 2);
        f.AddAccess(QStringLiteral("joao"), At(2005, 1, 10, 20), 40 * 60, 4);
        f.AddAccess(QStringLiteral("maria"), At(2005, 1, 11, 20), 60 * 60, 8);
        // The connection is maria's 20-minute access, expected as 21 min and R$ 2,00.
        f.engine.connectionRecord = connection;

        // The main window's list: one user or one month, newest first, a row chosen.
        TTable* acessos = dm.cdsAcessos;
        acessos->SetIndexName(TDM::AcessosIndex);
        dm.FiltroUsuario = filtroUsuario;
        dm.InicioPeriodo = FromQDateTime(inicioPeriodo);
        dm.FimPeriodo = FromQDateTime(fimPeriodo);
        acessos->SetFiltered(true);
        if (recNo > 0)
            acessos->SetRecNo(recNo);
        // Checks that setup really put the list on the wanted row before the summary runs, so a
        // later mismatch is the summary's doing.
        QCOMPARE(acessos->RecNo(), recNo);
        const TBookmark current = acessos->GetBookmark();
        const int listed = acessos->RecordCount();
        // The main window's totals of its own period.
        dm.SomaPulsos = 7;
        dm.SomaDuracao = 0.5;
        dm.SomaCusto = 9.75;
        dm.SomaEconomia = 1.25;

        // The spies are attached before the window exists, so any signal the summary's reading
        // causes on the list is counted.
        QSignalSpy dataChanged(acessos, &TTable::DataChanged);
        QSignalSpy currentChanged(acessos, &TTable::CurrentChanged);
        QSignalSpy recordChanged(acessos, &TTable::RecordChanged);
        Summary summary(f.engine);
        summary->show();
        // Refresh reads a second time, so the checks below also catch a state change left behind
        // by a repeated reading.
        summary->Refresh();

        // Both users of this cycle, whatever the list shows.
        QCOMPARE(summary.TempoTotal(), QStringLiteral("0 h. e 31 min."));
        QCOMPARE(summary.GastoTotal(), QStringLiteral("R$ 3,00"));
        QCOMPARE(summary.Duracao(), QStringLiteral("0 h. e 21 min."));
        QCOMPARE(summary.Custo(), QStringLiteral("R$ 2,00"));

        // The list must be back on the same row and bookmark, with the same count, filter and
        // index, its controls enabled and no signal emitted. The main window's sums must also be
        // unchanged.
        QCOMPARE(acessos->RecNo(), recNo);
        QCOMPARE(acessos->GetBookmark(), current);
        QCOMPARE(acessos->RecordCount(), listed);
        QVERIFY(acessos->Filtered());
        QCOMPARE(acessos->IndexName(), TDM::AcessosIndex);
        QVERIFY(!acessos->ControlsDisabled());
        QCOMPARE(dataChanged.count(), 0);
        QCOMPARE(currentChanged.count(), 0);
        QCOMPARE(recordChanged.count(), 0);
        QCOMPARE(dm.SomaPulsos, 7);
        QCOMPARE(dm.SomaDuracao, 0.5);
        QCOMPARE(dm.SomaCusto, 9.75);
        QCOMPARE(dm.SomaEconomia, 1.25);
    }

    // Figures are read when the window goes from hidden to shown and on Refresh, but not when
    // show() is called on an already visible window. So 0.22 appears only after Refresh, and 0.33
    // only after hide and show.
    void opensOncePerShowing()
    {
        SummaryFixture f;
        const TBookmark record = f.AddAccess(QStringLiteral("joao"), At(2005, 3, 15, 9), 60, 0.11);
        f.engine.connectionRecord = record;
        Summary summary(f.engine);
        summary->show();
        QCOMPARE(summary.Custo(), QStringLiteral("R$ 0,11"));

        f.SetCusto(record, 0.22);
        summary->show(); // already visible: nothing is read again
        QCOMPARE(summary.Custo(), QStringLiteral("R$ 0,11"));
        QCOMPARE(summary.GastoTotal(), QStringLiteral("R$ 0,11"));
        summary->Refresh();
        QCOMPARE(summary.Custo(), QStringLiteral("R$ 0,22"));
        QCOMPARE(summary.GastoTotal(), QStringLiteral("R$ 0,22"));

        f.SetCusto(record, 0.33);
        summary->hide();
        summary->show(); // hidden, then shown: a new opening
        QCOMPARE(summary.Custo(), QStringLiteral("R$ 0,33"));
        QCOMPARE(summary.GastoTotal(), QStringLiteral("R$ 0,33"));
    }

    // The first show activates the window; a later Refresh must not take activation back from
    // another window.
    void takesTheFocusOnlyWhenItOpens()
    {
        SummaryFixture f;
        Summary summary(f.engine);
        summary->show();
        QVERIFY(QTest::qWaitForWindowActive(summary.form));

        // The user goes on working elsewhere; the refreshes leave the focus there.
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        summary->Refresh();
        // Lets any pending activation request be handled before the active window is checked.
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::activeWindow(), &elsewhere);
    }

    void followsTheEngineDuringAConnection()
    {
        // The real engine and its window hub, polls driven by the test.
        ProgramFolderFixture folder;
        DialogRecorder dialogs;
        platform::FakePlatform fake;
        SetFormatSettings(TFormatSettings::Brazilian());
        fake.Clock().SetNow(At(2005, 3, 15, 10));
        folder.EditConfig([&](TDM& dm) {
            dm.cdsConfigDiaFechaConta->SetAsInteger(20);
            dm.cdsConfigTarifaSelecionada->SetAsFloat(0.11);
        });
        // The engine gets the data module, the fake platform and the folder path. The hub is then
        // handed to the engine so that engine events can open the summary.
        TEngine engine(folder.dm, fake.Get(), folder.Path());
        TWindowHub windows(engine);
        engine.SetWindows(&windows);
        TNetDetect& detector = EnginePart<TNetDetect>(engine, "NetDetect1");
        // With the detector disabled, poll() is the only source of polls, and each poll comes
        // after advancing the fake clock.
        detector.SetEnabled(false);
        const auto poll = [&](int times, int seconds) {
            for (int i = 0; i < times; ++i) {
                fake.Clock().AdvanceSeconds(seconds);
                detector.Poll();
            }
        };
        const auto shown = [&windows] {
            return QStringList{Label(windows.Summary(), "lblDuracao"), Label(windows.Summary(), "lblCusto")};
        };

        // Setting the modem flag and polling once starts a connection, which must create a
        // connection record.
        fake.Connectivity().SetFlags(platform::ConnectionModem);
        detector.Poll();
        QVERIFY(engine.ConnectionRecord() != 0);
        engine.Tray().OnDblClick(); // the tray icon's double click
        QVERIFY(windows.SummaryVisible());
        // Opening figures: one minute and one tariff of 0.11.
        const QStringList opening{QStringLiteral("0 h. e 1 min."), QStringLiteral("R$ 0,11")};
        QCOMPARE(shown(), opening);

        // Fourteen one-minute polls change nothing shown, so the window is not refreshed on every
        // poll.
        poll(14, 60);
        QCOMPARE(shown(), opening);
        // The refresh of the fifteenth poll: 15 min 5 s of multi-pulse time.
        poll(1, 60);
        // R$ 0,44 is four times the 0.11 tariff. The cycle totals show the same, since this is the
        // folder's only access.
        QCOMPARE(shown(), (QStringList{QStringLiteral("0 h. e 16 min."), QStringLiteral("R$ 0,44")}));
        QCOMPARE(Label(windows.Summary(), "lblTempoTotal"), shown().value(0));
        QCOMPARE(Label(windows.Summary(), "lblGastoTotal"), shown().value(1));

        // The end: the summary opens anew with the final figures and keeps them.
        poll(10, 1);
        // Kept so the test can tell whether the window shown at the end is the same object.
        const QPointer<TfrmResumo> during = windows.Summary();
        // Clearing the flags and polling ends the connection. The ten one-second polls just before
        // it leave the final figures equal to the last refresh.
        fake.Connectivity().SetFlags(0);
        detector.Poll();
        QCOMPARE(engine.ConnectionRecord(), TBookmark(0));
        QVERIFY(windows.SummaryVisible());
        QVERIFY2(during.isNull(), "the summary is created anew at the end of a connection");
        QCOMPARE(shown(), (QStringList{QStringLiteral("0 h. e 16 min."), QStringLiteral("R$ 0,44")}));
        QVERIFY(dialogs.Errors().isEmpty());
    }

    // Each row names a label and gives its expected text, font family, point size, weight and text
    // colour.
    void windowLook_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QColor>("color");
        const QColor black(Qt::black), blue(0, 75, 145), red(Qt::red);
        QTest::addRow("top left heading") << "lblTituloDuracao"
                                          << "Duração da conexão atual"
                                          << "Tahoma" << 8 << true << black;
        QTest::addRow("top right heading") << "lblTituloCusto"
                                           << "Custo da conexão atual"
                                           << "Tahoma" << 8 << true << black;
        QTest::addRow("bottom left heading") << "lblTituloTempoTotal"
                                             << "Tempo de conexão desde o fechamento da última conta"
                                             << "Tahoma" << 8 << false << black;
        QTest::addRow("bottom right heading") << "lblTituloGastoTotal"
                                              << "Soma dos gastos desde o fechamento da última conta"
                                              << "Tahoma" << 8 << false << black;
        QTest::addRow("duration") << "lblDuracao"
                                  << "0 h. e 0 min."
                                  << "Arial" << 14 << true << blue;
        QTest::addRow("cost") << "lblCusto"
                              << "R$ 0,00"
                              << "Arial" << 23 << true << red;
        QTest::addRow("cycle duration") << "lblTempoTotal"
                                        << "0 h. e 0 min."
                                        << "Arial" << 14 << true << blue;
        QTest::addRow("cycle cost") << "lblGastoTotal"
                                    << "R$ 0,00"
                                    << "Arial" << 14 << true << blue;
    }

    void windowLook()
    {
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, pointSize);
        QFETCH(bool, bold);
        QFETCH(QColor, color);
        SummaryFixture f;
        // A detail colour is set, and the summary does not take it.
        f.EditConfig([](TDM& dm) { dm.cdsConfigDetailColor->SetAsInteger(0x00FF00); });
        Summary summary(f.engine);
        summary->show();
        QVERIFY(QTest::qWaitForWindowExposed(summary.form));

        const QLabel* l = summary->findChild<QLabel*>(label);
        QVERIFY(l);
        QCOMPARE(l->text(), text);
        QCOMPARE(l->font().family(), family);
        QCOMPARE(l->font().pointSize(), pointSize);
        QCOMPARE(l->font().bold(), bold);
        QCOMPARE(l->palette().color(QPalette::WindowText), color);
        QVERIFY(l->isVisible());
        // The label's rectangle is shifted by its parent's position so it can be compared with the
        // window's rectangle; each label must lie wholly inside the window.
        QVERIFY(summary->rect().contains(l->geometry().translated(l->parentWidget()->pos())));
        // Nothing cut off: the text fits the room the label was given.
        if (l->wordWrap())
            QVERIFY(l->heightForWidth(l->width()) <= l->height());
        else
            QVERIFY(l->sizeHint().width() <= l->width() && l->sizeHint().height() <= l->height());

        QCOMPARE(summary->windowTitle(), QStringLiteral("Pulsim - Resumo da Conexão"));
        QCOMPARE(summary->size(), QSize(378, 151));
        // Equal minimum and maximum sizes keep the window at 378 by 151. It must be deleted on
        // close and stay on top.
        QCOMPARE(summary->minimumSize(), summary->maximumSize());
        QCOMPARE(summary->palette().color(QPalette::Window), QColor(Qt::white));
        QVERIFY(summary->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(summary->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // A tool window: no taskbar button.
        QCOMPARE(summary->windowType(), Qt::Tool);
        QVERIFY(summary->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!summary->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!summary->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        // Exactly four dotted frames are expected, all with the same outline colour.
        const QList<TDottedFrame*> frames = summary->findChildren<TDottedFrame*>();
        QCOMPARE(frames.size(), 4);
        for (const TDottedFrame* frame : frames)
            QCOMPARE(frame->OutlineColor(), QColor(47, 66, 139));
    }

    void closingDestroysTheWindow()
    {
        SummaryFixture f;
        Summary summary(f.engine);
        summary->show();
        QVERIFY(summary->close());
        // WA_DeleteOnClose queues the deletion, and sending the posted DeferredDelete events
        // carries it out. After that the QPointer in Summary is null and its destructor deletes
        // nothing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(summary.form.isNull());
    }
};

// Supplies main and runs each private slot of TestResumo, with each _data slot feeding rows to the
// test of the same name.
QTEST_MAIN(TestResumo)
#include "tst_resumo.moc"
