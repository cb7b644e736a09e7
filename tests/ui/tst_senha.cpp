/*
 * Tests the security-password prompt and the new-password confirmation window. It covers the gate
 * that prompts only when a non-blank password is stored, how OK follows the typed text against the
 * expected password, Enter handling, the ways to close a window, the reset on each showing, the
 * window's look, and the modal helper functions. Each test stores a password with PasswordFixture,
 * then builds one window with Dialog over the fixture's data module, then shows it. Only after
 * that does it type into the box and check the controls.
 */
#include "ui/uConfirmaSenha.h"
#include "ui/uSenhaSeguranca.h"

#include "app/uUtil.h"
#include "data/uDM.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/ProgramFolderFixture.h"
#include "tests/support/Typing.h"
#include "ui/Look.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Picks what Dialog builds: the prompt compares the box with the stored password, the confirmation
// compares it with a new password passed in.
enum class Window { Prompt, Confirmation };

// A program folder whose security password is `password` ("" for none).
class PasswordFixture : public ProgramFolderFixture {
public:
    // The password is set in the constructor, so it is stored before any Dialog reads the data
    // module. A later SetPassword call changes it under an open window, as
    // passwordIsReadAtEveryChange relies on.
    explicit PasswordFixture(const QString& password = QStringLiteral("ABCDE")) { SetPassword(password); }
};

// The window under test and its controls.
class Dialog {
public:
    // newPassword is only used by the confirmation window. Its default "XYZ12" is the answer the
    // confirmation rows type.
    Dialog(TDM& dm, Window window, const QString& newPassword = QStringLiteral("XYZ12"))
    {
        // Both windows are held through the TfrmSenhaSeguranca pointer, so TfrmConfirmaSenha must
        // convert to that type.
        if (window == Window::Prompt)
            form = std::make_unique<TfrmSenhaSeguranca>(dm);
        else
            form = std::make_unique<TfrmConfirmaSenha>(dm, newPassword);
        // findChild returns null when no child has the name, and the tests use these pointers
        // unchecked, so the names must match the forms' object names.
        edit = form->findChild<QLineEdit*>(QStringLiteral("edtSenha"));
        ok = form->findChild<QPushButton*>(QStringLiteral("btnOK"));
        cancel = form->findChild<QPushButton*>(QStringLiteral("btnCancelar"));
        label = form->findChild<QLabel*>(QStringLiteral("lblSenha"));
        // The dotted outline around the box, whose colour windowLook checks.
        frame = form->findChild<TDottedFrame*>(QStringLiteral("shpSenha"));
    }

    // Focus checks (Enter, Tab, focusWidget) need the window active. The false result when
    // activation times out is meant to be wrapped in QVERIFY.
    bool Show()
    {
        form->show();
        return QTest::qWaitForWindowActive(form.get());
    }

    // Owned here, so each test's window is destroyed with its Dialog and the next test starts from
    // a new one.
    std::unique_ptr<TfrmSenhaSeguranca> form;
    QLineEdit* edit = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QLabel* label = nullptr;
    TDottedFrame* frame = nullptr;
};

} // namespace

Q_DECLARE_METATYPE(Window)

