/*
 * Checks the pieces the end-to-end runs rely on, each in its own test. The clock tests run a
 * clock-setting helper behind a command prefix: the guard prefix must let the call report "ok",
 * log exactly one request and leave the real clock unmoved, while the prefix without the
 * capability must get EPERM. CallClock does the running and measures how far the wall clock jumped
 * against a monotonic timer while the helper ran. The namespace tests check that only loopback
 * exists until the test adds routes, and that ppp0 comes up with its addresses and goes away
 * again.
 */
#include "tests/support/ClockGuard.h"
#include "tests/support/NetworkNamespace.h"
#include "tests/support/ShiftedClock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <unistd.h>

using namespace e2e;

// What the end-to-end runs stand on, shown to work: the clock guard that keeps
// a program run as root from setting this machine's clock, and the network
// namespace with its ppp0 line.
class TestFixtures final : public QObject {
    Q_OBJECT

private:
    // One helper run: its trimmed standard output, its exit code (-1 when it crashed or was
    // killed) and the clock drift seen meanwhile.
    struct Outcome {
        int exitCode = -1;
        QByteArray output;
        qint64 clockDrift = 0; // how far the real clock moved against a steady one, in ms
    };

    // Runs the clock-setting helper behind `prefix`, watching the machine's
    // clock against the monotonic one meanwhile.
    static Outcome CallClock(const QStringList& prefix, const QString& call, qint64 seconds, qint64 nanoseconds)
    {
        Outcome outcome;
        // The helper's arguments are the call's name, then whole seconds and nanoseconds; the
        // prefix goes first so it can wrap the helper.
        const QStringList command = prefix + QStringList{QStringLiteral(PULSIM_CLOCK_CALL), call,
                                                         QString::number(seconds), QString::number(nanoseconds)};
        // The steady timer starts before the wall clock is read, so both spans cover the same run
        // and only a clock step separates them.
        QElapsedTimer steady;
        steady.start();
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QProcess process;
        process.start(command.first(), command.mid(1));
        // A helper that hangs is killed after 10 s, and the second wait reaps it so its output and
        // status can still be read.
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
        }
        // Example: if the wall clock advanced 1500 ms while the steady timer counted 500 ms, the
        // drift is 1000 and the drift check below fails.
        outcome.clockDrift = std::abs((QDateTime::currentMSecsSinceEpoch() - before) - steady.elapsed());
        outcome.output = process.readAllStandardOutput().trimmed();
        // A crash or kill gives -1, which can never equal the expected exit codes 0 or 1.
        outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return outcome;
    }

    // The guard is only worth showing where the clock could really be set.
    static QString MissingForGuard()
    {
        // Without root the helper could not set the clock anyway, so a passing result would prove
        // nothing about the guard.
        if (::geteuid() != 0)
            return QStringLiteral("needs root: the guard exists for runs that could set the clock");
        return MissingForClockGuard();
    }

