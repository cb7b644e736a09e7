/*
 * Tests the phone and tariff settings window, the tariff change dialog and the tariff view, all
 * working on one shared tariff table. PhoneFixture fills that table from a row list and sets
 * config values, and Open() then shows the phone window. Saved reads settings back from storage,
 * and SavedTariff reloads the table through a new data module, so each check sees what was written
 * rather than what is held in memory. Dialogs opened by a click run modally, so WhenShown polls
 * for them from inside their own loop. The engine's editingEnabled flag and
 * SetEditingControlsEnabled drive the connection lock, and its call list records help and
 * registration requests.
 */
#include "ui/uTelefone.h"

#include "core/Format.h"
#include "data/TableModel.h"
#include "data/uDM.h"
#include "tests/support/SettingsWindowFixture.h"
#include "tests/support/Typing.h"
#include "ui/Grid.h"
#include "ui/uFrmCadastrarEstados.h"
#include "ui/uTarifa.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// One tariff row as the fixture writes it; the text fields are plain UTF-8 literals so the list
// can be written as brace initializers.
struct TariffRow {
    const char* code;
    const char* state;
    const char* company;
    // SetTariffs leaves the Tarifa field unset for a negative price.
    double price; // negative: no price
};

// Two operators in São Paulo, listed in the table's order (by state) as
// Acre, Rio de Janeiro, São Paulo (Telefônica), São Paulo (CTBC).
const QList<TariffRow> Tariffs = {
    {"SP001", "São Paulo", "Telefônica", 0.10295},
    {"SP002", "São Paulo", "CTBC Telecom", 0.1189},
    {"AC001", "Acre", "Brasil Telecom", 0.12105},
    {"RJ001", "Rio de Janeiro", "Telemar", 0.11282},
};

// Runs `act` on the first visible window of type W once it shows (a modal
// dialog opened by the click the test makes next). `act` returns whether it
// found what it expected; `ok` tells the test.
template <class W>
void WhenShown(QObject* context, bool& ok, std::function<bool(W&)> act)
{
    // Cleared first, so a dialog that never shows leaves the flag false and the test fails.
    ok = false;
    // Parented to `context`, so the timer is destroyed with the window if the dialog never
    // appears.
    auto* timer = new QTimer(context);
    // `act` is captured by value because the caller's function object may be a temporary. `ok` is
    // captured by reference, so the caller's flag must outlive the click.
    QObject::connect(timer, &QTimer::timeout, context, [timer, &ok, act] {
        // Checks the top-level windows every 10 ms. The modal dialog's own loop delivers these
        // ticks, which is how this runs while the click that opened the dialog has not yet
        // returned.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<W*>(widget);
            if (window && window->isVisible()) {
                // Stopped before `act` runs, since `act` processes events itself and a later tick
                // would otherwise run it again.
                timer->stop();
                timer->deleteLater();
                ok = act(*window);
                return;
            }
        }
    });
    timer->start(10);
}

class PhoneFixture : public SettingsWindowFixture<TfrmTelefone> {
public:
    // TarifaSelecionada 0.5 equals no row's price, so reading back 0.5 later shows that nothing
    // overwrote it.
    explicit PhoneFixture(const QList<TariffRow>& rows = Tariffs, const QString& selected = QStringLiteral("SP001"))
    {
        SetTariffs(rows);
        EditConfig([&](TDM& d) {
            d.cdsConfigEstadoSelecionado->SetAsString(selected);
            d.cdsConfigTarifaSelecionada->SetAsFloat(0.5);
            d.cdsConfigMinutosPulso->SetAsInteger(4);
            d.cdsConfigDiaFechaConta->SetAsInteger(20);
        });
    }

    // Goes to the first row and deletes it until the table is empty, then appends one row per
    // entry and saves. The stored table thus matches the list before any window opens.
    void SetTariffs(const QList<TariffRow>& rows)
    {
        TTable* tarifas = dm.cdsTarifas;
        while (!tarifas->IsEmpty()) {
            tarifas->First();
            tarifas->Delete();
        }
        for (const TariffRow& row : rows) {
            tarifas->Append();
            dm.cdsTarifasCodigoTarifa->SetAsString(QString::fromUtf8(row.code));
            dm.cdsTarifasEstado->SetAsString(QString::fromUtf8(row.state));
            dm.cdsTarifasOperadora->SetAsString(QString::fromUtf8(row.company));
            if (row.price >= 0)
                dm.cdsTarifasTarifa->SetAsFloat(row.price);
            tarifas->Post();
        }
        // Written to file because SavedTariff and reopened windows read from storage.
        tarifas->SaveToFile();
    }

