/*
 * Drives the security options window with real mouse and key events, then checks its captions, the
 * Config row in memory, the Config.cds file on disk, the engine calls and the dialogs shown. Each
 * test builds a SecurityFixture, which stores a starting password before Open shows the window.
 * Answers to password confirmations are queued with AnswerPassword before the action that raises
 * them. Edits keep the dataset in Edit until "&Salvar", which writes the file once and calls
 * ApplySecuritySettings once. Leaving the window any other way puts the row back in Browse. Each
 * data-driven test pairs a _data method with the slot of the same name.
 */
#include "ui/uSeguranca.h"

#include "app/uUtil.h"
#include "data/uDM.h"
#include "platform/fake/FakeClock.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/FakeEngineServices.h"
#include "tests/support/FileReplaceCounter.h"
#include "tests/support/SettingsWindowFixture.h"
#include "tests/support/Typing.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The exact info text expected after a failed confirmation; passwordLeavesTheBox and
// saveWithAnUnconfirmedPassword compare against it in full.
const QString Mismatch = QStringLiteral("A senha digitada é diferente da anterior. Tente novamente.");
// The single info expected when the tray-icon switch is ticked; hiddenTrayWarning checks that
// unticking adds nothing after it.
const QString HiddenTray = QStringLiteral(
    "Atenção! Para abrir o Pulsim quando seu ícone está oculto, é necessário clicar no atalho do programa novamente.");

// The switches in the order the window shows them, with their captions on
// newer systems.
const QList<QPair<QString, QString>> Switches = {
    {QStringLiteral("OcultarCAD"), QStringLiteral("Desabilitar o Gerenciador de Tarefas")},
    {QStringLiteral("OcultarTrayIcon"), QStringLiteral("Não mostrar o ícone do Pulsim ao lado do relógio do Windows")},
    {QStringLiteral("DetectarMudancaHora"), QStringLiteral("Detectar alteração de data/hora durante a conexão")},
    {QStringLiteral("BloquearMSDOS"), QStringLiteral("Bloquear o acesso ao MS-DOS pelo Windows (95, 98, Me)")},
    {QStringLiteral("BloquearDataHora"), QStringLiteral("Bloquear a alteração de data/hora pelo Windows")},
    {QStringLiteral("BloquearInternet"), QStringLiteral("Bloquear o acesso à internet para usuários não cadastrados")},
    {QStringLiteral("BloquearHorarioMulti"),
     QStringLiteral("Bloquear o acesso à internet em horários com multimedição de pulsos")},
    {QStringLiteral("BloquarAberturaPulsim"), QStringLiteral("Exigir a senha de segurança para entrar no Pulsim")},
    {QStringLiteral("BloquearDesativacao"), QStringLiteral("Exigir a senha de segurança para desativar o Pulsim")},
    {QStringLiteral("BloquearExclusao"), QStringLiteral("Exigir a senha de segurança para excluir acessos")},
    {QStringLiteral("BloquearUsuarios"), QStringLiteral("Exigir a senha de segurança para configurar os usuários")},
};

// The window over the engine as the windows see it, shown and active, with
// the stored security password `password`.
class SecurityFixture : public SettingsWindowFixture<TfrmSeguranca> {
public:
    // The password is stored before Open, so the box starts out holding it. oldWindows is passed
    // to the engine and only changes the first switch's caption, as the captions test shows.
    explicit SecurityFixture(const QString& password = {}, bool oldWindows = false)
    {
        SetPassword(password);
        engine.oldWindows = oldWindows;
    }

    QLineEdit* Box() const { return window->PasswordBox(); }
    // Reads the row in memory rather than the file, unscrambled with PasswordKey. After a cancel
    // it therefore shows whether the row itself went back.
    QString StoredPassword() const { return UnscramblePassword(dm.cdsConfigSenhaSeguranca->AsString(), PasswordKey); }
    // The settings as Config.cds holds them now.
    bool SavedSwitch(const char* field) { return Saved(field).toBool(); }

    // Clicks into the password box, types and leaves it with Tab.
    void TypePassword(const QString& text, bool leave = true)
    {
        // QTRY_VERIFY retries until focus arrives, so the typing below cannot go to another
        // widget.
        QTest::mouseClick(Box(), Qt::LeftButton);
        QTRY_VERIFY(Box()->hasFocus());
        // Selecting all and deleting first makes the typed text replace the stored password
        // instead of being added to it.
        Box()->selectAll();
        QTest::keyClick(Box(), Qt::Key_Backspace);
        Type(Box(), text);
        // With leave false the box keeps focus, so the test chooses how focus leaves: Tab, Return,
        // a button or no leaving at all. Confirmation is tied to that exit.
        if (leave)
            QTest::keyClick(Box(), Qt::Key_Tab);
    }

