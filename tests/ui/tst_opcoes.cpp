/*
 * Tests the general options window over a fake registry and a temporary home folder. The fixture
 * hands its TRegistryOptions to the engine, so the window's check boxes act on that fake registry
 * and home. The browser, startup and splash boxes write registry values or files at the moment
 * they are clicked, while the config fields are stored only when the window closes. The colour
 * square opens a modal colour dialog, which ChooseColor answers from a polling timer. Failing
 * registry writes and a blocked config folder check the error path.
 */
#include "ui/uOpcoes.h"

#include "app/RegistryOptions.h"
#include "app/uUtil.h"
#include "data/uDM.h"
#include "platform/fake/FakeRegistry.h"
#include "tests/support/ScopedXdgHome.h"
#include "tests/support/SettingsWindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

using Root = platform::IRegistry::Root;
// A key under which the browser button is registered; ButtonKeyExists counts any subkey as the
// button being present.
const std::string ExtensionsKey = "Software\\Microsoft\\Internet Explorer\\Extensions";
// A key whose value under the program's name marks start-up with the system.
const std::string RunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

class OptionsFixture : public SettingsWindowFixture<TfrmOpcoes> {
public:
    ScopedXdgHome home;
    platform::FakeRegistry registry;
    // The program path given here is the executable that the start-up and launcher entries are
    // built from.
    TRegistryOptions options{registry, QStringLiteral("/opt/pulsim/pulsim")};

    // Without this the window would not reach these options, and clicks would leave the fake
    // registry untouched.
    OptionsFixture() { engine.registryOptions = &options; }

    bool ButtonKeyExists() { return !registry.SubKeyNames(Root::LocalMachine, ExtensionsKey).empty(); }
    bool RunValueExists() { return registry.ReadValue(Root::LocalMachine, RunKey, "Pulsim").has_value(); }
    // Static calls, so the file paths depend on the environment set up by home, not on this
    // instance.
    QString Autostart() const { return TRegistryOptions::AutostartFile(); }
    QString Launcher() const { return TRegistryOptions::LauncherFile(); }

