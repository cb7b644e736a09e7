#include "ui/uUsuarios.h"

#include "data/TableModel.h"
#include "data/uDM.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/FileReplaceCounter.h"
#include "tests/support/GridPixels.h"
#include "tests/support/ProgramFolderFixture.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

const QString NoName = QStringLiteral("Não é possível dar permissão a um usuário sem nome.");

// The window over a program folder's allowed users, shown and active.
class UsersFixture : public ProgramFolderFixture {
public:
    DialogRecorder dialogs;
    std::unique_ptr<TfrmUsuarios> window;

    explicit UsersFixture(const QStringList& users = {})
    {
        AddUsers(users);
        window = std::make_unique<TfrmUsuarios>(dm);
        window->show();
        window->activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window.get());
    }

    TDBGrid* Grid() const { return window->Grid(); }

    // The names as the table holds them, in order.
    QStringList Names()
    {
        QStringList names;
        TTable* t = dm.cdsUsuarios;
        for (int row = 0; row < t->RecordCount(); ++row)
            names << t->DisplayTextAt(row, dm.cdsUsuariosNome->Index());
        return names;
    }

    // The names Usuarios.cds holds now.
    QStringList SavedNames()
    {
        TDM reader;
        reader.DataModuleCreate(Path());
        QStringList names;
        for (reader.cdsUsuarios->First(); !reader.cdsUsuarios->Eof(); reader.cdsUsuarios->Next())
            names << reader.cdsUsuariosNome->AsString();
        return names;
    }

    QLineEdit* Editor() const { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }

    void ClickRow(int row)
    {
        const QRect cell = Grid()->visualRect(Grid()->model()->index(row, 0));
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, cell.center());
    }

    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
};

} // namespace

