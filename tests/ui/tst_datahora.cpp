/*
 * Tests the date/time settings window through SettingsWindowFixture. Each test seeds the time-zone
 * offset, the wait in seconds and two flags in the config table, then opens the window with
 * Open(). It works the window with the mouse and the keyboard, and reads back what was stored
 * through Saved(). Values reach storage only when the window closes, and every one of the three
 * ways of closing it stores them.
 */
#include "ui/uDataHora.h"

#include "data/uDM.h"
#include "tests/support/SettingsWindowFixture.h"
#include "tests/support/Typing.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {

// Seeds all four settings before the window opens. Both flags start false, so a single click on
// each box must store true.
class DateTimeFixture : public SettingsWindowFixture<TfrmDataHora> {
public:
    // The defaults of zone 0 and 60 seconds are what everyCloseSaves counts from: one Down press
    // gives -1 and two Up presses give 62.
    DateTimeFixture(int zone = 0, int wait = 60)
    {
        EditConfig([&](TDM& d) {
            d.cdsConfigFusoHorario->SetAsInteger(zone);
            d.cdsConfigTempoEspera->SetAsInteger(wait);
            d.cdsConfigAtualizarHora->SetAsBoolean(false);
            d.cdsConfigHorarioVerao->SetAsBoolean(false);
        });
    }
};

} // namespace

class TestDataHora final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layoutAndHints()
    {
        // These are not the default values, so the spin boxes' starting values prove they were
        // read from the config fields.
        DateTimeFixture f(-2, 45);
        TfrmDataHora& w = f.Open();
        QCOMPARE(w.windowTitle(), QStringLiteral("Atualização de Data/hora"));
        QCOMPARE(w.UpdateBox()->text(), QStringLiteral("Atualizar a hora do computador ao conectar"));
        QCOMPARE(
            w.UpdateBox()->toolTip(),
            QStringLiteral("Atualiza a data e a hora do\ncomputador através de um\nservidor de tempo na Internet"));
        QCOMPARE(w.DaylightSavingBox()->text(), QStringLiteral("Estamos no horário de verão"));
        QCOMPARE(w.DaylightSavingBox()->toolTip(),
                 QStringLiteral("Marque essa opção quando\nestivermos no horário de verão"));
        QCOMPARE(w.ZoneBox()->toolTip(), QStringLiteral("Diferença de horário entre\nBrasília e sua região"));
        QCOMPARE(w.WaitBox()->toolTip(),
                 QStringLiteral("Executa a atualização\nde data/hora X segundos\napós se conectar"));
        // The zone runs from -3 to 3 hours and the wait from 1 to 240 seconds;
        // theNumbersChangeByTheArrowsOnly relies on the upper zone bound.
        QCOMPARE(w.ZoneBox()->minimum(), -3);
        QCOMPARE(w.ZoneBox()->maximum(), 3);
        QCOMPARE(w.WaitBox()->minimum(), 1);
        QCOMPARE(w.WaitBox()->maximum(), 240);
        QCOMPARE(w.ZoneBox()->value(), -2);
        QCOMPARE(w.WaitBox()->value(), 45);
        QCOMPARE(w.OkButton()->text(), QStringLiteral("&OK"));
    }

    void everyCloseSaves_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("OK button") << "ok";
        QTest::addRow("close box") << "close";
        QTest::addRow("Escape") << "escape";
    }

    void everyCloseSaves()
    {
        QFETCH(QString, how);
        DateTimeFixture f;
        TfrmDataHora& w = f.Open();
        QTest::mouseClick(w.UpdateBox(), Qt::LeftButton);
        QTest::mouseClick(w.DaylightSavingBox(), Qt::LeftButton);
        w.ZoneBox()->setFocus();
        // The arrow keys step by one, so the zone goes from 0 to -1 and the wait goes from 60 to
        // 62.
        QTest::keyClick(w.ZoneBox(), Qt::Key_Down);
        w.WaitBox()->setFocus();
        QTest::keyClick(w.WaitBox(), Qt::Key_Up);
        QTest::keyClick(w.WaitBox(), Qt::Key_Up);
        // Still 60 after the edits, because nothing is written while the window is open.
        QCOMPARE(f.Saved("TempoEspera").toInt(), 60);
        if (how == QLatin1String("ok"))
            QTest::mouseClick(w.OkButton(), Qt::LeftButton);
        else if (how == QLatin1String("close"))
            QVERIFY(w.close());
        else
            QTest::keyClick(&w, Qt::Key_Escape);
        // However the window is closed, it hides and stores all four edited values, and shows no
        // error box.
        QVERIFY(!w.isVisible());
        QCOMPARE(f.Saved("TempoEspera").toInt(), 62);
        QCOMPARE(f.Saved("FusoHorario").toInt(), -1);
        QCOMPARE(f.Saved("AtualizarHora").toBool(), true);
        QCOMPARE(f.Saved("HorarioVerao").toBool(), true);
        QVERIFY(f.dialogs.Errors().isEmpty());
    }

    void theNumbersChangeByTheArrowsOnly_data()
    {
        QTest::addColumn<int>("zone");
        QTest::addColumn<int>("wait");
        QTest::addColumn<int>("shownZone");
        QTest::addColumn<int>("shownWait");
        QTest::addRow("in range") << 1 << 100 << 1 << 100;
        // The stored 9 and 0 lie outside the boxes' ranges, and the boxes show them clamped to 3
        // and 1.
        QTest::addRow("stored out of range") << 9 << 0 << 3 << 1;
    }

    void theNumbersChangeByTheArrowsOnly()
    {
        QFETCH(int, zone);
        QFETCH(int, wait);
        QFETCH(int, shownZone);
        QFETCH(int, shownWait);
        DateTimeFixture f(zone, wait);
        TfrmDataHora& w = f.Open();
        QCOMPARE(w.ZoneBox()->value(), shownZone);
        QCOMPARE(w.WaitBox()->value(), shownWait);
        w.WaitBox()->setFocus();
        // Backspace followed by a typed digit leaves the value as it was, so the wait changes only
        // through the arrows.
        QTest::keyClick(w.WaitBox(), Qt::Key_Backspace);
        Type(w.WaitBox(), QStringLiteral("7"));
        QCOMPARE(w.WaitBox()->value(), shownWait);
        // Ten Up presses from either starting zone stop at the maximum of 3.
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(w.ZoneBox(), Qt::Key_Up);
        QCOMPARE(w.ZoneBox()->value(), 3);
    }

    void f1OpensItsSection()
    {
        DateTimeFixture f;
        TfrmDataHora& w = f.Open();
        QTest::keyClick(&w, Qt::Key_F1);
        // Only the ShowHelp calls are kept, and there must be exactly one, naming this window's
        // own section.
        QCOMPARE(f.engine.calls.filter(QStringLiteral("ShowHelp")), QStringList{QStringLiteral("ShowHelp data-hora")});
    }
};

QTEST_MAIN(TestDataHora)
#include "tst_datahora.moc"
