#include "tests/e2e/ProgramRun.h"

#include <QTest>

namespace {

// Starts a copy with an environment of the test's choosing.
std::unique_ptr<QProcess> StartWith(const ProgramRun& run, const QProcessEnvironment& env)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(run.ProgramFolder());
    process->start(run.Executable(), {});
    return process;
}

} // namespace

// The way out of the real executable, and a start that cannot open its
// wake-up socket.
class TestShutdown final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failedLastSaveDoesNotHoldTheWayOut()
    {
        // The data folder is gone, so every table fails to be written on the
        // way out: the failures go to standard error, no box waits for a click.
        ProgramRun run;
        auto program = run.Start();
        QVERIFY(run.WaitUntilRunning());
        QVERIFY(QDir(run.ProgramFolder() + QStringLiteral("/Dados")).removeRecursively());

        QVERIFY2(ProgramRun::Terminate(*program, 5000), "the program did not end within 5 s of SIGTERM");
        QCOMPARE(program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program->exitCode(), 0);
        const QByteArray log = program->readAllStandardError();
        for (const char* table : {"cdsAcessos", "cdsConfig", "cdsTarifas", "cdsUsuarios"})
            QVERIFY2(log.contains(QByteArray("Pulsim: ").append(table).append(": ")), table);
    }

    void runsWithoutItsWakeUpSocket()
    {
        // A runtime folder whose path is too long for a local socket: the
        // first copy runs all the same and says why a second start cannot
        // reach it; the lock still keeps a second copy from running.
        ProgramRun run;
        const QString runtime = run.root.path() + QLatin1Char('/') + QString(110, QLatin1Char('r'));
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = run.Environment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

        auto first = StartWith(run, env);
        QByteArray log;
        QTRY_VERIFY_WITH_TIMEOUT((log += first->readAllStandardError()).contains("não conseguirá chamar esta"), 15000);
        QVERIFY(log.contains(runtime.toLocal8Bit()));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(run.DataFile(QStringLiteral("Acessos.cds"))) &&
                                     QFile::exists(run.ProgramFolder() + QStringLiteral("/Ajuda/Pulsim.html")),
                                 15000);
        const QMap<QString, QByteArray> before = run.Snapshot();

        auto second = StartWith(run, env);
        QVERIFY(second->waitForFinished(15000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(run.Snapshot(), before);

        QVERIFY(ProgramRun::Terminate(*first));
        QCOMPARE(first->exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestShutdown)
#include "tst_e2e_shutdown.moc"