    void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Presses the colour square and answers the colour dialog with `color`
    // (an invalid colour cancels it). True when the dialog came.
    bool ChooseColor(const QColor& color)
    {
        bool came = false;
        // The timer is parented to the window, so it is destroyed with the window if no dialog
        // ever appears.
        auto* timer = new QTimer(window.get());
        QObject::connect(timer, &QTimer::timeout, window.get(), [timer, &came, color] {
            // The modal dialog runs its own event loop inside the press, so the timer polls every
            // 10 ms until a QColorDialog is the active modal widget.
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Stops polling once the dialog is found, so the dialog is answered only once.
            timer->stop();
            timer->deleteLater();
            came = true;
            if (color.isValid()) {
                dialog->setCurrentColor(color);
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
        timer->start(10);
        // The press lands at (5,5), inside the 22×22 square. came is read after mousePress
        // returns, so it is true only if the dialog was handled during the press.
        QTest::mousePress(window->ColorSquare(), Qt::RightButton, {}, QPoint(5, 5));
        return came;
    }
};

} // namespace

class TestOpcoes final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layoutCaptionsAndHints()
    {
        OptionsFixture f;
        TfrmOpcoes& w = f.Open();
        QCOMPARE(w.windowTitle(), QStringLiteral("Opções Gerais"));
        // The window has a fixed size of 310 by 309.
        QCOMPARE(w.size(), QSize(310, 309));
        // Each box is paired with its caption and its hint, so one loop checks all four.
        const QList<QPair<QCheckBox*, QPair<QString, QString>>> boxes = {
            {w.SummaryBox(),
             {QStringLiteral("Exibir o resumo da conexão ao desconectar"),
              QStringLiteral("Mostra um resumo detalhado do\nacesso ao desconectar da Internet")}},
            {w.StartupBox(),
             {QStringLiteral("Executar o Pulsim na inicialização do Windows"),
              QStringLiteral("Inicia o Pulsim quando o Windows for iniciado")}},
            {w.BrowserButtonBox(),
             {QStringLiteral("Criar um atalho no Internet Explorer"),
              QStringLiteral(
                  "Insere um atalho no Internet\nExplorer que exibe a tela de\nresumo detalhado da conexão")}},
            {w.SplashBox(),
             {QStringLiteral("Exibir tela de apresentação na inicialização"),
              QStringLiteral("Exibe a tela de apresentação\ndo Pulsim na sua inicialização")}},
        };
        for (const auto& box : boxes) {
            QCOMPARE(box.first->text(), box.second.first);
            QCOMPARE(box.first->toolTip(), box.second.second);
        }
        QCOMPARE(w.ColorCaption()->text(), QStringLiteral("Cor do texto (Clique no quadrado para alterar)"));
        QCOMPARE(w.ColorSquare()->size(), QSize(22, 22));
        QCOMPARE(w.ColorSquare()->cursor().shape(), Qt::PointingHandCursor);
        // The square and its caption both show the detail colour read from the config.
        QCOMPARE(w.SquareColor(), CurrentDetailColor(f.dm));
        QCOMPARE(w.ColorCaption()->palette().color(QPalette::Active, QPalette::WindowText), CurrentDetailColor(f.dm));
    }

    void boxesShowWhereTheOptionsAreKept()
    {
        OptionsFixture f;
        // The summary and start-up boxes read these config fields.
        f.EditConfig([](TDM& d) {
            d.cdsConfigInformarGastos->SetAsBoolean(false);
            d.cdsConfigAbrirComWindows->SetAsBoolean(true);
        });
        // The browser box reads the registry key, so the button is installed before opening, with
        // no config field involved.
        f.options.InstallBrowserButton();
        TfrmOpcoes& w = f.Open();
        QVERIFY(!w.SummaryBox()->isChecked());
        QVERIFY(w.StartupBox()->isChecked());
        QVERIFY(w.BrowserButtonBox()->isChecked());
        // No ShowSplash stored: unchecked.
        QVERIFY(!w.SplashBox()->isChecked());
    }

    void theBrowserButtonKeyAndLauncherFollowTheBox()
    {
        OptionsFixture f;
        // The launcher file lands under the temporary home, so the home must be valid before any
        // clicks.
        QVERIFY(f.home.IsValid());
        TfrmOpcoes& w = f.Open();
        // Checking creates both the key and the launcher file; unchecking removes both; the third
        // click checks the box again before closing.
        f.Click(w.BrowserButtonBox());
        QVERIFY(f.ButtonKeyExists());
        QVERIFY(QFile::exists(f.Launcher()));
        f.Click(w.BrowserButtonBox());
        QVERIFY(!f.ButtonKeyExists());
        QVERIFY(!QFile::exists(f.Launcher()));
        f.Click(w.BrowserButtonBox());
        w.close();
        // Reopened, the box shows the key.
        TfrmOpcoes& again = f.Open();
        // On reopening, the box state comes from the key the third click left.
        QVERIFY(again.BrowserButtonBox()->isChecked());
    }

    void theStartupBoxKeepsTheFieldTheRunValueAndTheAutostartEntry()
    {
        OptionsFixture f;
        TfrmOpcoes& w = f.Open();
        f.Click(w.StartupBox());
        QVERIFY(f.RunValueExists());
        // The run value and the autostart file are written at once.
        QVERIFY(QFile::exists(f.Autostart()));
        // The field waits for the window to close.
        QCOMPARE(f.Saved("AbrirComWindows").toBool(), false);
        f.Click(w.OkButton());
        // OK stores the field that was still false a moment before.
        QCOMPARE(f.Saved("AbrirComWindows").toBool(), true);

        TfrmOpcoes& again = f.Open();
        f.Click(again.StartupBox());
        // Unchecking removes the run value and the autostart file together.
        QVERIFY(!f.RunValueExists());
        QVERIFY(!QFile::exists(f.Autostart()));
        // Saved by the close box too.
        QVERIFY(again.close());
        QCOMPARE(f.Saved("AbrirComWindows").toBool(), false);
        QVERIFY(f.dialogs.Errors().isEmpty());
    }

    void theSplashBoxWritesTheSwitch()
    {
        OptionsFixture f;
        TfrmOpcoes& w = f.Open();
        f.Click(w.SplashBox());
        QVERIFY(f.options.ReadShowSplash());
        f.Click(w.SplashBox());
        QVERIFY(!f.options.ReadShowSplash());
        // After unchecking, ReadShowSplash is false while the value itself still exists, so the
        // switch is written rather than deleted.
        QVERIFY(f.registry.ReadValue(Root::LocalMachine, "\\Software\\Pulsim", "ShowSplash").has_value());
    }

    void aRefusedWriteIsShownAndTheBoxKeepsItsState_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addRow("start-up") << "startup";
        QTest::addRow("browser button") << "browser";
        QTest::addRow("splash") << "splash";
    }

    void aRefusedWriteIsShownAndTheBoxKeepsItsState()
    {
        QFETCH(QString, box);
        OptionsFixture f;
        TfrmOpcoes& w = f.Open();
        QCheckBox* target = box == QLatin1String("startup")   ? w.StartupBox()
                            : box == QLatin1String("browser") ? w.BrowserButtonBox()
                                                              : w.SplashBox();
        // Every write to the fake registry now fails.
        f.registry.SetFailingWrites(true);
        f.Click(target);
        QCOMPARE(f.dialogs.Errors().size(), 1);
        // Exactly one error box appears. The box still reads checked after the click, yet no key,
        // launcher or autostart file was created.
        QVERIFY(target->isChecked());
        QVERIFY(!f.ButtonKeyExists());
        QVERIFY(!QFile::exists(f.Launcher()));
        QVERIFY(!QFile::exists(f.Autostart()));
    }

