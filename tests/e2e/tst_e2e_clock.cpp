#include "tests/e2e/AccessRecords.h"
#include "tests/e2e/ProgramRun.h"
#include "tests/support/ClockGuard.h"
#include "tests/support/DaytimeServer.h"
#include "tests/support/NetworkNamespace.h"

#include <QTest>

#include <cmath>

using namespace e2e;

namespace {

// Seconds into the minute of a moment, with its fraction.
double SecondsIntoMinute(const QDateTime& moment)
{
    return moment.time().second() + moment.time().msec() / 1000.0;
}

} // namespace

// The clock update of the real program, in a network namespace of the test's
// own in which every address is local: the default time servers and the
// update server answer from this machine (a Daytime server on port 13, the
// kernel's own echo replies), and the clock interposer records the clock the
// program asks for while the program has no right to set this machine's.
class TestE2eClock final : public QObject {
    Q_OBJECT

private:
    struct Setup {
        NetworkNamespace ns;
        ProgramRun run;
        std::unique_ptr<DaytimeServer> server;
        std::unique_ptr<QProcess> program;
        QByteArray log;
    };

    static QString Missing()
    {
        const QString missing = NetworkNamespace::Missing();
        return missing.isEmpty() ? ProgramRun::Missing({{}, std::nullopt, true}) : missing;
    }

    // Brings up the namespace with a Daytime server behaving as `mode`,
    // starts the program with the clock update two seconds after connecting
    // (Brasília's zone, no daylight saving: three hours behind UTC) and
    // brings ppp0 up.
    static void Start(Setup& s, DaytimeServer::Mode mode, const QByteArray& answer)
    {
        QVERIFY(s.ns.Ok());
        QVERIFY(s.ns.MakeEveryAddressLocal());
        // Echo requests go through an unprivileged ICMP socket, as on a
        // desktop.
        QVERIFY(s.ns.Sysctl(QStringLiteral("net.ipv4.ping_group_range"), QStringLiteral("0 2147483647")));
        s.server = std::make_unique<DaytimeServer>(
            mode, answer, DaytimeServer::Options{QHostAddress(QHostAddress::AnyIPv4), 13, s.ns.Name()});
        QVERIFY2(s.server->Ok(), "no Daytime server on port 13 in the namespace");
        s.run.WriteConfig({{"AtualizarHora", true},
                           {"TempoEspera", 2},
                           {"FusoHorario", 0},
                           {"HorarioVerao", false},
                           {"InformarGastos", false}});
        if (QTest::currentTestFailed())
            return;
        s.program = s.run.Start({s.ns.Exec(), std::nullopt, true});
        QVERIFY2(s.run.WaitUntilRunning(), "the program never came up");
        QVERIFY2(s.ns.LineUp(), "could not bring ppp0 up");
        QVERIFY2(ProgramRun::WaitForLog(*s.program, s.log, "connection began"), s.log.constData());
    }

private Q_SLOTS:
    // The time servers' UTC 12:59 is 09:59 here; the clock keeps its own
    // seconds. The record's start is carried onto the new clock: the
    // interposer leaves the clock where it was, so the start lands on the
    // moment the record was first written, 5 s after the start it had.
    void clockIsSetFromTheTimeServers()
    {
        if (const QString missing = Missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        Setup s;
        Start(s, DaytimeServer::Mode::Answer, DaytimeServer::NistLine(2024, 3, 4, 12, 59, 0));
        if (QTest::currentTestFailed())
            return;
        const QList<Access> first = ReadAccesses(s.run);
        QCOMPARE(first.size(), 1);

        QVERIFY2(ProgramRun::WaitForLog(*s.program, s.log, "clock set", 20000), s.log.constData());
        QVERIFY2(ProgramRun::WaitForLog(*s.program, s.log,
                                        "notice: A data e a hora de seu computador foram atualizadas com sucesso."),
                 s.log.constData());
        QCOMPARE(s.server->Connections(), 1);

        const QList<ClockRequest> requests = ReadClockLog(s.run.ClockLog());
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).call, QStringLiteral("clock_settime"));
        QCOMPARE(requests.at(0).clockId, 0); // CLOCK_REALTIME
        const QDateTime asked =
            QDateTime::fromMSecsSinceEpoch(requests.at(0).seconds * 1000 + requests.at(0).nanoseconds / 1000000);
        QCOMPARE(asked.date(), QDate(2024, 3, 4));
        QCOMPARE(asked.time().hour(), 9);
        QCOMPARE(asked.time().minute(), 59);

        const QList<Access> moved = ReadAccesses(s.run);
        QCOMPARE(moved.size(), 1);
        const Access& a = moved.at(0);
        // The seconds are the clock's own, read just before the record's new end.
        const double behind = std::fmod(SecondsIntoMinute(ToQDateTimeOf(a.fim)) - SecondsIntoMinute(asked) + 60, 60);
        QVERIFY2(behind < 0.5, qPrintable(QString::number(behind)));
        const double shift = (a.inicio - first.at(0).inicio) * 86400;
        QVERIFY2(std::fabs(shift - 5) < 0.5, qPrintable(QString::number(shift)));
        QVERIFY(a.EndMinusStartIsDuration());
        QCOMPARE(a.pulsos, 1);

        QVERIFY(ProgramRun::Terminate(*s.program));
        QCOMPARE(s.program->exitStatus(), QProcess::NormalExit);
    }

    // Every time server accepts and stays silent: the update would wait five
    // times three seconds, but a termination signal ends the program at once.
    void terminationDoesNotWaitForTheTimeServers()
    {
        if (const QString missing = Missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        Setup s;
        Start(s, DaytimeServer::Mode::Silent, {});
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(ProgramRun::WaitForLog(*s.program, s.log, "asking the time servers", 20000), s.log.constData());
        QTRY_VERIFY_WITH_TIMEOUT(s.server->Connections() >= 1, 10000);

        QVERIFY2(ProgramRun::Terminate(*s.program, 5000), "the program did not end within 5 s of SIGTERM");
        QCOMPARE(s.program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(s.program->exitCode(), 0);
        QVERIFY(ReadClockLog(s.run.ClockLog()).isEmpty());
        QCOMPARE(ReadAccesses(s.run).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestE2eClock)
#include "tst_e2e_clock.moc"
