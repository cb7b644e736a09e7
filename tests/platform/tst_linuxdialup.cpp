/*
 * Tests the Linux dial-up service, which finds pppd links through pid files in a run folder and
 * checks each pid against a process folder. Using pids as handles, it lists links, reports their
 * status and hangs them up for the TDialUp component. Pure cases drive ParsePppPidFile and
 * PppLinksOf on literal input. Others build a private run folder and pppd file with RunFolder, and
 * the slowest bring a real ppp0 up inside a network namespace. main doubles as an idle process
 * when given --idle, so Bystander can run this binary as a live process that is not pppd.
 */
#include "components/DialUp.h"
#include "core/Errors.h"
#include "platform/linux/DialUpRunFolder.h"
#include "platform/linux/LinuxDialUp.h"
#include "tests/support/NetworkNamespace.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

using platform::DialUpLink;
using platform::DialUpSources;
using platform::LinuxDialUpService;
using platform::PppLink;
using platform::PppPidFile;

using e2e::NetworkNamespace;
using testsupport::WriteBytes;

namespace {

// A run folder and a stand-in for the pppd binary, both of the test's own.
class RunFolder {
public:
    QTemporaryDir dir;

    // ready is false unless both the run folder and the pppd file were made. The file only needs
    // to exist: Load accepts it and refuses a missing path or a folder.
    RunFolder() { ready = QDir(dir.path()).mkpath(QStringLiteral("run")) && WriteBytes(Pppd(), "#!/bin/sh\n"); }
    bool ready = false; // both in place; each test checks it first
    QString Run() const { return dir.path() + QStringLiteral("/run"); }
    std::string Path(const char* name) const
    {
        return QDir(dir.path()).filePath(QString::fromLatin1(name)).toStdString();
    }
    QString Pppd() const { return dir.path() + QStringLiteral("/pppd"); }
    // DialUpSources pairs the run folder with a list of paths where pppd may be found.
    DialUpSources Sources() const { return {Run().toStdString(), {Pppd().toStdString()}}; }
    [[nodiscard]] bool WritePidFile(const QString& name, const QByteArray& contents) const
    {
        return WriteBytes(Run() + '/' + name, contents);
    }
};

// A process of the test's own that is not pppd; ended and reaped on destruction.
class Bystander {
public:
    QProcess process;
    Bystander()
    {
        // Runs this binary in --idle mode, which reads stdin until end of file. Closing the write
        // channel ends it, and kill is the fallback after five seconds.
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--idle")});
        process.waitForStarted();
    }
    ~Bystander()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    int Pid() const { return int(process.processId()); }
};

} // namespace

