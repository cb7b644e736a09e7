// The About box: what it says, that it is modal, its icon and its help key.

#include "app/Artwork.h"
#include "ui/uSobre.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Builds the About box directly and checks its texts, icon, link, modal run and F1 handling.
class TestSobre final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a label's object name with its exact text.
    void texts_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::newRow("name") << "lblNome"
                              << "Pulsim";
        // "Versão " and BUILD_VERSION are joined by literal concatenation, so the macro must be a
        // string literal.
        QTest::newRow("version of the build") << "lblVersao" << QStringLiteral("Versão " BUILD_VERSION);
        QTest::newRow("what it does") << "lblDescricao"
                                      << "Controle de gastos telefônicos\ncom Internet discada";
        QTest::newRow("credit") << "lblCredito"
                                << "Desenvolvido pela equipe do Pulsim.";
        QTest::newRow("web address") << "lblSite"
                                     << "<a href=\"http://www.pulsim.com.br\">www.pulsim.com.br</a>";
    }

    void texts()
    {
        QFETCH(QString, label);
        QFETCH(QString, text);
        TfrmSobre box;
        auto* shown = box.findChild<QLabel*>(label);
        QVERIFY(shown);
        QCOMPARE(shown->text(), text);
        // isVisibleTo checks the label is not hidden within the box, even though the box is never
        // shown here.
        QVERIFY(shown->isVisibleTo(&box));
    }

    void titleIconAndLink()
    {
        TfrmSobre box;
        QCOMPARE(box.windowTitle(), QStringLiteral("Sobre o Pulsim"));
        QCOMPARE(TfrmSobre::VersionText(), QStringLiteral("Versão " BUILD_VERSION));
        const QPixmap icon = box.findChild<QLabel*>(QStringLiteral("imgPrograma"))->pixmap();
        QCOMPARE(icon.size(), QSize(64, 64));
        // Compared pixel by pixel with the 64-pixel program picture, not just by size.
        QCOMPARE(icon.toImage(), Artwork::ProgramPicture(64).toImage());
        // The address opens in the browser, by mouse or keyboard.
        auto* site = box.findChild<QLabel*>(QStringLiteral("lblSite"));
        // The link must open in the browser by itself, and both mouse and keyboard must be able to
        // reach it.
        QVERIFY(site->openExternalLinks());
        QVERIFY(site->textInteractionFlags().testFlag(Qt::LinksAccessibleByMouse));
        QVERIFY(site->textInteractionFlags().testFlag(Qt::LinksAccessibleByKeyboard));
    }

    // exec runs a nested event loop. The zero-delay timer fires inside it, records whether the box
    // is the active modal widget and whether OK is the default button, then clicks OK so exec
    // returns Accepted.
    void modalUntilOk()
    {
        QWidget owner;
        owner.show();
        // Parented to `owner` and deleted explicitly before `owner` goes out of scope.
        auto* box = new TfrmSobre(&owner);
        bool modal = false;
        bool okIsDefault = false;
        QTimer::singleShot(0, box, [&] {
            modal = QApplication::activeModalWidget() == box && box->isModal();
            auto* ok = box->findChild<QPushButton*>(QStringLiteral("btnOK"));
            okIsDefault = ok->isDefault();
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        QCOMPARE(box->exec(), int(QDialog::Accepted));
        QVERIFY(modal);
        QVERIFY(okIsDefault);
        delete box;
    }

    void f1OpensItsHelpSection()
    {
        QStringList asked;
        // The second argument receives the help anchor. F1 must call it once with "sobre" and
        // leave the box open.
        TfrmSobre box(nullptr, [&asked](const QString& anchor) { asked << anchor; });
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTest::keyClick(&box, Qt::Key_F1);
        QCOMPARE(asked, QStringList{QStringLiteral("sobre")});
        QVERIFY(box.isVisible());
        // Without a help page to open, F1 does nothing at all.
        TfrmSobre alone;
        // Built without a callback, so F1 has nowhere to go and must neither close the box nor
        // raise anything.
        alone.show();
        QTest::keyClick(&alone, Qt::Key_F1);
        QVERIFY(alone.isVisible());
    }
};

QTEST_MAIN(TestSobre)
#include "tst_sobre.moc"
