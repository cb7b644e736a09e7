#include "tests/e2e/ProgramRun.h"
#include "tests/support/ModemPort.h"
#include "tests/support/NetworkNamespace.h"
#include "tests/support/ShiftedClock.h"

#include <QElapsedTimer>
#include <QTest>

#include <optional>

#include <pwd.h>
#include <unistd.h>

using namespace e2e;

namespace {

const QByteArray NoticePrefix = "pulsim.notices: notice: ";
const QString Welcome =
    QStringLiteral("Bem-vindo ao Pulsim, o software padrão para controle de gastos telefônicos com Internet!");
const QString Monitored = QStringLiteral("Esta conexão está sendo monitorada pelo Pulsim .");

QString AccountName()
{
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

// The notices the program gave, in order, from its log.
QStringList Notices(const QByteArray& log)
{
    QStringList notices;
    for (const QByteArray& line : log.split('\n'))
        if (line.startsWith(NoticePrefix))
            notices << QString::fromUtf8(line.mid(NoticePrefix.size()));
    return notices;
}

} // namespace

// The guards with the real program: in a network namespace of the test's own
// a ppp0 comes up that the program must not allow, and it is hung up.
class TestGuards final : public QObject {
    Q_OBJECT

private:
    struct Run {
        ProgramRun program;
        testsupport::ModemPort modem;
        QString runFolder;
        std::unique_ptr<QProcess> process;
        QByteArray log;
    };

    // Why the machine cannot host the run, or empty.
    static QString Missing(const ProgramRun::Launch& launch)
    {
        const QString missing = NetworkNamespace::Missing();
        return missing.isEmpty() ? ProgramRun::Missing(launch) : missing;
    }

    // Starts the program with `settings` on the line's and the modem's folders.
    static void Start(Run& r, NetworkNamespace& ns, const std::optional<ShiftedClock>& clock,
                      const QMap<QString, QJsonValue>& settings)
    {
        QVERIFY(r.modem.Ok());
        r.runFolder = r.program.root.path() + QStringLiteral("/pppd-run");
        QVERIFY(QDir().mkpath(r.runFolder));
        r.program.extraEnvironment = {
            {QStringLiteral("PULSIM_DIALUP_RUN_FOLDER"), r.runFolder},
            {QStringLiteral("PULSIM_SERIAL_DEVICE_FOLDER"), r.modem.DevFolder()},
            {QStringLiteral("PULSIM_SERIAL_LOCK_FOLDER"), r.modem.LockFolder()},
        };
        r.program.WriteConfig(settings);
        if (QTest::currentTestFailed())
            return;
        r.process = r.program.Start({ns.Exec(), clock, true});
        QVERIFY2(r.program.WaitUntilRunning(), "the program never came up");
        QVERIFY2(ProgramRun::WaitForLog(*r.process, r.log, "linhas discadas procuradas em"), r.log.constData());
        QVERIFY2(r.log.contains(r.runFolder.toUtf8()), r.log.constData());
    }

    // Brings ppp0 up as pppd would, and answers how long the program took to
    // cut it once it had seen the line (its detector looks once a second, so
    // the line may be up for a second before that).
    static qint64 LineUpAndCut(Run& r, NetworkNamespace& ns)
    {
        const QStringList pppd{QStringLiteral("--pid-file"), r.runFolder + QStringLiteral("/ppp0.pid"),
                               QStringLiteral("--as-pppd")};
        if (!ns.LineUp(QStringLiteral("ppp0"), pppd))
            return -1;
        QElapsedTimer up;
        up.start();
        if (!ProgramRun::WaitForLog(*r.process, r.log, "connection began"))
            return -1;
        QElapsedTimer seen;
        seen.start();
        while (ns.HasInterface(QStringLiteral("ppp0")) && seen.elapsed() < 15000)
            QTest::qWait(20);
        if (ns.HasInterface(QStringLiteral("ppp0")))
            return -1;
        qInfo("line cut %lld ms after the program saw it, %lld ms after it came up", seen.elapsed(), up.elapsed());
        return seen.elapsed();
    }

    // The guard `timer` hung the line up itself: SIGTERM to the pppd, and
    // the line gone before it went on.
    static void HungUpBy(Run& r, const char* timer)
    {
        const QByteArray line = QByteArray(timer) + " hung up 1 line(s), 0 still up";
        QVERIFY2(ProgramRun::WaitForLog(*r.process, r.log, line.constData()), r.log.constData());
    }

