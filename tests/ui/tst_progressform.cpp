/*
 * Exercises the progress window and the runner that drives it. Each test builds a TProgressForm
 * from Settings() and checks one behaviour: its fixed layout, which parts the settings hide and
 * how the height shrinks, where PlaceOn puts it in a given screen rectangle, that Cancel only
 * raises a flag, that the user cannot close it, and that ShowModal returns once Close is called.
 * The last test installs TProgressForm::Create as the window factory of THKProgressBar, so a real
 * run shows the window and closes it. It resets the factory afterwards.
 */
#include "components/HKProgressBr.h"
#include "ui/uProgressForm.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

Q_DECLARE_METATYPE(TFormPositions)

namespace {

// The caption and text are fixed because the layout test compares them. The defaults turn on every
// part and use the bottom-right corner.
TProgressWindowSettings Settings(bool showProgress = true, bool canCancel = true,
                                 TFormPositions position = fpBottomRight)
{
    TProgressWindowSettings s;
    s.Caption = QStringLiteral("Processing...");
    s.Text = QStringLiteral("Please wait");
    s.ShowProgress = showProgress;
    s.CanCancel = canCancel;
    s.FormPosition = position;
    return s;
}

// The runner test has no pointer to the window the runner creates, so it looks for any visible
// top-level widget instead. That only works while no other test leaves a window open.
bool AnyWindowVisible()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return true;
    return false;
}

} // namespace

