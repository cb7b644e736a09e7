/*
 * Checks the floating notice window, the tray icon, how notices are routed and the bundled
 * pictures. It covers the window's size and place on the primary screen, its ten-second closing
 * countdown, what closes it and the lit close picture. It also covers when a notice goes to the
 * hint window instead of a balloon, the tray animation, and a notice raised off the main thread.
 * Each slot builds its own window, tray or recorder, so no state carries between slots; each _data
 * table feeds the slot of the same name.
 */
#include "app/AppDialogs.h"
#include "app/Artwork.h"
#include "app/TrayIcon.h"
#include "app/uManualHint.h"
#include "platform/fake/FakeSystemInfo.h"
#include "tests/support/DialogRecorder.h"

#include <thread>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

class TestNotices final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows fit 14 pixels per line, with a new line from 265 pixels on: 264 still gives one
    // line (14), 265 gives two (28) and 530 gives three (42).
    void textAreaHeight_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addRow("one short line") << 10 << 14;
        QTest::addRow("264 pixels") << 264 << 14;
        QTest::addRow("265 pixels") << 265 << 28;
        QTest::addRow("530 pixels") << 530 << 42;
    }

    void textAreaHeight()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        // TextAreaHeight is static, so no window has to be built.
        QCOMPARE(TfrmManualHint::TextAreaHeight(width), height);
    }

    void hintWindowGeometry_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("welcome") << QStringLiteral(
            "Bem-vindo ao Pulsim, o software padrão para controle de gastos telefônicos com Internet!");
        QTest::addRow("short") << QStringLiteral("Esta conexão está sendo monitorada pelo Pulsim .");
    }

    void hintWindowGeometry()
    {
        QFETCH(QString, text);
        TfrmManualHint hint;
        hint.ShowNotice(QStringLiteral("Pulsim"), text);
        QVERIFY(hint.isVisible());
        QCOMPARE(hint.Title()->text(), QStringLiteral("Pulsim"));
        QCOMPARE(hint.Text()->text(), text);
        // The expected height comes from the label's own font metrics, so the check holds whatever
        // font the platform picks.
        const int width = hint.Text()->fontMetrics().horizontalAdvance(text);
        const int textHeight = TfrmManualHint::TextAreaHeight(width);
        QCOMPARE(hint.Text()->geometry(), QRect(8, 24, 301, textHeight));
        // The window is always 31 pixels taller than its text area.
        QCOMPARE(hint.height(), textHeight + 31);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The window sits 325 pixels from the right edge of the full screen geometry and 40 pixels
        // above its bottom.
        QCOMPARE(hint.x(), screen.width() - 325);
        QCOMPARE(hint.y(), screen.height() - hint.height() - 40);
        QVERIFY(hint.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(hint.windowFlags() & Qt::FramelessWindowHint);
    }

    void newNoticeKeepsTheClosingTime()
    {
        TfrmManualHint hint;
        hint.ShowNotice(QStringLiteral("Pulsim"), QStringLiteral("primeiro"));
        QVERIFY(hint.CloseTimer().isActive());
        QCOMPARE(hint.CloseTimer().interval(), 10000);
        QTest::qWait(300);
        hint.ShowNotice(QStringLiteral("Pulsim"), QStringLiteral("um aviso bem mais comprido que o primeiro, que ocupa "
                                                                 "mais de uma linha na janela flutuante de avisos"));
        // After a 300 ms wait a restarted countdown would be near 10000; at most 9750 shows the
        // first countdown went on, with 50 ms of slack over the expected 9700.
        QVERIFY2(hint.CloseTimer().remainingTime() <= 9750, "a new notice does not restart the countdown");
        QCOMPARE(hint.Text()->text().left(5), QStringLiteral("um av"));
        // One line gives 14 + 31 = 45, so a taller window shows the longer text wrapped and the
        // window grew.
        QVERIFY(hint.height() > 45);

        // Hidden and shown again, the ten seconds start over.
        hint.CloseHint();
        QVERIFY(!hint.CloseTimer().isActive());
        hint.ShowNotice(QStringLiteral("Pulsim"), QStringLiteral("de novo"));
        // More than 9750 left, so hiding the window stopped the old countdown and showing it again
        // started a fresh one.
        QVERIFY(hint.CloseTimer().remainingTime() > 9750);
    }

    void closesOnAKeyOrItsClosePicture()
    {
        TfrmManualHint hint;
        hint.ShowNotice(QStringLiteral("Pulsim"), QStringLiteral("aviso"));
        // A key press on the window, here Space, hides it and stops the countdown too.
        QTest::keyClick(&hint, Qt::Key_Space);
        QVERIFY(!hint.isVisible());
        QVERIFY(!hint.CloseTimer().isActive());

        hint.ShowNotice(QStringLiteral("Pulsim"), QStringLiteral("aviso"));
        QTest::mouseClick(hint.CloseButton(), Qt::LeftButton);
        QVERIFY(!hint.isVisible());
    }

    void closePictureLightsUnderThePointer()
    {
        TfrmManualHint hint;
        hint.ShowNotice(QStringLiteral("Pulsim"), QStringLiteral("aviso"));
        const QImage normal = hint.CloseButton()->pixmap().toImage();
        // The enter event goes straight to the close picture at (3, 3), so no real pointer is
        // needed.
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QCoreApplication::sendEvent(hint.CloseButton(), &enter);
        QVERIFY(hint.CloseButton()->pixmap().toImage() != normal);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(hint.CloseButton(), &leave);
        QCOMPARE(hint.CloseButton()->pixmap().toImage(), normal);
    }

    void noticesWithoutBalloons_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<bool>("iconVisible");
        QTest::addColumn<bool>("hintShown");
        // Neither the old nor the recent version gives balloons here, so only the icon's
        // visibility decides whether the hint window appears.
        QTest::addRow("old system (4.10 reads as 4.1)") << 4 << 10 << true << true;
        QTest::addRow("recent system, no tray host") << 6 << 1 << true << true;
        // An icon the settings hide must not be given away by a notice.
        QTest::addRow("icon hidden, recent system") << 6 << 1 << false << false;
        QTest::addRow("icon hidden, old system") << 4 << 10 << false << false;
    }

    void noticesWithoutBalloons()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(bool, iconVisible);
        QFETCH(bool, hintShown);
        platform::FakeSystemInfo info;
        info.SetVersion(major, minor);
        TAppDialogs dialogs(info);
        TTrayIcon tray(Artwork::TrayFrames());
        tray.SetVisible(iconVisible);
        dialogs.SetTrayIcon(&tray);
        // This must hold before the notice, or the rows would not exercise the hint-window path at
        // all.
        QVERIFY(!dialogs.UsesBalloons());
        dialogs.NotifyUser(QStringLiteral("Essa conexão lhe custou R$ 0,3300 ."));
        QCOMPARE(dialogs.HintWindow()->isVisible(), hintShown);
        // With the icon hidden the text stays empty, so the notice never reached the window.
        QCOMPARE(dialogs.HintWindow()->Text()->text(),
                 hintShown ? QStringLiteral("Essa conexão lhe custou R$ 0,3300 .") : QString());
    }

    void trayAnimationSteps()
    {
        TTrayIcon tray(Artwork::TrayFrames());
        QCOMPARE(tray.FrameCount(), 10);
        tray.SetIconIndex(9);
        // Stepping from the last of the 10 frames wraps back to frame 0.
        tray.StepAnimation();
        QCOMPARE(tray.IconIndex(), 0);
        tray.SetAnimate(true);
        QTRY_VERIFY_WITH_TIMEOUT(tray.IconIndex() >= 2, 2000);
        tray.SetAnimate(false);
        const int stopped = tray.IconIndex();
        // A 450 ms wait with no change shows the animation timer really stopped.
        QTest::qWait(450);
        QCOMPARE(tray.IconIndex(), stopped);
        tray.SetHint(QString(200, QLatin1Char('x')));
        // A 200-character hint is cut to 127 characters.
        QCOMPARE(tray.Hint().size(), 127);
    }

    void noticeFromAWorkerThreadReachesTheMainThread()
    {
        DialogRecorder recorder;
        std::thread worker([] { NotifyUser(QStringLiteral("Tarifas atualizadas.")); });
        worker.join();
        // Right after the join nothing has arrived: the notice is queued for the main thread, and
        // QTRY_COMPARE runs the event loop until it is delivered.
        QCOMPARE(recorder.Notices(), QStringList());
        QTRY_COMPARE(recorder.Notices(), QStringList{QStringLiteral("Tarifas atualizadas.")});
    }

    void framesAreOurOwnAndDistinct()
    {
        QSet<QByteArray> seen;
        for (int i = 0; i < 10; ++i) {
            const QImage frame = Artwork::TrayFrame(i).toImage();
            QCOMPARE(frame.size(), QSize(16, 16));
            // Frames are compared by their raw pixel bytes, so 10 distinct entries mean no two
            // frames are the same.
            seen << QByteArray(reinterpret_cast<const char*>(frame.constBits()), int(frame.sizeInBytes()));
        }
        QCOMPARE(seen.size(), 10);
        const QVector<QIcon> menu = Artwork::MenuImages();
        QCOMPARE(menu.size(), 6);
        QCOMPARE(Artwork::SplashPicture().size(), QSize(360, 230));
    }
};

// QTEST_MAIN rather than the GUI-less form, since these slots create widgets and read the primary
// screen.
QTEST_MAIN(TestNotices)
#include "tst_notices.moc"