    static void Finish(Run& r)
    {
        QVERIFY2(ProgramRun::WaitForLog(*r.process, r.log, "connection ended"), r.log.constData());
        QVERIFY(ProgramRun::Terminate(*r.process));
        r.log += r.process->readAllStandardError();
        QCOMPARE(r.process->exitStatus(), QProcess::NormalExit);
        // The modem is given back at the end.
        QVERIFY(!QFile::exists(r.modem.Lock()));
    }

private Q_SLOTS:
    // An account not on the allowed list: the modem is blocked from the
    // start, and a line that comes up all the same is hung up within two
    // seconds, with the refusal notices in order.
    void accountNotAllowed()
    {
        const ProgramRun::Launch launch{{}, std::nullopt, true};
        if (const QString missing = Missing(launch); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        NetworkNamespace ns;
        QVERIFY(ns.Ok());
        Run r;
        Start(r, ns, std::nullopt, {{"BloquearInternet", true}, {"PortaModem", "COM2"}, {"InformarGastos", false}});
        if (QTest::currentTestFailed())
            return;
        // Held by the program from the start, with its lock in the test's
        // lock folder.
        QTRY_VERIFY(QFile::exists(r.modem.Lock()));
        QFile lock(r.modem.Lock());
        QVERIFY(lock.open(QIODevice::ReadOnly));
        QCOMPARE(lock.readAll().trimmed().toLongLong(), r.process->processId());

        const qint64 cut = LineUpAndCut(r, ns);
        QVERIFY2(cut >= 0, r.log.constData());
        QVERIFY2(cut <= 2000, qPrintable(QStringLiteral("the line was cut after %1 ms").arg(cut)));
        QVERIFY(QFile::exists(r.modem.Lock()));
        HungUpBy(r, "TimerConexaoPirata");
        Finish(r);

        const QString account = AccountName();
        const QStringList notices = Notices(r.log);
        QCOMPARE(notices.mid(0, 4),
                 (QStringList{Welcome,
                              QStringLiteral("O acesso à internet está bloqueado. O usuário logado \"") + account +
                                  QStringLiteral("\" não tem permissão para acessar a internet."),
                              Monitored,
                              QStringLiteral("Desconexão automática... O usuário logado não tem permissão para "
                                             "acessar a internet.")}));
        QVERIFY(notices.value(4).startsWith(QStringLiteral("Essa conexão lhe custou R$ ")));
        // The port was held all along: the guard's block stopped it at once.
        QCOMPARE(notices.count(notices.at(3)), 1);
    }

    // A multi-pulse hour (Monday 10:00 on a shifted clock): the modem is
    // blocked at start-up after the greeting, and a line that comes up is
    // hung up within two seconds with the multi-pulse notices.
    void multiPulseHour()
    {
        const ShiftedClock monday = ShiftedClock::At(QStringLiteral("2024-03-04 10:00:00"));
        const ProgramRun::Launch launch{{}, monday, true};
        if (const QString missing = Missing(launch); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        NetworkNamespace ns;
        QVERIFY(ns.Ok());
        Run r;
        Start(r, ns, monday, {{"BloquearHorarioMulti", true}, {"PortaModem", "COM2"}, {"InformarGastos", false}});
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(QFile::exists(r.modem.Lock()));

        const qint64 cut = LineUpAndCut(r, ns);
        QVERIFY2(cut >= 0, r.log.constData());
        QVERIFY2(cut <= 2000, qPrintable(QStringLiteral("the line was cut after %1 ms").arg(cut)));
        HungUpBy(r, "TimerHorarioBloqueado");
        Finish(r);

        const QStringList notices = Notices(r.log);
        QCOMPARE(notices.mid(0, 5),
                 (QStringList{Welcome,
                              QStringLiteral("Oi ") + AccountName() +
                                  QStringLiteral(". Seja bem-vindo(a)! O acesso à internet está liberado."),
                              QStringLiteral("Acesso à internet bloqueado. Não é permitido acessar em horários com "
                                             "multimedição de pulsos."),
                              Monitored,
                              QStringLiteral("Desconexão automática... O acesso à internet está bloqueado em "
                                             "horários com multimedição de pulsos.")}));
        // The program's clock was never set: the interposer saw no request.
        QVERIFY(ReadClockLog(r.program.ClockLog()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestGuards)

#include "tst_e2e_guards.moc"