private Q_SLOTS:
    void clockRequestsAreRecordedNotMade_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("nanoseconds");
        QTest::addColumn<bool>("shifted");
        QTest::addColumn<QString>("recorded");
        // Values far from now: had one reached the kernel, the clock would
        // have jumped by years or hours, plainly.
        QTest::addRow("clock_settime") << "clock_settime" << qint64(1000000000) << qint64(123456789) << false
                                       << "1000000000.123456789";
        // settimeofday takes microseconds, so the 789 nanoseconds beyond whole microseconds are
        // expected to be gone from the recorded value.
        QTest::addRow("settimeofday, whole microseconds")
            << "settimeofday" << qint64(1000000000) << qint64(123456789) << false << "1000000000.123456000";
        QTest::addRow("adjtimex step") << "adjtimex" << qint64(3600) << qint64(500000000) << false << "3600.500000000";
        // A step of -1 s plus 500000000 ns is recorded as -0.5 s, and the request is expected to
        // carry the negative flag.
        QTest::addRow("ntp_adjtime step back")
            << "ntp_adjtime" << qint64(-1) << qint64(500000000) << false << "-0.500000000";
        QTest::addRow("clock_adjtime step")
            << "clock_adjtime" << qint64(7200) << qint64(0) << false << "7200.000000000";
        // With the shifted clock preloaded too (the interposer comes first).
        QTest::addRow("clock_settime on a shifted clock")
            << "clock_settime" << qint64(1234567890) << qint64(5) << true << "1234567890.000000005";
    }

    void clockRequestsAreRecordedNotMade()
    {
        QFETCH(QString, call);
        QFETCH(qint64, seconds);
        QFETCH(qint64, nanoseconds);
        QFETCH(bool, shifted);
        QFETCH(QString, recorded);
        if (const QString missing = MissingForGuard(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        // The shifted rows need libfaketime; the unshifted rows run with no clock at all.
        if (shifted && FaketimeLibrary().isEmpty())
            QSKIP("needs libfaketime (package faketime) to run on a shifted clock");
        QTemporaryDir folder;
        const QString log = folder.filePath(QStringLiteral("clock.log"));
        std::optional<ShiftedClock> clock;
        if (shifted)
            clock = ShiftedClock::At(QStringLiteral("2024-03-04 14:00:00"), 10);

        // GuardedClock builds the command prefix that writes each intercepted request to `log`,
        // with the shifted clock added when one is given.
        const Outcome outcome = CallClock(GuardedClock(log, clock), call, seconds, nanoseconds);
        QCOMPARE(outcome.output, QByteArray("ok"));
        QCOMPARE(outcome.exitCode, 0);
        const QList<ClockRequest> requests = ReadClockLog(log);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).value, recorded);
        QCOMPARE(requests.at(0).call, call);
        QCOMPARE(requests.at(0).clockId, int(CLOCK_REALTIME));
        QCOMPARE(requests.at(0).negative, seconds < 0);
        // Under a second of drift shows that no request reached the kernel, since each row asks
        // for a jump of an hour or more.
        QVERIFY2(outcome.clockDrift < 1000, qPrintable(QString::number(outcome.clockDrift)));
    }

    void requestsPastTheInterposerAreRefused_data()
    {
        QTest::addColumn<QString>("call");
        for (const char* call : {"clock_settime", "settimeofday", "adjtimex", "clock_adjtime"})
            QTest::addRow("%s", call) << QString::fromLatin1(call);
    }

    // Without the interposer (as if a call slipped past it) the kernel refuses:
    // the capability is really gone.
    void requestsPastTheInterposerAreRefused()
    {
        QFETCH(QString, call);
        if (const QString missing = MissingForGuard(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        // The helper is expected to print "errno " followed by the EPERM number and to exit with
        // 1.
        const Outcome outcome = CallClock(WithoutClockCapability(), call, 1000000000, 0);
        QCOMPARE(outcome.output, QByteArray("errno ") + QByteArray::number(EPERM));
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY2(outcome.clockDrift < 1000, qPrintable(QString::number(outcome.clockDrift)));
    }

    void namespaceHoldsOnlyWhatTheTestPutsThere()
    {
        if (const QString missing = NetworkNamespace::Missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        NetworkNamespace ns;
        QVERIFY(ns.Ok());

        // Loopback alone, and no way out of the machine.
        QProcess* links = ns.Start({"ip", "-o", "link"});
        QVERIFY(links->waitForFinished(10000));
        // ip -o prints one line per interface, so a single line means loopback is the only one.
        const QList<QByteArray> interfaces = links->readAllStandardOutput().trimmed().split('\n');
        QCOMPARE(interfaces.size(), 1);
        QVERIFY2(interfaces.at(0).contains(": lo:"), interfaces.at(0).constData());
        QByteArray route;
        // Before any route is added, the lookup of an outside address must fail.
        QVERIFY2(!ns.Run({"ip", "route", "get", "192.0.2.1"}, &route), route.constData());

        // Every address answers from loopback.
        QVERIFY(ns.MakeEveryAddressLocal());
        // After MakeEveryAddressLocal, the same lookup succeeds and resolves to loopback.
        QVERIFY(ns.Run({"ip", "route", "get", "192.0.2.1"}, &route));
        QVERIFY2(route.startsWith("local 192.0.2.1 dev lo"), route.constData());
    }

    void lineComesUpAndGoes_data()
    {
        QTest::addColumn<bool>("byTermination");
        QTest::addRow("closed by the test") << false;
        QTest::addRow("its process terminated, as pppd") << true;
    }

    void lineComesUpAndGoes()
    {
        QFETCH(bool, byTermination);
        if (const QString missing = NetworkNamespace::Missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        NetworkNamespace ns;
        QVERIFY(ns.Ok());
        QVERIFY(ns.LineUp());
        QByteArray shown;
        QVERIFY(ns.Run({"ip", "-o", "addr", "show", "dev", "ppp0"}, &shown));
        QVERIFY2(shown.contains("inet 10.64.64.1 peer 10.64.64.2/32"), shown.constData());
        QVERIFY(ns.Run({"ip", "-o", "link", "show", "dev", "ppp0"}, &shown));
        QVERIFY2(shown.contains("POINTOPOINT") && shown.contains(",UP,LOWER_UP"), shown.constData());

        // The id is checked to be positive first because kill with 0 would signal the test's whole
        // process group.
        QVERIFY(ns.LineProcessId() > 0);
        if (byTermination)
            QCOMPARE(::kill(pid_t(ns.LineProcessId()), SIGTERM), 0);
        else
            ns.LineDown();
        // Polls until ip can no longer show ppp0, whichever way the line was ended.
        QTRY_VERIFY_WITH_TIMEOUT(!ns.Run({"ip", "link", "show", "dev", "ppp0"}), 10000);
    }
};

QTEST_GUILESS_MAIN(TestFixtures)
#include "tst_e2e_fixtures.moc"