class TestUsuarios final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layoutAndColours()
    {
        ProgramFolderFixture folder;
        folder.EditConfig([](TDM& dm) { dm.cdsConfigDetailColor->SetAsInteger(0x00804020); });
        DialogRecorder dialogs;
        TfrmUsuarios w(folder.dm);
        QCOMPARE(w.windowTitle(), QStringLiteral("Usuários"));
        const QColor detail(0x20, 0x40, 0x80);
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblUsuarios"))->text(),
                 QStringLiteral("Usuários com permissão de acesso"));
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblUsuarios"))->palette().color(QPalette::WindowText), detail);
        for (QPushButton* button : {w.IncluirButton(), w.ExcluirButton(), w.OKButton()})
            QCOMPARE(button->palette().color(QPalette::ButtonText), detail);
        QCOMPARE((QStringList{w.IncluirButton()->text(), w.ExcluirButton()->text(), w.OKButton()->text()}),
                 (QStringList{QStringLiteral("&Incluir"), QStringLiteral("&Excluir"), QStringLiteral("&OK")}));
        QCOMPARE(w.Grid()->Delegate()->TextColor(), detail);
        QCOMPARE(w.Grid()->model()->columnCount(), 1);
        QCOMPARE(w.Grid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nome"));
        // The warning is red whatever the detail colour.
        const QLabel* warning = w.findChild<QLabel*>(QStringLiteral("lblAtencao"));
        QVERIFY(warning->text().startsWith(QStringLiteral("Anteção! Os nomes de usuários aqui cadastrados")));
        QCOMPARE(warning->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(warning->font().bold());
    }

    // Rows alternate pale cyan and white; the current row is white on navy
    // while the list has not the focus, and keeps its colour while it has.
    void rowColours()
    {
        UsersFixture f({QStringLiteral("Ana"), QStringLiteral("Bia"), QStringLiteral("Caio")});
        const QColor odd(220, 250, 250), even(255, 255, 255), navy(0, 0, 128);
        f.dm.cdsUsuarios->SetRecNo(2);
        f.window->OKButton()->setFocus();
        QTRY_VERIFY(!f.Grid()->hasFocus());
        QCOMPARE(PixelOfRow(f.Grid(), 0, 0), odd);
        QCOMPARE(PixelOfRow(f.Grid(), 1, 0), navy);
        QCOMPARE(PixelOfRow(f.Grid(), 2, 0), odd);

        f.Grid()->setFocus();
        QTRY_VERIFY(f.Grid()->hasFocus());
        QCOMPARE(PixelOfRow(f.Grid(), 1, 0), even);
    }

    // "&Incluir" opens the new row's name for typing; "&OK" stores it and the
    // file has it at once.
    void includeTypeAndOk()
    {
        UsersFixture f({QStringLiteral("Ana")});
        f.Click(f.window->IncluirButton());
        QCOMPARE(f.dm.cdsUsuarios->State(), TDataSetState::Insert);
        QCOMPARE(f.Grid()->model()->rowCount(), 2);
        QCOMPARE(f.Grid()->currentIndex().row(), 1);
        QVERIFY(f.Editor());
        QTest::keyClicks(f.Editor(), QStringLiteral("Maria"));
        f.Click(f.window->OKButton());
        QCOMPARE(f.window->result(), int(QDialog::Accepted));
        QCOMPARE(f.Names(), (QStringList{QStringLiteral("Ana"), QStringLiteral("Maria")}));
        QCOMPARE(f.SavedNames(), (QStringList{QStringLiteral("Ana"), QStringLiteral("Maria")}));
        QVERIFY(f.dialogs.Log().isEmpty());
    }

    // Typing into an existing row edits it; moving to another row posts it.
    void editInPlace()
    {
        UsersFixture f({QStringLiteral("Ana"), QStringLiteral("Bia")});
        f.ClickRow(0);
        QTest::keyClick(f.Grid(), Qt::Key_F2);
        QVERIFY(f.Editor());
        f.Editor()->selectAll();
        QTest::keyClicks(f.Editor(), QStringLiteral("Joana"));
        f.ClickRow(1);
        QCOMPARE(f.dm.cdsUsuarios->State(), TDataSetState::Browse);
        QCOMPARE(f.Names(), (QStringList{QStringLiteral("Joana"), QStringLiteral("Bia")}));
        QCOMPARE(f.SavedNames(), (QStringList{QStringLiteral("Joana"), QStringLiteral("Bia")}));
    }

    void leavingWithoutAName_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("OK") << "ok";
        QTest::addRow("Escape") << "escape";
        QTest::addRow("title bar") << "close";
    }

    // A row left without a name is dropped however the window is left: the
    // table and its file are as they were, nothing is asked or shown.
    void leavingWithoutAName()
    {
        QFETCH(QString, how);
        UsersFixture f({QStringLiteral("Ana")});
        FileReplaceCounter writes(f.Path() + QStringLiteral("/Dados"), QStringLiteral("Usuarios.cds"));
        f.Click(f.window->IncluirButton());
        if (how == QLatin1String("ok")) {
            f.Click(f.window->OKButton());
        } else if (how == QLatin1String("escape")) {
            // The first Escape leaves the cell, the second the window.
            QTest::keyClick(f.Editor(), Qt::Key_Escape);
            QTest::keyClick(f.Grid(), Qt::Key_Escape);
        } else {
            f.window->close();
        }
        QTRY_VERIFY(!f.window->isVisible());
        QCOMPARE(f.dm.cdsUsuarios->State(), TDataSetState::Browse);
        QCOMPARE(f.Names(), QStringList{QStringLiteral("Ana")});
        QCOMPARE(writes.Count(), 0);
        QVERIFY(f.dialogs.Log().isEmpty());
    }

    // A name typed is kept when the window is closed by its title bar.
    void closingKeepsATypedName()
    {
        UsersFixture f;
        f.Click(f.window->IncluirButton());
        QTest::keyClicks(f.Editor(), QStringLiteral("Pedro"));
        f.window->close();
        QCOMPARE(f.SavedNames(), QStringList{QStringLiteral("Pedro")});
        QCOMPARE(f.dm.cdsUsuarios->State(), TDataSetState::Browse);
    }

    // Moving off a row without a name (to another row, or to a new one) is
    // refused with the table's message, once; the row stays in editing and
    // the list stays on it.
    void postWithoutANameRefusedOnce_data()
    {
        QTest::addColumn<bool>("anotherInclude");
        QTest::addRow("click on another row") << false;
        QTest::addRow("Incluir again") << true;
    }

    void postWithoutANameRefusedOnce()
    {
        QFETCH(bool, anotherInclude);
        UsersFixture f({QStringLiteral("Ana"), QStringLiteral("Bia")});
        f.Click(f.window->IncluirButton());
        if (anotherInclude)
            f.Click(f.window->IncluirButton());
        else
            f.ClickRow(0);
        QCOMPARE(f.dialogs.Infos(), QStringList{NoName});
        QVERIFY(f.dialogs.Errors().isEmpty());
        QCOMPARE(f.dm.cdsUsuarios->State(), TDataSetState::Insert);
        QTRY_COMPARE(f.Grid()->currentIndex().row(), 2);
        QCOMPARE(f.Grid()->model()->rowCount(), 3);

        // A name typed then is taken.
        f.Grid()->EditCurrentRow();
        QTest::keyClicks(f.Editor(), QStringLiteral("Caio"));
        f.Click(f.window->OKButton());
        QCOMPARE(f.SavedNames(), (QStringList{QStringLiteral("Ana"), QStringLiteral("Bia"), QStringLiteral("Caio")}));
    }

    void exclude_data()
    {
        QTest::addColumn<QStringList>("users");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<QStringList>("left");
        const QString question = QStringLiteral("Deseja retirar a permissão do usuário \"Bia\"?");
        const QStringList two{QStringLiteral("Ana"), QStringLiteral("Bia")};
        QTest::addRow("empty list: nothing asked") << QStringList() << true << QStringList() << QStringList();
        QTest::addRow("Yes") << two << true << QStringList{question} << QStringList{QStringLiteral("Ana")};
        QTest::addRow("No") << two << false << QStringList{question} << two;
    }

    void exclude()
    {
        QFETCH(QStringList, users);
        QFETCH(bool, answer);
        QFETCH(QStringList, questions);
        QFETCH(QStringList, left);
        UsersFixture f(users);
        if (!users.isEmpty())
            f.ClickRow(1);
        f.dialogs.AnswerYesNo({answer});
        f.Click(f.window->ExcluirButton());
        QCOMPARE(f.dialogs.Questions(), questions);
        QCOMPARE(f.Names(), left);
        QCOMPARE(f.Grid()->model()->rowCount(), left.size());
    }
};

QTEST_MAIN(TestUsuarios)

#include "tst_usuarios.moc"