    // Reads through a new TDM over the folder, so only what reached disk counts. Returns -1 when
    // no row has the code.
    double SavedTariff(const QString& code)
    {
        TDM reader;
        reader.DataModuleCreate(Path());
        if (!reader.cdsTarifas->Locate(QStringLiteral("CodigoTarifa"), code))
            return -1;
        return reader.cdsTarifasTarifa->AsFloat();
    }

    // The entries of the state list whose text is `state`, in list order.
    QList<int> EntriesOf(const QString& state) const
    {
        // One entry per tariff row, so a state with two operators appears twice. With the default
        // rows, "São Paulo" gives [2, 3].
        QList<int> entries;
        for (int i = 0; i < window->StateBox()->count(); ++i)
            if (window->StateBox()->itemText(i) == state)
                entries << i;
        return entries;
    }

    // Opens the state list with the mouse and clicks entry `index`.
    bool ChooseEntry(int index)
    {
        // Goes through the popup with a real click so the window handles a user choice. Returns
        // false if the popup does not open or does not close.
        QComboBox* box = window->StateBox();
        box->showPopup();
        QAbstractItemView* list = box->view();
        if (!QTest::qWaitFor([list] { return list->isVisible(); }))
            return false;
        const QModelIndex item = list->model()->index(index, 0);
        // Scrolled into view first so the item's rectangle lies inside the viewport before it is
        // clicked.
        list->scrollTo(item);
        const QRect rect = list->visualRect(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        return QTest::qWaitFor([list] { return !list->isVisible(); });
    }

    // A left click at the button's centre.
    void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
};

} // namespace