class TestSenha final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Blank-only text counts as no password, so the second row expects no prompt and free access,
    // just like the empty one.
    void gate_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<int>("prompts");
        QTest::addRow("no password: no prompt") << "" << false << true << 0;
        QTest::addRow("blanks only: no prompt") << "   " << false << true << 0;
        QTest::addRow("password, confirmed") << "ABCDE" << true << true << 1;
        QTest::addRow("password, cancelled") << "ABCDE" << false << false << 1;
    }

    // DialogRecorder answers the prompt with `answer` instead of showing it and counts how often
    // it was asked. For "password, cancelled": one prompt, answer false, so CheckSecurityPassword
    // must refuse.
    void gate()
    {
        QFETCH(QString, password);
        QFETCH(bool, answer);
        QFETCH(bool, allowed);
        QFETCH(int, prompts);
        PasswordFixture f(password);
        DialogRecorder dialogs;
        // One queued answer; with no password stored it is never used and the prompt count stays
        // 0.
        dialogs.AnswerPassword({answer});
        QCOMPARE(CheckSecurityPassword(f.dm), allowed);
        QCOMPARE(dialogs.PasswordPrompts(), prompts);
    }

    // `expected` is what the window compares against, `typed` the keys sent, and `text` what the
    // box must hold afterwards. The rows show typing is upper-cased (accents included), a trailing
    // blank is kept and so mismatches, and the six-character limit drops a seventh key: "senha12"
    // becomes "SENHA1" and matches.
    void okFollowsTheBox_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        const Window prompt = Window::Prompt, confirmation = Window::Confirmation;
        QTest::addRow("one character short") << prompt << "ABCDE"
                                             << "ABCD"
                                             << "ABCD" << false;
        QTest::addRow("exactly the password") << prompt << "ABCDE"
                                              << "ABCDE"
                                              << "ABCDE" << true;
        QTest::addRow("one character more") << prompt << "ABCDE"
                                            << "ABCDEF"
                                            << "ABCDEF" << false;
        QTest::addRow("typed in lower case") << prompt << "ABCDE"
                                             << "abcde"
                                             << "ABCDE" << true;
        QTest::addRow("accented lower case") << prompt << "AÇÃO"
                                             << "ação"
                                             << "AÇÃO" << true;
        QTest::addRow("a trailing blank") << prompt << "ABCDE"
                                          << "ABCDE "
                                          << "ABCDE " << false;
        QTest::addRow("six characters, a seventh refused") << prompt << "SENHA1"
                                                           << "senha12"
                                                           << "SENHA1" << true;
        QTest::addRow("confirmation: the new password") << confirmation << "XYZ12"
                                                        << "xyz12"
                                                        << "XYZ12" << true;
        // The confirmation ignores the stored password: typing it leaves OK off.
        QTest::addRow("confirmation: the stored one is no answer") << confirmation << "XYZ12"
                                                                   << "ABCDE"
                                                                   << "ABCDE" << false;
    }

    void okFollowsTheBox()
    {
        QFETCH(Window, window);
        QFETCH(QString, expected);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        // For the prompt the stored password is the expected one. For the confirmation the stored
        // one stays "ABCDE" and `expected` goes in as the new password, so the two differ.
        PasswordFixture f(window == Window::Prompt ? expected : QStringLiteral("ABCDE"));
        Dialog d(f.dm, window, expected);
        QVERIFY(d.Show());
        // OK starts off with an empty box, whatever the expected password is.
        QVERIFY(!d.ok->isEnabled());
        Type(d.edit, typed);
        QCOMPARE(d.edit->text(), text);
        QCOMPARE(d.ok->isEnabled(), enabled);
        // Password echo shows one asterisk per character: "ABCDE" displays as "*****".
        QCOMPARE(d.edit->displayText(), QString(text.size(), QLatin1Char('*')));
        // A match only enables OK; it never closes the window by itself.
        QVERIFY(d.form->isVisible());
    }

    // OK comes on only at the fifth key of "abcde", goes off when 'f' makes the box "ABCDEF", and
    // comes back after Backspace. So the match is checked on every edit.
    void okTurnsOnAtTheLastCorrectCharacter()
    {
        PasswordFixture f;
        Dialog d(f.dm, Window::Prompt);
        QVERIFY(d.Show());
        const QString typed = QStringLiteral("abcde");
        for (int i = 0; i < typed.size(); ++i) {
            QTest::keyClick(d.edit, typed.at(i).toLatin1());
            // True only for i == 4, the last of the five characters.
            QCOMPARE(d.ok->isEnabled(), i == typed.size() - 1);
        }
        QTest::keyClick(d.edit, 'f');
        QVERIFY(!d.ok->isEnabled());
        QTest::keyClick(d.edit, Qt::Key_Backspace);
        QVERIFY(d.ok->isEnabled());
    }

    // The stored password changes while the window is open. The next edits must compare against
    // the new value, so the window cannot keep the password it read when built.
    void passwordIsReadAtEveryChange()
    {
        PasswordFixture f;
        Dialog d(f.dm, Window::Prompt);
        QVERIFY(d.Show());
        Type(d.edit, QStringLiteral("XYZ"));
        QVERIFY(!d.ok->isEnabled());
        f.SetPassword(QStringLiteral("XYZ"));
        // 'w' then Backspace makes two edits that end with the box holding "XYZ" again, now the
        // stored password.
        QTest::keyClick(d.edit, 'w');
        QTest::keyClick(d.edit, Qt::Key_Backspace);
        QVERIFY(d.ok->isEnabled());
    }

    // `visitButtons` first moves the focus to Cancelar and back before Enter is pressed.
    void enterKey_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("visitButtons");
        QTest::addColumn<bool>("accepted");
        const Window prompt = Window::Prompt, confirmation = Window::Confirmation;
        QTest::addRow("prompt, wrong password") << prompt << "ABC" << false << false;
        QTest::addRow("prompt, empty box") << prompt << "" << false << false;
        QTest::addRow("prompt, right password") << prompt << "ABCDE" << false << true;
        // A button that held the focus becomes the dialog's default one; Enter
        // in the box still must not press it.
        QTest::addRow("prompt, wrong password after visiting the buttons") << prompt << "ABC" << true << false;
        QTest::addRow("prompt, right password after visiting the buttons") << prompt << "ABCDE" << true << true;
        QTest::addRow("confirmation, wrong password") << confirmation << "XYZ" << true << false;
        QTest::addRow("confirmation, right password") << confirmation << "XYZ12" << false << true;
    }

    // Presses Return, then keypad Enter, in the box. A right password must accept on the first key
    // and the loop then stops, because the window is hidden. A wrong one must keep it open with
    // finished never emitted.
    void enterKey()
    {
        QFETCH(Window, window);
        QFETCH(QString, typed);
        QFETCH(bool, visitButtons);
        QFETCH(bool, accepted);
        PasswordFixture f;
        Dialog d(f.dm, window);
        QVERIFY(d.Show());
        QSignalSpy finished(d.form.get(), &QDialog::finished);
        Type(d.edit, typed);
        if (visitButtons) {
            // Tab from the box must land on Cancelar, and Backtab must bring the focus back to the
            // box.
            QTest::keyClick(d.edit, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), d.cancel);
            QTest::keyClick(d.cancel, Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget(), d.edit);
        }
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            if (!d.form->isVisible())
                break;
            // KeypadModifier makes Key_Enter the numeric keypad's Enter rather than a second
            // Return.
            QTest::keyClick(d.edit, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        }
        // Exactly one finished signal when accepted, even though two keys may be pressed.
        QCOMPARE(finished.count(), accepted ? 1 : 0);
        QCOMPARE(d.form->isVisible(), !accepted);
        if (accepted)
            QCOMPARE(d.form->result(), int(QDialog::Accepted));
        // Enter never clears the box, even when the password is refused.
        QCOMPARE(d.edit->text(), typed);
    }

    // Four ways to close, run for both windows; only OK gives Accepted.
    void closing_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        const int accepted = QDialog::Accepted, rejected = QDialog::Rejected;
        // Row names such as "prompt: Esc" come from the window's name joined with the action.
        for (const Window window : {Window::Prompt, Window::Confirmation}) {
            const char* name = window == Window::Prompt ? "prompt" : "confirmation";
            QTest::addRow("%s: OK", name) << window << "ok" << accepted;
            QTest::addRow("%s: Cancelar", name) << window << "cancel" << rejected;
            QTest::addRow("%s: Esc", name) << window << "escape" << rejected;
            QTest::addRow("%s: title-bar close", name) << window << "close" << rejected;
        }
    }

    // Whichever way the window closes, finished must fire once with the row's result and the
    // window must be hidden.
    void closing()
    {
        QFETCH(Window, window);
        QFETCH(QString, action);
        QFETCH(int, result);
        PasswordFixture f;
        Dialog d(f.dm, window);
        QVERIFY(d.Show());
        QSignalSpy finished(d.form.get(), &QDialog::finished);
        // The right password is in the box every time: only the action decides.
        Type(d.edit, window == Window::Prompt ? QStringLiteral("ABCDE") : QStringLiteral("XYZ12"));
        QVERIFY(d.ok->isEnabled());
        // The last branch stands for the title-bar close box; close() returns true when the close
        // is accepted.
        if (action == QLatin1String("ok"))
            QTest::mouseClick(d.ok, Qt::LeftButton);
        else if (action == QLatin1String("cancel"))
            QTest::mouseClick(d.cancel, Qt::LeftButton);
        else if (action == QLatin1String("escape"))
            QTest::keyClick(d.edit, Qt::Key_Escape);
        else
            QVERIFY(d.form->close());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), result);
        QVERIFY(!d.form->isVisible());
    }

    // okAtStart is true only when the new password is empty, because the empty box already matches
    // it.
    void eachShowingStartsEmpty_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<bool>("okAtStart");
        QTest::addRow("prompt") << Window::Prompt << "" << false;
        QTest::addRow("confirmation") << Window::Confirmation << "XYZ12" << false;
        // Removing the password asks to confirm an empty one: the empty box is the answer.
        QTest::addRow("confirmation of no password") << Window::Confirmation << "" << true;
    }

    // Shows the same window twice, typing "QWE" and rejecting each time. The second showing must
    // again have an empty box, OK in its starting state and the focus in the box, so the reset has
    // to happen on every showing, not only when the window is built.
    void eachShowingStartsEmpty()
    {
        QFETCH(Window, window);
        QFETCH(QString, newPassword);
        QFETCH(bool, okAtStart);
        PasswordFixture f;
        Dialog d(f.dm, window, newPassword);
        for (int showing = 0; showing < 2; ++showing) {
            QVERIFY(d.Show());
            QCOMPARE(d.edit->text(), QString());
            QCOMPARE(d.ok->isEnabled(), okAtStart);
            QCOMPARE(QApplication::focusWidget(), d.edit);
            Type(d.edit, QStringLiteral("QWE"));
            d.form->reject();
        }
    }

    // Caption and label text expected for each window.
    void windowLook_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("label");
        QTest::addRow("prompt") << Window::Prompt << "Pulsim"
                                << "Senha de Segurança";
        QTest::addRow("confirmation") << Window::Confirmation << "Confirmação"
                                      << "Confirme a nova senha";
    }

    // A detail colour is written to the config before the window is built. The test then expects
    // it on the label, the enabled OK text, Cancelar, the box text and the frame outline.
    void windowLook()
    {
        QFETCH(Window, window);
        QFETCH(QString, caption);
        QFETCH(QString, label);
        PasswordFixture f;
        const QColor detail(10, 120, 200);
        f.EditConfig([&](TDM& dm) {
            // Stored as one integer with red in the low byte: (10, 120, 200) gives 10 + 120·256 +
            // 200·65536 = 13137930.
            dm.cdsConfigDetailColor->SetAsInteger(detail.red() | detail.green() << 8 | detail.blue() << 16);
        });
        Dialog d(f.dm, window);
        QVERIFY(d.Show());

        QCOMPARE(d.form->windowTitle(), caption);
        QCOMPARE(d.label->text(), label);
        QCOMPARE(d.ok->text(), QStringLiteral("&OK"));
        QCOMPARE(d.cancel->text(), QStringLiteral("&Cancelar"));
        // Six characters, the limit that drops the seventh key in okFollowsTheBox.
        QCOMPARE(d.edit->maxLength(), 6);
        QCOMPARE(d.edit->echoMode(), QLineEdit::Password);
        QVERIFY(d.form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!d.form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        // Equal minimum and maximum sizes make the window a fixed size.
        QCOMPARE(d.form->minimumSize(), d.form->maximumSize());
        // The label must be at least as wide as its text needs, so the caption is not cut.
        QVERIFY(d.label->width() >= d.label->sizeHint().width());

        QCOMPARE(d.form->palette().color(QPalette::Window), QColor(244, 238, 238));
        QCOMPARE(d.label->palette().color(QPalette::WindowText), detail);
        // "&OK" starts disabled: greyed now, in the detail colour once enabled.
        QVERIFY(!d.ok->isEnabled());
        // Read without a colour group while OK is disabled, the text colour must not be the detail
        // colour. The Active group must already hold it for when OK turns on.
        QVERIFY(d.ok->palette().color(QPalette::ButtonText) != detail);
        QCOMPARE(d.ok->palette().color(QPalette::Active, QPalette::ButtonText), detail);
        QCOMPARE(d.cancel->palette().color(QPalette::ButtonText), detail);
        QCOMPARE(d.edit->palette().color(QPalette::Text), detail);
        QCOMPARE(d.frame->OutlineColor(), detail);

        // The box stands out while it has the focus.
        QCOMPARE(QApplication::focusWidget(), d.edit);
        // The box's background while it has the focus; Tab moves the focus to Cancelar and the
        // background must change.
        QCOMPARE(d.edit->palette().color(QPalette::Base), QColor(167, 196, 210));
        QTest::keyClick(d.edit, Qt::Key_Tab);
        QVERIFY(d.edit->palette().color(QPalette::Base) != QColor(167, 196, 210));
    }

    // Each window is answered once with OK and once with Cancelar.
    void modalFunctions_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<bool>("confirm");
        QTest::addRow("prompt, OK") << Window::Prompt << true;
        QTest::addRow("prompt, Cancelar") << Window::Prompt << false;
        QTest::addRow("confirmation, OK") << Window::Confirmation << true;
        QTest::addRow("confirmation, Cancelar") << Window::Confirmation << false;
    }

    // The helper functions run the window modally. A zero-delay timer fires inside that modal
    // loop, finds the active dialog and types a lower-case answer. Because the box upper-cases it,
    // "abcde" matches "ABCDE" and "nova1" matches "NOVA1". It then clicks OK or Cancelar.
    void modalFunctions()
    {
        QFETCH(Window, window);
        QFETCH(bool, confirm);
        PasswordFixture f;
        const QString password = window == Window::Prompt ? QStringLiteral("abcde") : QStringLiteral("nova1");
        QString seen;
        bool okEnabled = false;
        // Scheduled before the call so it is already queued when the modal loop starts.
        QTimer::singleShot(0, qApp, [&] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // With no modal dialog open, nothing is typed and `seen` stays empty, which fails the
            // title check.
            if (!modal)
                return;
            seen = modal->windowTitle();
            Type(modal->findChild<QLineEdit*>(QStringLiteral("edtSenha")), password);
            okEnabled = modal->findChild<QPushButton*>(QStringLiteral("btnOK"))->isEnabled();
            QTest::mouseClick(
                modal->findChild<QPushButton*>(confirm ? QStringLiteral("btnOK") : QStringLiteral("btnCancelar")),
                Qt::LeftButton);
            // Still visible means the click did not close it; done(-1) ends the loop so the
            // function returns.
            if (modal->isVisible())
                modal->done(-1); // never leave the test waiting on a window
        });
        // The answer must be true only for OK.
        const bool answer = window == Window::Prompt ? PromptSecurityPassword(f.dm)
                                                     : PromptPasswordConfirmation(f.dm, QStringLiteral("NOVA1"));
        QCOMPARE(seen, window == Window::Prompt ? QStringLiteral("Pulsim") : QStringLiteral("Confirmação"));
        QVERIFY(okEnabled);
        QCOMPARE(answer, confirm);
        QVERIFY(!QApplication::activeModalWidget());
        // No top-level widget may remain: the helpers must delete their dialog, not only hide it.
        QCOMPARE(QApplication::topLevelWidgets().size(), 0);
    }
};

QTEST_MAIN(TestSenha)
#include "tst_senha.moc"