    void aReadOnlyConfigFolderIsReported()
    {
        OptionsFixture f;
        // A file where the autostart folder's parent should be.
        QFile blocker(f.home.ConfigHome());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        TfrmOpcoes& w = f.Open();
        f.Click(w.StartupBox());
        // Exactly one error box appears, no run value remains, and the box reads checked.
        QCOMPARE(f.dialogs.Errors().size(), 1);
        QVERIFY(!f.RunValueExists());
        QVERIFY(w.StartupBox()->isChecked());
    }

    void theColourSquare_data()
    {
        QTest::addColumn<QColor>("chosen");
        QTest::addColumn<int>("stored");
        QTest::addRow("pure black is 0") << QColor(Qt::black) << 0;
        QTest::addRow("red in the low byte") << QColor(255, 0, 0) << 0xFF;
        QTest::addRow("blue in the high byte") << QColor(0, 0, 255) << 0xFF0000;
        // The red channel goes to the low byte: (0x12, 0x34, 0x56) becomes 0x56 << 16 | 0x34 << 8
        // | 0x12 = 0x563412.
        QTest::addRow("a mix") << QColor(0x12, 0x34, 0x56) << 0x563412;
    }

    void theColourSquare()
    {
        QFETCH(QColor, chosen);
        QFETCH(int, stored);
        OptionsFixture f;
        TfrmOpcoes& w = f.Open();
        QVERIFY(f.ChooseColor(chosen));
        // Stored at once, read back as chosen, and the window re-coloured.
        QCOMPARE(f.Saved("DetailColor").toInt(), stored);
        QCOMPARE(CurrentDetailColor(f.dm), chosen);
        QCOMPARE(w.SquareColor(), chosen);
        QCOMPARE(w.ColorCaption()->palette().color(QPalette::Active, QPalette::WindowText), chosen);
    }

    void cancellingTheColourDialogChangesNothing()
    {
        OptionsFixture f;
        // Read before the window opens, so that any write made by the cancelled dialog would show.
        const QVariant before = f.Saved("DetailColor");
        TfrmOpcoes& w = f.Open();
        const QColor square = w.SquareColor();
        QVERIFY(f.ChooseColor(QColor()));
        QCOMPARE(f.Saved("DetailColor"), before);
        QCOMPARE(w.SquareColor(), square);
    }

    void aStoredColourOutOfRangeIsBlack_data()
    {
        QTest::addColumn<int>("stored");
        // Each of the three values lies outside 0 to 0xFFFFFF, and the square shows black for all
        // of them.
        QTest::addRow("beyond 24 bits") << 0x1000000;
        QTest::addRow("a system colour") << int(0x80000005);
        QTest::addRow("negative") << -1;
    }

    void aStoredColourOutOfRangeIsBlack()
    {
        QFETCH(int, stored);
        OptionsFixture f;
        f.EditConfig([stored](TDM& d) { d.cdsConfigDetailColor->SetAsInteger(stored); });
        TfrmOpcoes& w = f.Open();
        QCOMPARE(w.SquareColor(), QColor(Qt::black));
    }

    void aConnectionSwitchesTheBrowserButtonBox()
    {
        OptionsFixture f;
        // Set before Open, so the window starts with the browser box disabled; the start-up box is
        // not affected.
        f.engine.editingEnabled = false;
        TfrmOpcoes& w = f.Open();
        QVERIFY(!w.BrowserButtonBox()->isEnabled());
        QVERIFY(w.StartupBox()->isEnabled());
        // Switching the engine's editing state enables the box in the open window, without
        // reopening it.
        f.engine.SetEditingControlsEnabled(true);
        QVERIFY(w.BrowserButtonBox()->isEnabled());
    }

    void f1OpensTheSectionOfTheFocusedOption_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("anchor");
        // Object names of the controls. The splash box leads to the window's general section,
        // while the browser box has a section of its own.
        QTest::addRow("window") << "ckbSplash"
                                << "opcoes";
        QTest::addRow("browser button") << "ckbAtalhoIE"
                                        << "atalho-navegador";
    }

    void f1OpensTheSectionOfTheFocusedOption()
    {
        QFETCH(QString, focus);
        QFETCH(QString, anchor);
        OptionsFixture f;
        TfrmOpcoes& w = f.Open();
        // findChild looks the control up by the object name given in the row.
        QWidget* control = w.findChild<QWidget*>(focus);
        control->setFocus();
        QTRY_VERIFY(control->hasFocus());
        QTest::keyClick(control, Qt::Key_F1);
        // Only the ShowHelp calls are kept, and there must be exactly one, naming the expected
        // anchor.
        QCOMPARE(f.engine.calls.filter(QStringLiteral("ShowHelp")), QStringList{QStringLiteral("ShowHelp ") + anchor});
    }
};

QTEST_MAIN(TestOpcoes)
#include "tst_opcoes.moc"