class TestProgressForm final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layout()
    {
        TProgressForm form(Settings());
        QCOMPARE(form.windowTitle(), QStringLiteral("Processing..."));
        // 274 x 96 is the full size with the progress bar and the Cancel button. The other tests
        // work their expected sizes and positions out from these numbers.
        QCOMPARE(form.size(), QSize(274, 96));
        QCOMPARE(form.lblText->text(), QStringLiteral("Please wait"));
        QCOMPARE(form.lblText->geometry(), QRect(10, 7, 207, 50));
        QVERIFY(form.lblText->wordWrap());
        QCOMPARE(form.lblProg->text(), QStringLiteral("0%"));
        QVERIFY(form.lblProg->alignment() & Qt::AlignRight);
        // The percentage label is right-aligned, so only its right edge and its top are pinned.
        // Its width can grow to the left with the text.
        QCOMPARE(form.lblProg->geometry().right(), 263);
        QCOMPARE(form.lblProg->geometry().top(), 7);
        QCOMPARE(form.bar->geometry(), QRect(10, 29, 253, 30));
        QCOMPARE(form.bar->minimum(), 0);
        QCOMPARE(form.bar->maximum(), 100);
        QCOMPARE(form.bar->value(), 0);
        QCOMPARE(form.btnCancel->text(), QStringLiteral("Cancel"));
        QCOMPARE(form.btnCancel->geometry(), QRect(100, 68, 74, 23));
        // The title bar offers neither close nor minimize, so the window goes away only through
        // Close().
        QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
    }

    void settingsShowAndHideParts_data()
    {
        QTest::addColumn<bool>("showProgress");
        QTest::addColumn<bool>("canCancel");
        QTest::addColumn<int>("height");
        QTest::addRow("everything") << true << true << 96;
        QTest::addRow("no progress") << false << true << 96;
        // 73 is 96 less the 23-pixel height of the Cancel button. Hiding the progress parts leaves
        // the height at 96, so their space is kept.
        QTest::addRow("no cancel button: shorter by its height") << true << false << 73;
        QTest::addRow("text only") << false << false << 73;
    }

    void settingsShowAndHideParts()
    {
        QFETCH(bool, showProgress);
        QFETCH(bool, canCancel);
        QFETCH(int, height);
        TProgressForm form(Settings(showProgress, canCancel));
        form.Show();
        // Child visibility only means something once the window has been shown, so the test waits
        // for it to be exposed first.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.lblProg->isVisible(), showProgress);
        QCOMPARE(form.bar->isVisible(), showProgress);
        QCOMPARE(form.btnCancel->isVisible(), canCancel);
        QCOMPARE(form.size(), QSize(274, height));
        form.Close();
    }

    void placeOnTheScreen_data()
    {
        QTest::addColumn<TFormPositions>("position");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QPoint>("topLeft");
        const QRect screen(0, 0, 1024, 768);
        // The window here is 274 x 96 with its frame.
        QTest::addRow("bottom right") << fpBottomRight << screen << QPoint(745, 667);
        QTest::addRow("top right") << fpTopRight << screen << QPoint(745, 5);
        QTest::addRow("top left") << fpTopLeft << screen << QPoint(5, 5);
        QTest::addRow("bottom left") << fpBottomLeft << screen << QPoint(5, 667);
        // Centred: (1024 - 274) / 2 = 375 and (768 - 96) / 2 = 336.
        QTest::addRow("centre") << fpCenter << screen << QPoint(375, 336);
        // The screen rectangle's own origin is added: 1024 + 800 - 274 - 5 = 1024 + 521, and 600 -
        // 96 - 5 = 499.
        QTest::addRow("second screen to the right")
            << fpBottomRight << QRect(1024, 0, 800, 600) << QPoint(1024 + 521, 499);
        // (1025 - 274) / 2 = 375.5 and (767 - 96) / 2 = 335.5, and both halves are dropped.
        QTest::addRow("centre, odd free space rounds down") << fpCenter << QRect(0, 0, 1025, 767) << QPoint(375, 335);
    }

    void placeOnTheScreen()
    {
        QFETCH(TFormPositions, position);
        QFETCH(QRect, screen);
        QFETCH(QPoint, topLeft);
        TProgressForm form(Settings(true, true, position));
        // The test passes an explicit screen rectangle, so the result does not depend on the real
        // display. frameGeometry includes the window frame.
        form.PlaceOn(screen);
        QCOMPARE(form.frameGeometry().topLeft(), topLeft);
    }

    void cancelRaisesTheFlagOnly()
    {
        TProgressForm form(Settings());
        form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(!form.Cancelled());
        // A click on Cancel only sets the flag that the work polls. The window stays up until its
        // owner calls Close().
        QTest::mouseClick(form.btnCancel, Qt::LeftButton);
        QVERIFY(form.Cancelled());
        QVERIFY(form.isVisible());
        form.Close();
        QVERIFY(!form.isVisible());
    }

    void userCannotCloseIt()
    {
        TProgressForm form(Settings());
        form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Escape would normally dismiss a dialog, and close() returns false because the close
        // event is refused. Only the program's own Close() hides the window.
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(form.isVisible());
        QVERIFY(!form.close());
        QVERIFY(form.isVisible());
        form.Close();
        QVERIFY(!form.isVisible());
    }

    void modalWindowReturnsWhenClosed()
    {
        TProgressForm form(Settings());
        // Seen from inside the modal loop, checked once it has returned.
        bool visible = false, modal = false;
        // The timer fires inside ShowModal's event loop, where the window is already visible and
        // modal. Close() ends that loop; without it the test would block forever.
        QTimer::singleShot(50, &form, [&] {
            visible = form.isVisible();
            modal = form.isModal();
            form.Close();
        });
        form.ShowModal();
        QVERIFY(visible);
        QVERIFY(modal);
        QVERIFY(!form.isVisible());
    }

    void runnerShowsAndClosesTheRealWindow_data()
    {
        QTest::addColumn<bool>("waitTillFinish");
        QTest::addRow("modeless") << false;
        QTest::addRow("modal") << true;
    }

    void runnerShowsAndClosesTheRealWindow()
    {
        QFETCH(bool, waitTillFinish);
        // The runner builds its window through this factory, so here it gets a real TProgressForm.
        // The factory is reset at the end so that other tests are not affected.
        SetProgressWindowFactory(&TProgressForm::Create);
        THKProgressBar runner;
        runner.SetWaitTillFinish(waitTillFinish);
        std::atomic<bool> sawWindow{false};
        // The check runs through Synchronize, and the result is kept in an atomic because the
        // callback writes it and the test reads it after Execute.
        runner.OnProcessItem = [&] { runner.Synchronize([&] { sawWindow = AnyWindowVisible(); }); };
        int ends = 0;
        runner.OnEnd = [&](bool) { ++ends; };
        runner.Execute(true);
        // In modal mode Execute returns only after the end, so OnEnd has already run once. In
        // modeless mode QTRY_COMPARE spins the event loop until it does.
        if (waitTillFinish)
            QCOMPARE(ends, 1);
        QTRY_COMPARE(ends, 1);
        QVERIFY(sawWindow.load());
        // Once the run has ended, the window the runner showed must be gone.
        QVERIFY(!AnyWindowVisible());
        SetProgressWindowFactory(nullptr);
    }
};

// QTEST_MAIN creates the QApplication that the widgets need.
QTEST_MAIN(TestProgressForm)
#include "tst_progressform.moc"