class TestLinuxDialUp final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parsePidFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("pid");
        QTest::addColumn<QString>("linkName");
        QTest::addColumn<QString>("interfaceName");
        // Names are ppp<unit>.pid or ppp-<link name>.pid. A unit file fixes its interface as
        // ppp<unit>. A link-name file takes the interface from an optional second line, and the
        // link name may contain dashes.
        QTest::addRow("unit file") << "ppp0.pid" << QByteArray("1234\n") << true << 1234 << ""
                                   << "ppp0";
        QTest::addRow("unit 12") << "ppp12.pid" << QByteArray("77\n") << true << 77 << ""
                                 << "ppp12";
        QTest::addRow("blanks around the pid") << "ppp0.pid" << QByteArray("  1234 \n") << true << 1234 << ""
                                               << "ppp0";
        QTest::addRow("link name with interface")
            << "ppp-provedor.pid" << QByteArray("1234\nppp3\n") << true << 1234 << "provedor"
            << "ppp3";
        QTest::addRow("link name before the interface")
            << "ppp-provedor.pid" << QByteArray("1234\n") << true << 1234 << "provedor"
            << "";
        QTest::addRow("link name with dashes") << "ppp-meu-isp.pid" << QByteArray("9\nppp0") << true << 9 << "meu-isp"
                                               << "ppp0";
        // Rejected: no unit, a non-numeric unit, an empty link name, another daemon's file, and a
        // pid that is not a plain decimal, is empty, is 1, is negative or is too large.
        QTest::addRow("no unit") << "ppp.pid" << QByteArray("1234\n") << false << 0 << ""
                                 << "";
        QTest::addRow("unit not a number") << "pppx.pid" << QByteArray("1234\n") << false << 0 << ""
                                           << "";
        QTest::addRow("empty link name") << "ppp-.pid" << QByteArray("1234\n") << false << 0 << ""
                                         << "";
        QTest::addRow("other file") << "sshd.pid" << QByteArray("1234\n") << false << 0 << ""
                                    << "";
        QTest::addRow("not a pid") << "ppp0.pid" << QByteArray("abc\n") << false << 0 << ""
                                   << "";
        QTest::addRow("pid with junk") << "ppp0.pid" << QByteArray("12ab\n") << false << 0 << ""
                                       << "";
        QTest::addRow("empty") << "ppp0.pid" << QByteArray() << false << 0 << ""
                               << "";
        QTest::addRow("init") << "ppp0.pid" << QByteArray("1\n") << false << 0 << ""
                              << "";
        QTest::addRow("negative") << "ppp0.pid" << QByteArray("-5\n") << false << 0 << ""
                                  << "";
        QTest::addRow("too large") << "ppp0.pid" << QByteArray("99999999999\n") << false << 0 << ""
                                   << "";
    }

    void parsePidFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QFETCH(bool, ok);
        QFETCH(int, pid);
        QFETCH(QString, linkName);
        QFETCH(QString, interfaceName);
        PppPidFile file;
        QCOMPARE(platform::ParsePppPidFile(name.toStdString(), contents.toStdString(), file), ok);
        if (!ok)
            return;
        QCOMPARE(file.pid, pid);
        QCOMPARE(QString::fromStdString(file.linkName), linkName);
        QCOMPARE(QString::fromStdString(file.interfaceName), interfaceName);
    }

    // From pid files to links over a process folder of the test's own: one
    // link per running pppd, in interface order; anything else is dropped.
    void linksOfRunningPppdOnly()
    {
        QTemporaryDir proc;
        const auto process = [&](int pid, const QByteArray& stat) {
            return WriteBytes(proc.path() + '/' + QString::number(pid) + QStringLiteral("/stat"), stat);
        };
        // Each entry gets <pid>/stat with the command name in parentheses. Read up to the last
        // closing parenthesis, 800's name is "not (pppd)", not pppd, and 700 is in state Z.
        QVERIFY(process(100, "100 (pppd) S 1 100 100 0 -1"));
        QVERIFY(process(200, "200 (bash) S 1 200 200 0 -1"));
        QVERIFY(process(400, "400 (pppd) S 1 400 400 0 -1"));
        QVERIFY(process(500, "500 (pppd) S 1 500 500 0 -1"));
        QVERIFY(process(600, "600 (pppd) S 1 600 600 0 -1"));
        QVERIFY(process(700, "700 (pppd) Z 1 700 700 0 -1"));
        QVERIFY(process(800, "800 (not (pppd)) S 1 800 800 0 -1"));
        QVERIFY(process(::getpid(), QByteArray::number(::getpid()) + " (pppd) R 1"));
        // PppLinksOf keeps the pids whose stat says pppd and not Z, and drops this process and
        // pids with no folder. It merges pid 100's two files into the one with a link name. It
        // orders links by unit number, so ppp10 follows ppp2, and puts the link with no interface
        // last.
        const std::vector<PppPidFile> files = {
            {600, "discando", ""},     // still dialling: no interface yet
            {400, "", "ppp10"},        //
            {100, "", "ppp2"},         // one pppd, two files
            {100, "provedor", "ppp2"}, //
            {200, "", "ppp5"},         // not pppd
            {300, "", "ppp6"},         // no such process
            {700, "", "ppp7"},         // ended, not reaped yet
            {800, "", "ppp8"},         // a name that only looks like it
            {::getpid(), "", "ppp9"},  // never this process
            {500, "", "ppp1"},
        };
        const std::vector<PppLink> links = platform::PppLinksOf(files, proc.path().toStdString());
        QStringList seen;
        for (const PppLink& l : links)
            seen << QStringLiteral("%1:%2:%3")
                        .arg(l.pid)
                        .arg(QString::fromStdString(l.linkName), QString::fromStdString(l.interfaceName));
        QCOMPARE(seen, (QStringList{"500::ppp1", "100:provedor:ppp2", "400::ppp10", "600:discando:"}));
    }

    void loadNeedsPppd()
    {
        RunFolder folder;
        QVERIFY(folder.ready);
        LinuxDialUpService installed(folder.Sources());
        QVERIFY(installed.Load());
        // Neither a missing file nor a folder is a pppd.
        LinuxDialUpService missing({folder.Run().toStdString(), {folder.Path("nothing"), folder.Path("run")}});
        QVERIFY(!missing.Load());
        // Exactly these names are offered. RasDialA is absent, and a longer name that starts with
        // a valid one still fails.
        for (const char* name : {"RasEnumConnectionsA", "RasGetConnectStatusA", "RasGetErrorStringA", "RasHangUpA"})
            QVERIFY2(installed.HasFunction(name), name);
        QVERIFY(!installed.HasFunction("RasDialA"));
        QVERIFY(!installed.HasFunction("RasHangUpAA"));
    }

    // Without pppd the component reports the missing service.
    void componentWithoutPppd()
    {
        RunFolder folder;
        QVERIFY(folder.ready);
        LinuxDialUpService service({folder.Run().toStdString(), {folder.Path("nothing")}});
        TDialUp dialUp(service);
        int count = 0;
        // Without pppd the component throws rather than returning a count of 0.
        QVERIFY_THROWS_EXCEPTION(Exception, dialUp.GetActiveConnections(count));
    }

    void noRunFolderMeansNoLinks()
    {
        RunFolder folder;
        QVERIFY(folder.ready);
        LinuxDialUpService service({folder.Path("absent"), {folder.Pppd().toStdString()}});
        // links starts with one entry to prove that EnumConnections clears it. A run folder that
        // does not exist is success with no links.
        std::vector<DialUpLink> links{{1, "x", "y", "z"}};
        QCOMPARE(service.EnumConnections(links), 0u);
        QVERIFY(links.empty());
    }

    // A pid file naming a live process that is not pppd, or one that has
    // ended: no link, and nothing is ever signalled.
    void onlyPppdIsEverSignalled()
    {
        RunFolder folder;
        QVERIFY(folder.ready);
        Bystander bystander;
        QVERIFY(bystander.Pid() > 1);
        // The child exits at once and is reaped here, leaving a pid with no running process for
        // the ppp-velho file.
        const pid_t ended = ::fork();
        if (ended == 0)
            ::_exit(0);
        QVERIFY(ended > 0);
        QCOMPARE(::waitpid(ended, nullptr, 0), ended);
        // The files name the bystander, the ended child and this process. None of them is pppd, so
        // hang-up and status on their pids answer DialUpInvalidHandle.
        QVERIFY(folder.WritePidFile("ppp0.pid", QByteArray::number(bystander.Pid()) + '\n'));
        QVERIFY(folder.WritePidFile("ppp-velho.pid", QByteArray::number(ended) + "\nppp1\n"));
        QVERIFY(folder.WritePidFile("ppp2.pid", QByteArray::number(::getpid()) + '\n'));
        LinuxDialUpService service(folder.Sources());
        std::vector<DialUpLink> links;
        QCOMPARE(service.EnumConnections(links), 0u);
        QVERIFY(links.empty());
        QCOMPARE(service.HangUp(std::uint32_t(bystander.Pid())), unsigned(platform::DialUpInvalidHandle));
        QCOMPARE(service.HangUp(std::uint32_t(::getpid())), unsigned(platform::DialUpInvalidHandle));
        platform::DialUpStatus status;
        QCOMPARE(service.GetConnectStatus(std::uint32_t(bystander.Pid()), status),
                 unsigned(platform::DialUpInvalidHandle));
        // The bystander is still running after a 200 ms wait, which shows that no signal reached
        // it.
        QVERIFY(!bystander.process.waitForFinished(200));
        QCOMPARE(bystander.process.state(), QProcess::Running);
    }

    void errorTexts()
    {
        LinuxDialUpService service;
        QCOMPARE(QString::fromStdString(service.ErrorString(platform::DialUpAccessDenied)),
                 QStringLiteral("Sem permissão para encerrar a conexão discada."));
        QCOMPARE(QString::fromStdString(service.ErrorString(platform::DialUpInvalidHandle)),
                 QStringLiteral("A conexão discada não existe mais."));
        // An unknown code still gets some text.
        QVERIFY(!service.ErrorString(12345).empty());
    }

    void realLinkIsListedAndHungUp_data()
    {
        QTest::addColumn<QString>("pidFile");
        QTest::addColumn<QString>("onTerm");
        QTest::addColumn<QString>("entryName");
        // onTerm tells the line's holder how to answer SIGTERM. entryName is what the component
        // reports: the unit interface for ppp0.pid and the link name for ppp-provedor.pid.
        QTest::addRow("unit pid file, pppd ends") << "ppp0.pid"
                                                  << "exit"
                                                  << "ppp0";
        QTest::addRow("link name pid file, pppd ends") << "ppp-provedor.pid"
                                                       << "exit"
                                                       << "provedor";
        // pppd may run its scripts for a while after the line has dropped.
        QTest::addRow("pppd lingers without its interface") << "ppp0.pid"
                                                            << "linger"
                                                            << "ppp0";
    }

    // A ppp0 in a network namespace held by a process of the test's own that
    // wrote a pppd pid file: listed once, and gone after SIGTERM.
    void realLinkIsListedAndHungUp()
    {
        QFETCH(QString, pidFile);
        QFETCH(QString, onTerm);
        QFETCH(QString, entryName);
        if (const QString reason = NetworkNamespace::Missing(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        RunFolder folder;
        QVERIFY(folder.ready);
        NetworkNamespace ns;
        QVERIFY(ns.Ok());
        QVERIFY(ns.LineUp(QStringLiteral("ppp0"),
                          {"--pid-file", folder.Run() + '/' + pidFile, "--as-pppd", "--on-term", onTerm}));

        LinuxDialUpService service(folder.Sources());
        TDialUp dialUp(service);
        QStringList seen;
        // hangUp starts non-zero, so a callback that never ran cannot pass for a hang-up that
        // returned 0.
        unsigned hangUp = 1;
        dialUp.OnActiveConnection = [&](QObject*, quint32 handle, TRasConnStatus& status, const QString& text,
                                        const QString& entry, const QString& type, const QString& device) {
            seen << QStringLiteral("%1|%2|%3|%4|%5").arg(entry, type, device, text).arg(status.State);
            hangUp = dialUp.HangUp(handle);
        };
        int count = 0;
        QCOMPARE(dialUp.GetActiveConnections(count), 0u);
        QCOMPARE(count, 1);
        // The link is reported once, as a modem on device ppp0 under entryName.
        QCOMPARE(seen, QStringList{entryName + QStringLiteral("|modem|ppp0|Connected|8192")});
        QCOMPARE(hangUp, 0u);
        // ppp0 is gone when HangUp returns, even if the holder lingers. Only the exit rows wait,
        // up to five seconds, for the process to end; the linger row takes the line down by hand.
        QVERIFY(!ns.HasInterface(QStringLiteral("ppp0")));
        if (onTerm == QLatin1String("exit")) {
            QTRY_COMPARE_WITH_TIMEOUT(ns.LineProcess()->state(), QProcess::NotRunning, 5000);
        } else {
            QCOMPARE(ns.LineProcess()->state(), QProcess::Running);
            ns.LineDown();
        }
    }

    // A pppd that never lets go: the hang-up gives up at its time limit.
    void stuckLinkTimesOut()
    {
        if (const QString reason = NetworkNamespace::Missing(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        RunFolder folder;
        QVERIFY(folder.ready);
        NetworkNamespace ns;
        QVERIFY(ns.Ok());
        QVERIFY(ns.LineUp(QStringLiteral("ppp0"), {"--pid-file", folder.Run() + QStringLiteral("/ppp0.pid"),
                                                   "--as-pppd", "--on-term", "ignore"}));
        LinuxDialUpService service(folder.Sources());
        std::vector<DialUpLink> links;
        QCOMPARE(service.EnumConnections(links), 0u);
        QCOMPARE(links.size(), std::size_t(1));
        TDialUp dialUp(service);
        // The holder ignores SIGTERM, so HangUp runs out its limit and reports HangUpTimedOut.
        // Afterwards the process, ppp0 and a connected status all remain.
        dialUp.SetHangUpTimeLimit(400);
        QCOMPARE(dialUp.HangUp(links[0].handle), TDialUp::HangUpTimedOut);
        QCOMPARE(ns.LineProcess()->state(), QProcess::Running);
        QVERIFY(ns.HasInterface(QStringLiteral("ppp0")));
        platform::DialUpStatus status;
        QCOMPARE(service.GetConnectStatus(links[0].handle, status), 0u);
        QCOMPARE(status.state, unsigned(platform::DialUpStateConnected));
    }

    void runFolderForTests_data()
    {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<bool>("inOwnNamespace");
        QTest::addColumn<QString>("folder");
        // A requested folder is honoured only if it is absolute and the process is inside a named
        // network namespace; every other row falls back to /run.
        const QString own = QStringLiteral("/tmp/pulsim-test-run");
        QTest::addRow("no request") << QString() << true << "/run";
        QTest::addRow("relative folder") << "pulsim-test-run" << true << "/run";
        QTest::addRow("machine's own namespace") << own << false << "/run";
        QTest::addRow("namespace of the test's own") << own << true << own;
    }

    // Another run folder is honoured only where the machine's lines are out
    // of sight: in a network namespace that root made for the program.
    void runFolderForTests()
    {
        QFETCH(QString, requested);
        QFETCH(bool, inOwnNamespace);
        QFETCH(QString, folder);
        const QByteArray value = requested.toUtf8();
        // A null QString becomes a null pointer, standing for an unset variable, as distinct from
        // an empty string.
        const char* variable = requested.isNull() ? nullptr : value.constData();
        std::string chosen;
        if (inOwnNamespace) {
            if (const QString reason = NetworkNamespace::Missing(); !reason.isEmpty())
                QSKIP(qPrintable(reason));
            NetworkNamespace ns;
            QVERIFY(ns.Ok());
            bool separate = false;
            QVERIFY(ns.RunInside([&] {
                separate = platform::InNamedNetworkNamespace();
                chosen = platform::DialUpRunFolder(variable);
            }));
            // separate confirms that the lambda really ran in a named namespace before the folder
            // it chose is compared.
            QVERIFY(separate);
        } else {
            // A runner already inside a named namespace would have the request honoured, so this
            // row cannot be judged there.
            if (platform::InNamedNetworkNamespace())
                QSKIP("the test itself runs in a named network namespace");
            chosen = platform::DialUpRunFolder(variable);
        }
        QCOMPARE(QString::fromStdString(chosen), folder);
    }
};

int main(int argc, char** argv)
{
    // This is checked before QCoreApplication or qExec sees the arguments. In this mode the binary
    // only reads stdin until end of file or an error and then returns 0, which is the behaviour
    // Bystander relies on.
    if (argc >= 2 && std::strcmp(argv[1], "--idle") == 0) {
        char byte;
        while (::read(STDIN_FILENO, &byte, 1) > 0) {
        }
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestLinuxDialUp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_linuxdialup.moc"
