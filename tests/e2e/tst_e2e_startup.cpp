/*
 * Starts the real executable in a folder tree of its own from ProgramRun and checks what it does
 * at startup and on the way out. Each test starts one or more copies, waits until a copy runs,
 * compares data files through Snapshot before and after, and ends the running copy with Terminate.
 * The checks cover a second start that only wakes the first, a socket left by a killed copy, a
 * damaged table left as it is, a read-only program folder that sends the data to the user's
 * folder, and tables written on the way out and read back by TDM.
 */
#include "tests/e2e/ProgramRun.h"
#include "tests/support/DialogRecorder.h"

#include "data/uDM.h"

#include <QElapsedTimer>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// The real executable, started the way a user starts it.
class TestStartup final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A second copy started while the first runs must leave within 2 s with exit code 0, the first
    // must log the wake-up, and no data file may change.
    void secondStartWakesTheFirstAndTouchesNothing()
    {
        ProgramRun run;
        auto first = run.Start();
        QVERIFY(first->waitForStarted());
        QVERIFY2(run.WaitUntilRunning(), "the first copy never came up");
        // The snapshot is taken once the first copy is up, so the later compare catches any write
        // by the second copy; the Config.cds check makes sure the snapshot covers the data folder.
        const QMap<QString, QByteArray> before = run.Snapshot();
        QVERIFY(before.contains(run.DataFile(QStringLiteral("Config.cds"))));

        // Timed from just before the start, so the 2000 ms bound includes the second copy's own
        // start-up, not only its wait.
        QElapsedTimer timer;
        timer.start();
        auto second = run.Start();
        QVERIFY(second->waitForFinished(2000));
        QVERIFY2(timer.elapsed() < 2000, "the second copy took too long to leave");
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);

        QByteArray log;
        // Each readAllStandardError call returns only the bytes not yet read, so the log is built
        // up across the retries QTRY makes over 5 s.
        QTRY_VERIFY_WITH_TIMEOUT((log += first->readAllStandardError()).contains("wake-up 3027 received"), 5000);
        // Compared only after the wake-up shows in the log, so writes the first copy makes while
        // handling it are caught too.
        QCOMPARE(run.Snapshot(), before);
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY(ProgramRun::Terminate(*first));
        QCOMPARE(first->exitCode(), 0);
    }

    // kill sends SIGKILL, so the copy gets no chance to remove its socket file; the next start
    // must come up all the same, and a third start must then exit 0 and wake it.
    void staleSocketDoesNotBlockTheNextStart()
    {
        ProgramRun run;
        auto crashed = run.Start();
        QVERIFY(run.WaitUntilRunning());
        crashed->kill();
        QVERIFY(crashed->waitForFinished());
        // Without this check the test would not prove anything about a stale socket, since there
        // would be none.
        QVERIFY2(QFile::exists(run.SocketPath()), "a crash leaves its socket behind");

        auto next = run.Start();
        QVERIFY2(run.WaitUntilRunning(), "the next copy never came up");
        QCOMPARE(next->state(), QProcess::Running);
        // A third copy that exits 0 and wakes the second shows that the second copy listens on the
        // socket path again.
        auto third = run.Start();
        QVERIFY(third->waitForFinished(3000));
        QCOMPARE(third->exitCode(), 0);
        QByteArray log;
        QTRY_VERIFY_WITH_TIMEOUT((log += next->readAllStandardError()).contains("wake-up 3027 received"), 5000);
        QVERIFY(ProgramRun::Terminate(*next));
    }

    void corruptAccessLogIsLeftUntouched()
    {
        ProgramRun run;
        QDir().mkpath(run.ProgramFolder() + QStringLiteral("/Dados"));
        // Cut off in the middle of a key, so the text is not valid JSON.
        const QByteArray corrupt = "{\"format\":\"Pulsim.Table\",\"version\":1,\"table\":\"cdsAcessos\",\"fie";
        QFile file(run.DataFile(QStringLiteral("Acessos.cds")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(corrupt);
        file.close();

        auto program = run.Start();
        QVERIFY(program->waitForStarted());
        // It answers once an event loop runs, which is past the damaged file
        // (its error box or the main loop).
        QTRY_VERIFY_WITH_TIMEOUT(run.Answers(), 15000);
        // Still running after the damaged file was read: the bad table did not end the program.
        QCOMPARE(program->state(), QProcess::Running);
        QVERIFY(ProgramRun::Terminate(*program));
        QCOMPARE(program->exitStatus(), QProcess::NormalExit);
        // The other tables were opened (and created) all the same.
        QVERIFY(QFile::exists(run.DataFile(QStringLiteral("Config.cds"))));
        QVERIFY(QFile::exists(run.DataFile(QStringLiteral("Usuarios.cds"))));

        QFile after(run.DataFile(QStringLiteral("Acessos.cds")));
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), corrupt);
        // Exactly four files in the data folder: any extra file, such as a copy made beside the
        // damaged one, fails this count.
        QCOMPARE(QDir(run.ProgramFolder() + QStringLiteral("/Dados")).entryList(QDir::Files).size(), 4);
    }

    void readOnlyProgramFolderUsesTheUserDataFolder()
    {
        // A copy in a folder its user cannot write, on a machine without the
        // shared data folder: the data then lives in the user's own data
        // folder. Needs another account to show it, since root may write
        // anywhere.
        if (::geteuid() != 0)
            QSKIP("needs root to run the program as an unprivileged account");
        // setpriv is what switches the account below; without it the test cannot run.
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("needs setpriv (util-linux) to switch accounts");
        ProgramRun run;
        const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        // Read and execute for group and others, but write only for the owner, so the unprivileged
        // account can reach the program folder but not write into it.
        QFile::setPermissions(run.root.path(), open);
        QFile::setPermissions(run.ProgramFolder(), open);
        // The runtime, config and home folders are handed to the account the program runs as, so
        // it can make its socket, read its settings and write its own data folder.
        for (const char* sub : {"run", "config", "home"}) {
            const QByteArray path = (run.root.path() + QLatin1Char('/') + QLatin1String(sub)).toLocal8Bit();
            QVERIFY(::chown(path.constData(), 65534, 65534) == 0);
        }
        // setpriv sets real and effective user and group to 65534 and drops supplementary groups
        // before the program runs.
        auto program = run.Start({QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                                  QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")});
        // The user's data folder below the home folder handed to that account.
        const QString data = run.root.path() + QStringLiteral("/home/.local/share/Pulsim/Dados/");
        // The tables are created one after the other: wait for each.
        for (const char* name : {"Acessos.cds", "Config.cds", "Tarifas.cds", "Usuarios.cds"})
            QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(data + QLatin1String(name)), name, 15000);
        // Nothing may be written into the read-only program folder, not even an empty Dados.
        QVERIFY(!QFile::exists(run.ProgramFolder() + QStringLiteral("/Dados")));
        QVERIFY(ProgramRun::Terminate(*program));
        QCOMPARE(program->exitCode(), 0);
    }

    // One row for each table file, so each file is removed and checked in a run of its own.
    void tablesAreWrittenOnTheWayOut_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* name : {"Acessos.cds", "Config.cds", "Tarifas.cds", "Usuarios.cds"})
            QTest::addRow("%s", name) << QString::fromLatin1(name);
    }

    // A table whose file went missing while the program ran writes it again
    // when the program ends, whole and loadable.
    void tablesAreWrittenOnTheWayOut()
    {
        QFETCH(QString, file);
        ProgramRun run;
        auto program = run.Start();
        QVERIFY(run.WaitUntilRunning());
        const QString path = run.DataFile(file);
        // ReadTable returns an empty object when the file cannot be opened or is not JSON, so the
        // check also proves the file existed and parsed.
        const QJsonObject original = ReadTable(path);
        QVERIFY(!original.isEmpty());
        // Removed while the program runs, so only the write on the way out can bring it back.
        QVERIFY(QFile::remove(path));

        QVERIFY(ProgramRun::Terminate(*program));
        QCOMPARE(program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program->exitCode(), 0);
        QVERIFY2(QFile::exists(path), "not written on the way out");
        // The whole JSON object must match, fields and rows alike.
        QCOMPARE(ReadTable(path), original);

        // The program's own reader takes it (and every other table) back.
        DialogRecorder dialogs;
        // Opened on the same folder after the program ended; DialogRecorder collects any error box
        // the reader would show.
        TDM dm;
        dm.DataModuleCreate(run.ProgramFolder());
        QCOMPARE(dialogs.Errors(), QStringList());
        for (TTable* table : {dm.cdsAcessos, dm.cdsConfig, dm.cdsTarifas, dm.cdsUsuarios})
            QVERIFY2(table->Active(), qPrintable(table->Name()));
        // The settings table holds its single row and the tariff table holds rows after the
        // reload.
        QCOMPARE(dm.cdsConfig->RecordCount(), 1);
        QVERIFY(dm.cdsTarifas->RecordCount() > 0);
    }

private:
    // Empty object when the file cannot be opened; malformed text yields a null document whose
    // object() is empty too.
    static QJsonObject ReadTable(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
};

// Runs the private slots in the order declared without a GUI application.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_e2e_startup.moc"
