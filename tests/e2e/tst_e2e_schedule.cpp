#include "tests/e2e/ProgramRun.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeLogin1.h"
#include "tests/support/NetworkNamespace.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ShiftedClock.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/XClient.h"

#include <QStandardPaths>
#include <QTest>

#include <X11/keysym.h>

#include <csignal>

using namespace e2e;
using testsupport::Login1OnBus;
using testsupport::XClient;

namespace {

// The program's clock starts a minute and a half before 06:00 on a Monday
// and runs three times as fast: the schedule window proposes 06:00 today,
// which is then the near moment the user schedules, and it comes within half
// a minute of real time.
const QString ClockStart = QStringLiteral("2024-03-04 05:58:30");
constexpr int ClockSpeed = 3;

// Runs the rest of the command in a mount namespace of its own in which an
// empty folder covers /run/dbus, so the machine's system bus (whose logind
// would really switch this machine off) cannot be reached whatever the
// program is told. Fails closed: when the folder cannot be covered, the
// command never starts.
QStringList WithoutSystemBus()
{
    return {"unshare",
            "--mount",
            "--propagation",
            "private",
            "--",
            "sh",
            "-c",
            "if [ -d /run/dbus ]; then mount -t tmpfs pulsim-sem-barramento /run/dbus || exit 97; fi; exec \"$@\"",
            "sh"};
}

// Debian's trayer: the notification area the program's icon sits in.
class TrayHost {
public:
    explicit TrayHost(const QString& display)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral("trayer"), {"--edge", "bottom", "--align", "right", "--widthtype", "request",
                                                   "--height", "24", "--SetDockType", "true"});
    }
    ~TrayHost()
    {
        m_process.terminate();
        testsupport::AwaitEnd(m_process);
    }

private:
    QProcess m_process;
};

// The program's windows as the user sees them on the display.
class Screen : public XClient {
public:
    using XClient::XClient;

    // The program's icon in the tray: a window titled "Pulsim" inside the
    // tray host's (every other window of that title sits on the desktop).
    xcb_window_t TrayIcon()
    {
        const std::vector<xcb_window_t> topLevel = Children(root);
        for (const xcb_window_t w : ViewableTitled(QStringLiteral("Pulsim"))) {
            if (std::find(topLevel.begin(), topLevel.end(), w) == topLevel.end())
                return w;
        }
        return XCB_WINDOW_NONE;
    }
    // The windows on the desktop now.
    std::vector<xcb_window_t> TopLevel()
    {
        std::vector<xcb_window_t> shown;
        for (const xcb_window_t w : Children(root)) {
            if (Viewable(w))
                shown.push_back(w);
        }
        return shown;
    }
    // A window titled `title` that is on the desktop now but was not among `before`.
    xcb_window_t Appeared(const std::vector<xcb_window_t>& before, const QString& title)
    {
        for (const xcb_window_t w : TopLevel()) {
            if (std::find(before.begin(), before.end(), w) == before.end() && Title(w) == title)
                return w;
        }
        return XCB_WINDOW_NONE;
    }
};

// The access record's end, on the program's clock.
QDateTime RecordEnd(const ProgramRun& run)
{
    const QJsonArray rows = run.AccessRows();
    if (rows.size() != 1)
        return {};
    const double fim = rows.at(0).toArray().at(2).toDouble();
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(fim * 86400000.0));
}

} // namespace