class TestTelefone final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Brazilian formatting makes money read "R$ 0,10295", with a decimal comma and five decimals.
    void initTestCase() { SetFormatSettings(TFormatSettings::Brazilian()); }

    // ---- Opening ----

    void opensOnTheStoredRow_data()
    {
        // Opens the window with each stored code. A code that no row has falls back to the table's
        // last row, the second São Paulo entry.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("operatorText");
        QTest::addColumn<QString>("tariffText");
        QTest::addColumn<QString>("entryText");
        QTest::addColumn<int>("entryOfState"); // which of the entries with that text
        QTest::addRow("first operator of a state") << "SP001"
                                                   << "Telefônica"
                                                   << "R$ 0,10295"
                                                   << "São Paulo" << 0;
        QTest::addRow("second operator of a state") << "SP002"
                                                    << "CTBC Telecom"
                                                    << "R$ 0,11890"
                                                    << "São Paulo" << 1;
        QTest::addRow("a state of its own") << "AC001"
                                            << "Brasil Telecom"
                                            << "R$ 0,12105"
                                            << "Acre" << 0;
        // No row has the code: the table's last row.
        QTest::addRow("no matching code") << "XX999"
                                          << "CTBC Telecom"
                                          << "R$ 0,11890"
                                          << "São Paulo" << 1;
    }

    void opensOnTheStoredRow()
    {
        QFETCH(QString, stored);
        QFETCH(QString, operatorText);
        QFETCH(QString, tariffText);
        QFETCH(QString, entryText);
        QFETCH(int, entryOfState);
        PhoneFixture f(Tariffs, stored);
        TfrmTelefone& w = f.Open();

        QCOMPARE(w.StateBox()->count(), Tariffs.size());
        QCOMPARE(w.StateBox()->itemText(0), QStringLiteral("Acre"));
        QCOMPARE(w.OperatorText()->text(), operatorText);
        QCOMPARE(w.TariffText()->text(), tariffText);
        // value(entryOfState, -2) gives -2 when the state has too few entries, which no
        // currentIndex (at least -1) can equal.
        QCOMPARE(w.StateBox()->currentIndex(), f.EntriesOf(entryText).value(entryOfState, -2));
        QCOMPARE(w.MinutesBox()->value(), 4);
        QCOMPARE(w.ClosingDayBox()->value(), 20);
        // Opening changes no setting.
        QCOMPARE(f.Saved("EstadoSelecionado").toString(), stored);
        QCOMPARE(f.Saved("TarifaSelecionada").toDouble(), 0.5);
    }

    // Checks texts, hints, fonts and the number boxes' ranges: minutes 1–20 and closing day 1–30.
    void layoutAndHints()
    {
        PhoneFixture f;
        TfrmTelefone& w = f.Open();
        QCOMPARE(w.windowTitle(), QStringLiteral("Configurações de Telefone/Tarifa"));
        QCOMPARE(w.size(), QSize(360, 260));
        QCOMPARE(w.StateBox()->toolTip(), QStringLiteral("Selecione aqui o Estado de\nonde se originam os acessos"));
        QCOMPARE(w.TariffButton()->toolTip(),
                 QStringLiteral("Clique aqui para alterar o valor da\ntarifa local do Estado selecionado"));
        QCOMPARE(w.MinutesBox()->toolTip(),
                 QStringLiteral("Número de minutos equivalentes\na um único pulso telefônico"));
        QCOMPARE(w.ClosingDayBox()->toolTip(), QStringLiteral("Dia de fechamento\nda conta telefônica"));
        QCOMPARE(w.UpdateBox()->text(), QStringLiteral("Atualizar tarifas automaticamente ao conectar"));
        QCOMPARE(w.TariffsButton()->text(), QStringLiteral("&Tarifas"));
        QCOMPARE(w.OkButton()->text(), QStringLiteral("&OK"));
        QVERIFY(w.OperatorText()->font().bold());
        QVERIFY(w.TariffText()->font().bold());
        QCOMPARE(w.StateBox()->font().pointSize(), 10);
        QCOMPARE(w.MinutesBox()->minimum(), 1);
        QCOMPARE(w.MinutesBox()->maximum(), 20);
        QCOMPARE(w.ClosingDayBox()->minimum(), 1);
        QCOMPARE(w.ClosingDayBox()->maximum(), 30);
        // The window must register its editing controls on opening so the engine can switch them
        // off during a connection.
        QVERIFY(f.engine.calls.contains(QStringLiteral("RegisterEditingControls")));
    }

    // ---- Choosing a state ----

    void choosingTheSecondOperatorStoresItsRow()
    {
        // Choosing an entry must show that row's operator and price and save its code and price
        // before the window closes.
        PhoneFixture f;
        TfrmTelefone& w = f.Open();
        const QList<int> saoPaulo = f.EntriesOf(QStringLiteral("São Paulo"));
        QCOMPARE(saoPaulo.size(), 2);
        QVERIFY(f.ChooseEntry(saoPaulo.at(1)));
        QCOMPARE(w.OperatorText()->text(), QStringLiteral("CTBC Telecom"));
        QCOMPARE(w.TariffText()->text(), QStringLiteral("R$ 0,11890"));
        // Saved at once, before the window closes.
        QCOMPARE(f.Saved("EstadoSelecionado").toString(), QStringLiteral("SP002"));
        // The chosen row's own price replaces the 0.5 set by the fixture.
        QCOMPARE(f.Saved("TarifaSelecionada").toDouble(), 0.1189);

        // And back to the first one with the keyboard.
        w.StateBox()->setFocus();
        // Up moves from entry 3 to entry 2, the first São Paulo operator, and this choice is saved
        // at once too.
        QTest::keyClick(w.StateBox(), Qt::Key_Up);
        QCOMPARE(f.Saved("EstadoSelecionado").toString(), QStringLiteral("SP001"));
        QCOMPARE(f.Saved("TarifaSelecionada").toDouble(), 0.10295);
        QCOMPARE(w.OperatorText()->text(), QStringLiteral("Telefônica"));
    }

    // The tariff view re-sorts the shared table by price. Entries chosen afterwards must still
    // save their own codes, so the window cannot map an entry to whatever row now sits at that
    // position.
    void entriesKeepTheirRowsAfterTheViewSortedTheTable()
    {
        PhoneFixture f;
        TfrmTelefone& w = f.Open();
        const QList<int> saoPaulo = f.EntriesOf(QStringLiteral("São Paulo"));
        // The view orders the table by Tarifa twice: most expensive first.
        bool sorted = false;
        // Two clicks on the Tarifa title sort it descending. The first row must then be the
        // dearest, 0.12105, before OK closes the view.
        WhenShown<TfrmCadastrarEstados>(&w, sorted, [](TfrmCadastrarEstados& view) {
            view.DBGrid1TitleClick(2);
            view.DBGrid1TitleClick(2);
            const bool descending = view.Model()->index(0, 2).data().toString() == QStringLiteral("R$ 0,12105");
            QTest::mouseClick(view.OkButton(), Qt::LeftButton);
            return descending;
        });
        // The click blocks in the view's modal loop, where WhenShown's timer does the work.
        f.Click(w.TariffsButton());
        QVERIFY(sorted);
        bool descending = false;
        // SortedBy reports whether the table is sorted by that field and fills `descending`.
        QVERIFY(Grid::SortedBy(*f.dm.cdsTarifas, QStringLiteral("Tarifa"), &descending));
        QVERIFY(descending);

        QVERIFY(f.ChooseEntry(saoPaulo.at(1)));
        QCOMPARE(f.Saved("EstadoSelecionado").toString(), QStringLiteral("SP002"));
        QCOMPARE(w.OperatorText()->text(), QStringLiteral("CTBC Telecom"));
        QVERIFY(f.ChooseEntry(saoPaulo.at(0)));
        QCOMPARE(f.Saved("EstadoSelecionado").toString(), QStringLiteral("SP001"));
        QCOMPARE(w.OperatorText()->text(), QStringLiteral("Telefônica"));

        // Opened again, the list follows the table's new order.
        w.close();
        // Reopened after the sort, which runs descending by price: Acre 0.12105, São Paulo 0.1189,
        // Rio de Janeiro 0.11282, São Paulo 0.10295.
        TfrmTelefone& again = f.Open();
        // So Acre is still entry 0 and the cheaper São Paulo row is entry 3; the stored SP001 is
        // still shown.
        QCOMPARE(again.StateBox()->itemText(0), QStringLiteral("Acre"));
        QCOMPARE(again.StateBox()->itemText(3), QStringLiteral("São Paulo"));
        QCOMPARE(again.OperatorText()->text(), QStringLiteral("Telefônica"));
    }

    void aRowWithoutPriceKeepsThePriceInUse()
    {
        // The second row has no price.
        PhoneFixture f({{"AC001", "Acre", "Brasil Telecom", 0.12105}, {"BA001", "Bahia", "Telemar", -1}});
        TfrmTelefone& w = f.Open();
        QVERIFY(f.ChooseEntry(1));
        QCOMPARE(f.Saved("EstadoSelecionado").toString(), QStringLiteral("BA001"));
        // Choosing the row without a price saves its code but keeps 0.5. The test expects one
        // information message and an empty price label.
        QCOMPARE(f.Saved("TarifaSelecionada").toDouble(), 0.5);
        QCOMPARE(f.dialogs.Infos().size(), 1);
        QCOMPARE(w.TariffText()->text(), QString());
    }

    void anEmptyTariffTableOffersNothing()
    {
        // With no rows, the state list and labels are empty and the tariff button is off.
        PhoneFixture f(QList<TariffRow>{});
        TfrmTelefone& w = f.Open();
        QCOMPARE(w.StateBox()->count(), 0);
        QCOMPARE(w.OperatorText()->text(), QString());
        QCOMPARE(w.TariffText()->text(), QString());
        QVERIFY(!w.TariffButton()->isEnabled());
        // Down on an empty list and OK must raise no error.
        QTest::keyClick(w.StateBox(), Qt::Key_Down);
        w.MinutesBox()->stepUp();
        f.Click(w.OkButton());
        QVERIFY(f.dialogs.Errors().isEmpty());
        QCOMPARE(f.Saved("MinutosPulso").toInt(), 5);
        // The minutes step up from 4 to 5 and are saved, while EstadoSelecionado keeps SP001
        // though no row has that code.
        QCOMPARE(f.Saved("EstadoSelecionado").toString(), QStringLiteral("SP001"));
    }

    // ---- Closing ----

    void everyCloseSavesTheLineSettings_data()
    {
        // Every way of closing must save the line settings.
        QTest::addColumn<QString>("how");
        QTest::addRow("OK button") << "ok";
        QTest::addRow("close box") << "close";
        QTest::addRow("Escape") << "escape";
    }

    void everyCloseSavesTheLineSettings()
    {
        QFETCH(QString, how);
        PhoneFixture f;
        TfrmTelefone& w = f.Open();
        w.MinutesBox()->setFocus();
        // Two Ups take the minutes from 4 to 6.
        QTest::keyClick(w.MinutesBox(), Qt::Key_Up);
        QTest::keyClick(w.MinutesBox(), Qt::Key_Up);
        w.ClosingDayBox()->setFocus();
        // Down takes the closing day from 20 to 19.
        QTest::keyClick(w.ClosingDayBox(), Qt::Key_Down);
        // Toggles the update box, which must then read back true.
        f.Click(w.UpdateBox());
        // Nothing of it is saved before the window closes.
        QCOMPARE(f.Saved("MinutosPulso").toInt(), 4);
        // The values are saved only on closing, whichever of the three ways is used.
        if (how == QLatin1String("ok"))
            f.Click(w.OkButton());
        else if (how == QLatin1String("close"))
            QVERIFY(w.close());
        else
            QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QCOMPARE(f.Saved("MinutosPulso").toInt(), 6);
        QCOMPARE(f.Saved("DiaFechaConta").toInt(), 19);
        QCOMPARE(f.Saved("AtualizarTarifa").toBool(), true);
    }

    // The number boxes take no typed digits: Backspace and "9" leave 4. Thirty Ups then stop at
    // the maximum, 20.
    void numberBoxesTakeNoTyping()
    {
        PhoneFixture f;
        TfrmTelefone& w = f.Open();
        w.MinutesBox()->setFocus();
        QTest::keyClick(w.MinutesBox(), Qt::Key_Backspace);
        Type(w.MinutesBox(), QStringLiteral("9"));
        QCOMPARE(w.MinutesBox()->value(), 4);
        for (int i = 0; i < 30; ++i)
            QTest::keyClick(w.MinutesBox(), Qt::Key_Up);
        QCOMPARE(w.MinutesBox()->value(), 20);
    }

    void aStoredClosingDayOfZeroIsThe20th()
    {
        PhoneFixture f;
        // A stored closing day of 0 opens as 20.
        f.EditConfig([](TDM& d) { d.cdsConfigDiaFechaConta->SetAsInteger(0); });
        TfrmTelefone& w = f.Open();
        QCOMPARE(w.ClosingDayBox()->value(), 20);
    }

    // ---- The connection switches controls off ----

    void aConnectionSwitchesTheEditingControls()
    {
        // Editing is switched off before Open, so the window must start with its editing controls
        // disabled.
        PhoneFixture f;
        f.engine.editingEnabled = false;
        TfrmTelefone& w = f.Open();
        const QList<QWidget*> controls = {w.StateBox(), w.MinutesBox(), w.ClosingDayBox(), w.TariffButton()};
        for (QWidget* control : controls)
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        QVERIFY(w.UpdateBox()->isEnabled());
        QVERIFY(w.TariffsButton()->isEnabled());
        // Switching through the engine must re-enable every one, and switching off must disable
        // them again. The update box and Tarifas button are never locked.
        f.engine.SetEditingControlsEnabled(true);
        for (QWidget* control : controls)
            QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
        f.engine.SetEditingControlsEnabled(false);
        QVERIFY(!w.StateBox()->isEnabled());
    }

    // ---- The tariff change dialog ----

    void theTariffButtonOpensTheChangeDialog()
    {
        // The tariff button opens the change dialog 192 pixels to the right of the phone window,
        // at the same height, with the row's price and state filled in.
        PhoneFixture f;
        TfrmTelefone& w = f.Open();
        bool placed = false;
        // Computed before the click, from the phone window's position at that time.
        QPoint dialogAt, expectedAt = w.pos() + QPoint(192, 0);
        QString text, state;
        WhenShown<TfrmTarifa>(&w, placed, [&](TfrmTarifa& dialog) {
            dialogAt = dialog.pos();
            text = dialog.TariffEdit()->text();
            state = dialog.findChild<QLabel*>(QStringLiteral("txtEstado"))->text();
            // Waits for the focus to reach the box, since it may arrive after the dialog shows.
            const bool focused = QTest::qWaitFor([&] { return dialog.TariffEdit()->hasFocus(); });
            // 0,12345 typed over what is there.
            QTest::keyClick(dialog.TariffEdit(), Qt::Key_Home);
            // Typed from Home over "0,10295". The comma position is passed over, so "012345"
            // becomes "0,12345".
            Type(dialog.TariffEdit(), QStringLiteral("012345"));
            QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
            return focused;
        });
        // Blocks in the dialog's modal loop; WhenShown types and clicks OK.
        f.Click(w.TariffButton());
        QVERIFY(placed);
        QCOMPARE(dialogAt, expectedAt);
        QCOMPARE(text, QStringLiteral("0,10295"));
        QCOMPARE(state, QStringLiteral("São Paulo"));
        // Shown at once in the phone window, and saved.
        QCOMPARE(w.TariffText()->text(), QStringLiteral("R$ 0,12345"));
        // The new price must reach both the stored row and TarifaSelecionada.
        QCOMPARE(f.SavedTariff(QStringLiteral("SP001")), 0.12345);
        QCOMPARE(f.Saved("TarifaSelecionada").toDouble(), 0.12345);
        QVERIFY(f.dialogs.Errors().isEmpty());
    }

    void blankPositionsAreRefused_data()
    {
        QTest::addColumn<QString>("keys");  // typed from the first position; '>' moves right
        QTest::addColumn<QString>("error"); // empty: accepted
        QTest::addColumn<double>("stored");
        // Keys are typed from Home into the empty masked box, where blanks show as '_'. Each '>'
        // skips a position: "01>3>5" leaves "0,1_3_5" and is refused.
        QTest::addRow("blanks between digits") << "01>3>5"
                                               << "'0,1_3_5' não é um valor numérico válido." << 0.10295;
        QTest::addRow("first position blank") << ">12345"
                                              << "'_,12345' não é um valor numérico válido." << 0.10295;
        QTest::addRow("all blank") << ""
                                   << "'_,_____' não é um valor numérico válido." << 0.10295;
        // Blanks after the last digit are accepted: "02" becomes 0.2.
        QTest::addRow("blanks after the last digit") << "02"
                                                     << "" << 0.2;
    }

    void blankPositionsAreRefused()
    {
        QFETCH(QString, keys);
        QFETCH(QString, error);
        QFETCH(double, stored);
        PhoneFixture f;
        // Puts the table on the SP001 row, which the dialog then edits.
        f.dm.cdsTarifas->Locate(QStringLiteral("CodigoTarifa"), QStringLiteral("SP001"));
        TfrmTarifa dialog(f.engine);
        // An empty text leaves every position of the mask blank.
        dialog.SetTariffText(QString());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(dialog.TariffEdit(), Qt::Key_Home);
        for (const QChar key : keys) {
            if (key == QLatin1Char('>'))
                QTest::keyClick(dialog.TariffEdit(), Qt::Key_Right);
            else
                QTest::keyClick(dialog.TariffEdit(), char(key.unicode()));
        }
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        // A refused value must show exactly one error naming the box's text and keep the dialog
        // open.
        if (error.isEmpty()) {
            QVERIFY(f.dialogs.Errors().isEmpty());
            QVERIFY(!dialog.isVisible());
        } else {
            QCOMPARE(f.dialogs.Errors(), QStringList{error});
            QVERIFY(dialog.isVisible());
        }
        QCOMPARE(f.SavedTariff(QStringLiteral("SP001")), stored);
        // TarifaSelecionada changes only when the value is accepted; a refused one leaves 0.5.
        QCOMPARE(f.Saved("TarifaSelecionada").toDouble(), error.isEmpty() ? stored : 0.5);
    }

    void cancelWritesNothingAndAConnectionLocksOK()
    {
        PhoneFixture f;
        // Editing is locked before the dialog is built, so OK must start disabled.
        f.engine.editingEnabled = false;
        TfrmTarifa dialog(f.engine);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Alterar tarifa..."));
        QCOMPARE(dialog.TariffEdit()->toolTip(), QStringLiteral("Digite aqui o valor\nda nova tarifa"));
        // Seven characters, the length of "0,12345".
        QCOMPARE(dialog.TariffEdit()->maxLength(), 7);
        dialog.SetTariffText(QStringLiteral("0,99999"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(!dialog.OkButton()->isEnabled());
        f.engine.SetEditingControlsEnabled(true);
        QVERIFY(dialog.OkButton()->isEnabled());
        // Cancelar writes nothing: the stored price and the setting keep their values.
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(f.SavedTariff(QStringLiteral("SP001")), 0.10295);
        QCOMPARE(f.Saved("TarifaSelecionada").toDouble(), 0.5);
    }

    // ---- The tariff view ----

    void theViewListsAndSorts()
    {
        // The view lists every row under the Estado, Operadora and Tarifa columns and sorts by a
        // title click.
        PhoneFixture f;
        TfrmCadastrarEstados view(f.engine);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.windowTitle(), QStringLiteral("Visualização de Tarifas"));
        QCOMPARE(view.size(), QSize(441, 317));
        QCOMPARE(view.Grid()->Header()->TitleHint(),
                 QStringLiteral("Clique no título para ordenar pela coluna desejada"));
        TTableModel* model = view.Model();
        QCOMPARE(model->rowCount(), Tariffs.size());
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Estado"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Operadora"));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Tarifa"));
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Acre"));

        // A real click on the Tarifa title, then a second one.
        QHeaderView* header = view.Grid()->horizontalHeader();
        // The centre of the third header section, in viewport coordinates.
        const QPoint title(header->sectionViewportPosition(2) + header->sectionSize(2) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
        // The first click sorts ascending, so the cheapest price comes first; the second click
        // reverses it.
        QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("R$ 0,10295"));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
        QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("R$ 0,12105"));
        QTest::mouseClick(view.OkButton(), Qt::LeftButton);
        QCOMPARE(view.result(), int(QDialog::Accepted));
        // The order stays after the view closes.
        f.dm.cdsTarifas->First();
        // The sort stays on the shared table after the view closes: descending by price puts Acre
        // first.
        QCOMPARE(f.dm.cdsTarifasCodigoTarifa->AsString(), QStringLiteral("AC001"));
    }

    void theViewOfAnEmptyTable()
    {
        PhoneFixture f(QList<TariffRow>{});
        TfrmCadastrarEstados view(f.engine);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.Model()->rowCount(), 0);
        // Sorting and closing an empty view must raise no error.
        view.DBGrid1TitleClick(0);
        QTest::mouseClick(view.OkButton(), Qt::LeftButton);
        QVERIFY(f.dialogs.Errors().isEmpty());
    }

    // ---- Help ----

    void f1OpensTheWindowsSection_data()
    {
        // Each window's F1 must ask for its own help section.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("anchor");
        QTest::addRow("phone") << "phone"
                               << "telefone";
        QTest::addRow("tariff change") << "change"
                                       << "tarifa";
        QTest::addRow("tariff view") << "view"
                                     << "tarifas";
    }

    void f1OpensTheWindowsSection()
    {
        QFETCH(QString, window);
        QFETCH(QString, anchor);
        PhoneFixture f;
        // Declared after the fixture, so the window is destroyed first, before the engine it was
        // built with.
        std::unique_ptr<QWidget> w;
        if (window == QLatin1String("phone"))
            w = std::make_unique<TfrmTelefone>(f.engine);
        else if (window == QLatin1String("change"))
            w = std::make_unique<TfrmTarifa>(f.engine);
        else
            w = std::make_unique<TfrmCadastrarEstados>(f.engine);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // F1 goes to the focused widget, or to the window when nothing has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.get(), Qt::Key_F1);
        // filter keeps only the help calls, so exactly one must be recorded, naming the window's
        // section.
        QCOMPARE(f.engine.calls.filter(QStringLiteral("ShowHelp")), QStringList{QStringLiteral("ShowHelp ") + anchor});
    }
};

QTEST_MAIN(TestTelefone)
#include "tst_telefone.moc"