    void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
};

// Aggregate initialisation in field order: port name, device path, whether the device exists.
platform::SerialPortInfo Port(const char* name, const char* device, bool exists)
{
    return {name, device, exists};
}

} // namespace

// Registering the vector type lets it serve as a QTest column and be read back with QFETCH in
// portsButton.
Q_DECLARE_METATYPE(std::vector<platform::SerialPortInfo>)

class TestSeguranca final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The two rows differ only in the expected caption of the first switch.
    void captions_data()
    {
        QTest::addColumn<bool>("oldWindows");
        QTest::addColumn<QString>("first");
        QTest::addRow("old Windows") << true
                                     << QStringLiteral("Ocultar o Pulsim da listagem de programas do Ctrl+Alt+Del");
        QTest::addRow("newer systems") << false << QStringLiteral("Desabilitar o Gerenciador de Tarefas");
    }

    void captions()
    {
        QFETCH(bool, oldWindows);
        QFETCH(QString, first);
        SecurityFixture f(QString(), oldWindows);
        TfrmSeguranca& w = f.Open();
        QCOMPARE(w.windowTitle(), QStringLiteral("Opções de Segurança"));
        // The first caption depends on oldWindows, so it is checked here and skipped inside the
        // loop.
        QCOMPARE(w.CheckBox(QStringLiteral("OcultarCAD"))->text(), first);
        // Top to bottom, in the order of the list above.
        int previousTop = -1;
        for (const auto& [field, caption] : Switches) {
            QCheckBox* box = w.CheckBox(field);
            QVERIFY2(box, qPrintable(field));
            if (field != QLatin1String("OcultarCAD"))
                QCOMPARE(box->text(), caption);
            // Mapping to window coordinates makes the y values of boxes in different parents
            // comparable. A strictly rising y proves the on-screen order matches Switches.
            const int top = box->mapTo(&w, QPoint(0, 0)).y();
            QVERIFY(top > previousTop);
            previousTop = top;
            QVERIFY(box->isEnabled());
        }
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblAtencao"))->text(),
                 QStringLiteral("Atenção! A segurança do Pulsim é totalmente dependente da Senha de Segurança e da "
                                "configuração correta da porta do modem."));
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblSenha"))->text(), QStringLiteral("Senha de Segurança"));
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblPorta"))->text(), QStringLiteral("Porta do Modem"));
        QCOMPARE(w.CancelButton()->text(), QStringLiteral("&Cancelar"));
        QCOMPARE(w.SaveButton()->text(), QStringLiteral("&Salvar"));
        QCOMPARE(w.PortsButton()->text(), QStringLiteral("?"));

        // The port list: the six names and no typing.
        QComboBox* ports = w.PortBox();
        QVERIFY(!ports->isEditable());
        QStringList items;
        for (int i = 0; i < ports->count(); ++i)
            items << ports->itemText(i);
        // With nothing configured, the list shows six fixed names and selects COM2.
        QCOMPARE(items, (QStringList{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6"}));
        QCOMPARE(ports->currentText(), QStringLiteral("COM2"));

        // The password box: asterisks, capitals, six characters.
        QCOMPARE(w.PasswordBox()->echoMode(), QLineEdit::Password);
        QCOMPARE(w.PasswordBox()->maxLength(), 6);
    }

    // The switches show the stored row and edit it as they are clicked;
    // nothing reaches the file before "&Salvar".
    void switchesEditTheRow()
    {
        SecurityFixture f;
        // EditConfig changes the row before the window opens, so the window has to show these
        // values when it loads.
        f.EditConfig([](TDM& dm) {
            dm.cdsConfigBloquearExclusao->SetAsBoolean(true);
            dm.cdsConfigPortaModem->SetAsString(QStringLiteral("COM3"));
        });
        TfrmSeguranca& w = f.Open();
        QVERIFY(w.CheckBox(QStringLiteral("BloquearExclusao"))->isChecked());
        QVERIFY(!w.CheckBox(QStringLiteral("BloquearInternet"))->isChecked());
        QCOMPARE(w.PortBox()->currentText(), QStringLiteral("COM3"));

        // Created after Open so that loading is not counted. It counts replacements of Config.cds
        // in the Dados folder.
        FileReplaceCounter writes(f.Path() + QStringLiteral("/Dados"), QStringLiteral("Config.cds"));
        f.Click(w.CheckBox(QStringLiteral("BloquearInternet")));
        f.Click(w.CheckBox(QStringLiteral("BloquearExclusao")));
        // Each click edits the row directly, leaving it in Edit, while the file count stays at
        // zero.
        QCOMPARE(f.dm.cdsConfig->State(), TDataSetState::Edit);
        QVERIFY(f.dm.cdsConfigBloquearInternet->AsBoolean());
        QVERIFY(!f.dm.cdsConfigBloquearExclusao->AsBoolean());
        QCOMPARE(writes.Count(), 0);

        f.Click(w.SaveButton());
        QVERIFY(!w.isVisible());
        QCOMPARE(writes.Count(), 1);
        QVERIFY(f.SavedSwitch("BloquearInternet"));
        QVERIFY(!f.SavedSwitch("BloquearExclusao"));
        // Exactly one engine call, and only after the save.
        QCOMPARE(f.engine.calls, QStringList{QStringLiteral("ApplySecuritySettings")});
        QVERIFY(f.dialogs.Log().isEmpty());
    }

    void leavingWithoutSaving_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("Cancelar") << "cancel";
        QTest::addRow("Escape") << "escape";
        QTest::addRow("title bar") << "close";
    }

    // However the window is left without "&Salvar", its changes are dropped
    // and nothing is applied.
    void leavingWithoutSaving()
    {
        QFETCH(QString, how);
        SecurityFixture f(QStringLiteral("ABC"));
        TfrmSeguranca& w = f.Open();
        f.Click(w.CheckBox(QStringLiteral("BloquearMSDOS")));
        // Focus stays in the box, and none of the three exits moves it elsewhere. That is why no
        // confirmation is expected at the end.
        f.TypePassword(QStringLiteral("XYZ"), false);
        if (how == QLatin1String("cancel"))
            f.Click(w.CancelButton());
        else if (how == QLatin1String("escape"))
            QTest::keyClick(&w, Qt::Key_Escape);
        else
            w.close();
        QVERIFY(!w.isVisible());
        // Browse here means the pending edit was cancelled rather than posted, so the clicked
        // switch reads false again.
        QCOMPARE(f.dm.cdsConfig->State(), TDataSetState::Browse);
        QVERIFY(!f.dm.cdsConfigBloquearMSDOS->AsBoolean());
        QCOMPARE(f.StoredPassword(), QStringLiteral("ABC"));
        QVERIFY(f.engine.calls.isEmpty());
        // The password typed was never confirmed: the button took no focus.
        QCOMPARE(f.dialogs.Texts(DialogRecorder::Kind::PasswordConfirmation), QStringList());
    }

    // Typing abc shows three asterisks; leaving the box asks for the new
    // password again; "&Salvar" stores the scramble of ABC.
    void newPasswordConfirmedAndSaved()
    {
        SecurityFixture f;
        TfrmSeguranca& w = f.Open();
        QVERIFY(f.Box()->text().isEmpty());
        // The answer is queued before typing so the confirmation raised by the Tab below finds it.
        f.dialogs.AnswerPassword({true});
        f.TypePassword(QStringLiteral("abc"), false);
        // The box uppercases input: "abc" becomes "ABC" and is displayed as three asterisks.
        QCOMPARE(f.Box()->text(), QStringLiteral("ABC"));
        QCOMPARE(f.Box()->displayText(), QStringLiteral("***"));
        QTest::keyClick(f.Box(), Qt::Key_Tab);
        QCOMPARE(f.dialogs.Texts(DialogRecorder::Kind::PasswordConfirmation), QStringList{QStringLiteral("ABC")});
        QVERIFY(f.dialogs.Infos().isEmpty());

        f.Click(w.SaveButton());
        QVERIFY(!w.isVisible());
        QCOMPARE(f.dm.cdsConfigSenhaSeguranca->AsString(), ScramblePassword(QStringLiteral("ABC"), PasswordKey));
        // Confirmed once: saving asks nothing more.
        QCOMPARE(f.dialogs.Texts(DialogRecorder::Kind::PasswordConfirmation).size(), 1);
        // A second data module opened on the same path reads from disk. This proves the scrambled
        // password reached the file and not only the row.
        TDM reader;
        reader.DataModuleCreate(f.Path());
        QCOMPARE(UnscramblePassword(reader.cdsConfigSenhaSeguranca->AsString(), PasswordKey), QStringLiteral("ABC"));
    }

    void passwordLeavesTheBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QStringList>("confirmations");
        QTest::addColumn<QStringList>("infos");
        QTest::addColumn<QString>("inBox");
        // Columns are: text typed, Return instead of Tab, queued answer, confirmations expected,
        // infos expected and box text afterwards. Retyping "OLD" asks nothing. A refused answer
        // restores "OLD" and shows Mismatch. An emptied box is still confirmed, with "" as its
        // text.
        QTest::addRow("unchanged: nothing asked") << "OLD" << false << true << QStringList() << QStringList() << "OLD";
        QTest::addRow("confirmed") << "NEW" << false << true << QStringList{"NEW"} << QStringList() << "NEW";
        QTest::addRow("Enter goes on and confirms")
            << "NEW" << true << true << QStringList{"NEW"} << QStringList() << "NEW";
        QTest::addRow("mismatch: the old one comes back")
            << "NEW" << false << false << QStringList{"NEW"} << QStringList{Mismatch} << "OLD";
        QTest::addRow("emptied and confirmed") << "" << false << true << QStringList{""} << QStringList() << "";
    }

    void passwordLeavesTheBox()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(bool, confirmed);
        QFETCH(QStringList, confirmations);
        QFETCH(QStringList, infos);
        QFETCH(QString, inBox);
        SecurityFixture f(QStringLiteral("OLD"));
        f.Open();
        QCOMPARE(f.Box()->text(), QStringLiteral("OLD"));
        // An answer is queued even for the unchanged row; that row expects no confirmation at all.
        f.dialogs.AnswerPassword({confirmed});
        f.TypePassword(typed, false);
        QTest::keyClick(f.Box(), enter ? Qt::Key_Return : Qt::Key_Tab);
        // Return moves focus on just as Tab does, so both paths reach the confirmation.
        QVERIFY(!f.Box()->hasFocus());
        QCOMPARE(f.dialogs.Texts(DialogRecorder::Kind::PasswordConfirmation), confirmations);
        QCOMPARE(f.dialogs.Infos(), infos);
        QCOMPARE(f.Box()->text(), inBox);
        // Neither key closes the window; only the buttons do.
        QVERIFY(f.window->isVisible());
    }

    void saveWithAnUnconfirmedPassword_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addRow("confirmed now") << true;
        QTest::addRow("not confirmed") << false;
    }

    // "&Salvar" while the box still holds a new password first confirms it;
    // when that fails, nothing is saved and the window stays.
    void saveWithAnUnconfirmedPassword()
    {
        QFETCH(bool, confirmed);
        SecurityFixture f(QStringLiteral("OLD"));
        TfrmSeguranca& w = f.Open();
        f.Click(w.CheckBox(QStringLiteral("BloquearUsuarios")));
        f.TypePassword(QStringLiteral("NEW"), false);
        // The counter starts after the typing so that it covers only what "&Salvar" writes.
        FileReplaceCounter writes(f.Path() + QStringLiteral("/Dados"), QStringLiteral("Config.cds"));
        f.dialogs.AnswerPassword({confirmed});
        f.Click(w.SaveButton());
        QCOMPARE(f.dialogs.Texts(DialogRecorder::Kind::PasswordConfirmation), QStringList{QStringLiteral("NEW")});
        // The window hides only when confirmation succeeds. On failure the same call leaves no
        // write, no engine call and the old password in the box.
        QCOMPARE(w.isVisible(), !confirmed);
        QCOMPARE(f.StoredPassword(), confirmed ? QStringLiteral("NEW") : QStringLiteral("OLD"));
        QCOMPARE(writes.Count(), confirmed ? 1 : 0);
        QCOMPARE(f.engine.calls.size(), confirmed ? 1 : 0);
        QCOMPARE(f.dialogs.Infos(), confirmed ? QStringList() : QStringList{Mismatch});
        if (!confirmed)
            QCOMPARE(f.Box()->text(), QStringLiteral("OLD"));
    }

    // A character the stored form cannot hold is refused before anything is
    // asked, and the previous password comes back; saving then keeps it.
    void passwordThatCannotBeStored()
    {
        SecurityFixture f(QStringLiteral("OLD"));
        TfrmSeguranca& w = f.Open();
        // "µ" is outside the stored code page, so the Tab from TypePassword produces one info and
        // no confirmation, and the box goes back to "OLD".
        f.TypePassword(QStringLiteral("aµb"));
        QCOMPARE(f.dialogs.Texts(DialogRecorder::Kind::PasswordConfirmation), QStringList());
        QCOMPARE(f.dialogs.Infos().size(), 1);
        QVERIFY(f.dialogs.Infos().constFirst().contains(QStringLiteral("não podem ser guardados")));
        QCOMPARE(f.Box()->text(), QStringLiteral("OLD"));

        // Accented capitals are the code page's own: taken.
        f.dialogs.Clear();
        f.dialogs.AnswerPassword({true});
        f.TypePassword(QStringLiteral("ção"));
        // Accented letters are uppercased too: "ção" becomes "ÇÃO", and the password is stored as
        // typed.
        QCOMPARE(f.Box()->text(), QStringLiteral("ÇÃO"));
        f.Click(w.SaveButton());
        QCOMPARE(f.StoredPassword(), QStringLiteral("ÇÃO"));
        QVERIFY(f.dialogs.Infos().isEmpty());
    }

    // Ticking "hide the tray icon" warns how to reach the program then;
    // unticking says nothing.
    void hiddenTrayWarning()
    {
        SecurityFixture f;
        TfrmSeguranca& w = f.Open();
        QCheckBox* box = w.CheckBox(QStringLiteral("OcultarTrayIcon"));
        f.Click(box);
        QCOMPARE(f.dialogs.Infos(), QStringList{HiddenTray});
        // The second click unticks the box, and the recorded infos still hold the single warning.
        f.Click(box);
        QCOMPARE(f.dialogs.Infos(), QStringList{HiddenTray});
    }

    void portChosen()
    {
        SecurityFixture f;
        TfrmSeguranca& w = f.Open();
        // From the default COM2, two Down presses step to COM3 and then COM4. Choosing a port
        // alone puts the row in Edit.
        w.PortBox()->setFocus();
        QTest::keyClick(w.PortBox(), Qt::Key_Down);
        QTest::keyClick(w.PortBox(), Qt::Key_Down);
        QCOMPARE(w.PortBox()->currentText(), QStringLiteral("COM4"));
        QCOMPARE(f.dm.cdsConfig->State(), TDataSetState::Edit);
        f.Click(w.SaveButton());
        // A fresh data module reads the saved file to confirm that the port choice itself was
        // written.
        TDM reader;
        reader.DataModuleCreate(f.Path());
        QCOMPARE(reader.cdsConfigPortaModem->AsString(), QStringLiteral("COM4"));
    }

    void portsButton_data()
    {
        QTest::addColumn<std::vector<platform::SerialPortInfo>>("ports");
        QTest::addColumn<QString>("text");
        // The mapping rule is appended to the message in both rows.
        const QString rule = QStringLiteral(
            "COM1 a COM4 são /dev/ttyS0 a /dev/ttyS3. COM5 e COM6 são /dev/ttyS4 e /dev/ttyS5 ou, quando estas não "
            "existem, os modems USB (/dev/ttyACM0, /dev/ttyACM1, ..., depois /dev/ttyUSB0, /dev/ttyUSB1, ...), na "
            "ordem.");
        // Only entries whose device exists are listed, here COM1 and COM5. The ttyACM device is
        // marked as a USB modem, while the absent ports are left out.
        QTest::addRow("a serial port and a USB modem")
            << std::vector<platform::SerialPortInfo>{Port("COM1", "/dev/ttyS0", true),
                                                     Port("COM2", "/dev/ttyS1", false),
                                                     Port("COM3", "/dev/ttyS2", false),
                                                     Port("COM4", "/dev/ttyS3", false),
                                                     Port("COM5", "/dev/ttyACM0", true),
                                                     Port("COM6", "/dev/ttyS5", false)}
            << QStringLiteral("Portas serial e modems USB encontrados neste computador, com a porta que representa "
                              "cada um:\n\nCOM1 = /dev/ttyS0\nCOM5 = /dev/ttyACM0 (modem USB)\n\n") +
                   rule;
        // When no listed device exists, the message states that nothing was found and then adds
        // the rule.
        QTest::addRow("nothing found") << std::vector<platform::SerialPortInfo>{Port("COM1", "/dev/ttyS0", false)}
                                       << QStringLiteral("Nenhuma porta serial ou modem USB foi encontrado neste "
                                                         "computador.\n\n") +
                                              rule;
    }

    // "?" lists the devices found and the port name of each.
    void portsButton()
    {
        QFETCH(std::vector<platform::SerialPortInfo>, ports);
        QFETCH(QString, text);
        SecurityFixture f;
        // The fake engine's port list is set before Open, so the "?" button reports these entries.
        f.engine.modemPorts = ports;
        TfrmSeguranca& w = f.Open();
        f.Click(w.PortsButton());
        QCOMPARE(f.dialogs.Infos(), QStringList{text});
    }
};

// QTEST_MAIN creates the application object that the widgets need and runs each private slot as a
// test.
QTEST_MAIN(TestSeguranca)

#include "tst_seguranca.moc"