// The real program on a display and in a network namespace of the test's
// own, with a ppp0 line held by a process that plays pppd. The test is the
// user: it opens the tray menu, chooses "&Programar desconexão...", accepts
// the proposed moment with "&Programar" and waits.
class TestSchedule final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scheduleHangsTheLineUp_data()
    {
        QTest::addColumn<bool>("shutDown");
        QTest::addRow("box cleared: the program goes on") << false;
        QTest::addRow("box ticked: logind is asked to switch off") << true;
    }

    void scheduleHangsTheLineUp()
    {
        QFETCH(bool, shutDown);
        const ShiftedClock clock = ShiftedClock::At(ClockStart, ClockSpeed);
        if (const QString missing = NetworkNamespace::Missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        if (const QString missing = ProgramRun::Missing({{}, clock, true, {}}); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())
            QSKIP("needs Debian's trayer to show the program's tray icon");
        if (QStandardPaths::findExecutable(QStringLiteral("pppd"), {"/usr/sbin", "/sbin"}).isEmpty())
            QSKIP("needs Debian's ppp: without pppd the program finds no dial-up stack to hang up through");
        testsupport::VirtualDisplay display;
        if (!display.Why().isEmpty())
            QSKIP(qPrintable(QStringLiteral("needs a display of the test's own: ") + display.Why()));
        testsupport::PrivateBus bus;
        if (!bus.Why().isEmpty())
            QSKIP(qPrintable(QStringLiteral("needs a bus of the test's own: ") + bus.Why()));
        Login1OnBus login1(bus.Address(), QStringLiteral("yes"), QString());
        QVERIFY(login1.registered);

        Screen screen(display.Name());
        QVERIFY(screen.Ok());
        TrayHost tray(display.Name());
        QTRY_VERIFY_WITH_TIMEOUT(screen.SelectionOwner("_NET_SYSTEM_TRAY_S0") != XCB_WINDOW_NONE, 10000);

        ProgramRun run;
        run.WriteConfig({{"InformarGastos", false}, {"AtualizarHora", false}, {"AtualizarTarifa", false}});
        const QString pppRun = run.root.path() + QStringLiteral("/ppp-run");
        QVERIFY(QDir().mkpath(pppRun));
        NetworkNamespace ns;
        QVERIFY(ns.Ok());

        QProcessEnvironment environment;
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display.Name());
        environment.insert(QStringLiteral("PULSIM_DIALUP_RUN_FOLDER"), pppRun);
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.Address());
        // No desktop session bus: the icon goes into the XEmbed tray above.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + run.root.path() + QStringLiteral("/sem-sessao"));
        auto program = run.Start({ns.Exec() + WithoutSystemBus(), clock, true, environment});
        QByteArray log;
        // Before any line exists: the program must look for pppd in the
        // test's folder, never in the machine's /run.
        QVERIFY2(ProgramRun::WaitForLog(*program, log, "linhas discadas procuradas em /"), log.constData());
        QVERIFY2(log.contains(("linhas discadas procuradas em " + pppRun).toLocal8Bit()), log.constData());
        QVERIFY2(run.WaitUntilRunning(), log.constData());

        QVERIFY(ns.LineUp(QStringLiteral("ppp0"), {"--pid-file", pppRun + QStringLiteral("/ppp0.pid"), "--as-pppd"}));
        QVERIFY2(ProgramRun::WaitForLog(*program, log, "connection began"), log.constData());

        // The tray menu, and its "&Programar desconexão..." by its letter.
        QTRY_VERIFY_WITH_TIMEOUT(screen.TrayIcon() != XCB_WINDOW_NONE, 10000);
        std::vector<xcb_window_t> before = screen.TopLevel();
        screen.Click(screen.Centre(screen.TrayIcon()), 3);
        const QString pulsim = QStringLiteral("Pulsim");
        QTRY_VERIFY_WITH_TIMEOUT(screen.Appeared(before, pulsim) != XCB_WINDOW_NONE, 10000);
        before = screen.TopLevel();
        screen.Press(XK_p);
        xcb_window_t window = XCB_WINDOW_NONE;
        QTRY_VERIFY_WITH_TIMEOUT(
            (window = screen.Appeared(before, QStringLiteral("Programar Desconexão"))) != XCB_WINDOW_NONE, 10000);
        screen.SetFocus(window);
        if (shutDown) {
            // "Desligar o computador ao desconectar", a click into its box.
            screen.Click(screen.Geometry(window).topLeft() + QPoint(26, 74));
        }
        before = screen.TopLevel();
        screen.Press(XK_p, XK_Alt_L);
        QVERIFY2(ProgramRun::WaitForLog(*program, log, "hang-up scheduled for"), log.constData());
        QVERIFY2(log.contains(shutDown ? "power-off true" : "power-off false"), log.constData());
        // "A programação foi realizada com sucesso.", closed with Enter.
        xcb_window_t box = XCB_WINDOW_NONE;
        QTRY_VERIFY_WITH_TIMEOUT((box = screen.Appeared(before, pulsim)) != XCB_WINDOW_NONE, 10000);
        screen.SetFocus(box);
        screen.Press(XK_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.Viewable(box), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.Viewable(window), 10000);

        // At 06:00 on its clock the program sends pppd SIGTERM: the line goes
        // and the record ends there.
        QTRY_COMPARE_WITH_TIMEOUT(ns.LineProcess()->state(), QProcess::NotRunning, 60000);
        QCOMPARE(ns.LineProcess()->exitStatus(), QProcess::CrashExit);
        QCOMPARE(ns.LineProcess()->exitCode(), SIGTERM);
        QVERIFY(!ns.HasInterface(QStringLiteral("ppp0")));
        QVERIFY2(ProgramRun::WaitForLog(*program, log, "scheduled hang-up: lines 1 still up 0"), log.constData());
        QVERIFY2(ProgramRun::WaitForLog(*program, log, "connection ended"), log.constData());
        const QDateTime end = RecordEnd(run);
        const QDateTime moment =
            QDateTime::fromString(QStringLiteral("2024-03-04 06:00:00"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY2(end >= moment && end < moment.addSecs(15), qPrintable(end.toString(Qt::ISODate)));

        // Switched off only when asked, and only through the test's own logind.
        QCOMPARE(login1.fake->requests.load(), shutDown ? 1 : 0);
        QCOMPARE(login1.fake->questions.load(), shutDown ? 1 : 0);
        QCOMPARE(program->state(), QProcess::Running);
        QVERIFY(ProgramRun::Terminate(*program));
        QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    }
};

QTEST_GUILESS_MAIN(TestSchedule)
#include "tst_e2e_schedule.moc"
