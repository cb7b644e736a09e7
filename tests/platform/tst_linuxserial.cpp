/*
 * Tests the Linux serial-port backend: how COM1 to COM6 map to device nodes, where UUCP lock files
 * go and how their pid is read, and how LinuxSerialPorts and TModemControl take a port and give it
 * back. Taking a port means writing a lock file and putting the terminal in exclusive mode.
 * PortFixture supplies device and lock folders from testsupport::ModemPort, so the backend never
 * touches the machine's own folders. Cross-process cases rerun this same binary: main sends
 * --block and --idle to helper modes before QTest starts. A second process can then hold the port
 * or stand as a live lock owner. The folder-choice case runs SerialFolders inside a network
 * namespace of the test's own when one can be made.
 */
#include "components/ModemControl.h"
#include "platform/linux/DialUpRunFolder.h"
#include "platform/linux/LinuxSerialPorts.h"
#include "platform/linux/SerialFolders.h"
#include "platform/linux/UucpLock.h"
#include "tests/support/ModemPort.h"
#include "tests/support/NetworkNamespace.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utime.h>

using platform::LinuxSerialPorts;
using platform::SerialSources;

using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

// Pads the pid on the left to ten characters and adds a newline. For example, 1234 becomes six
// spaces, "1234" and '\n', eleven bytes in all.
QByteArray LockText(qint64 pid)
{
    return QByteArray::number(pid).rightJustified(10, ' ') + '\n';
}

// The pid of a process that has ended (and been reaped).
pid_t EndedPid()
{
    // The child exits at once, and waitpid reaps it, so the returned pid names no live process
    // unless the system reuses it.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Whether the device is in exclusive mode now, asked through a new descriptor
// (root may open it even so; anyone else is refused with EBUSY).
int ExclusiveState(const QString& path)
{
    // O_NOCTTY keeps the device from becoming the controlling terminal, and O_NONBLOCK keeps open
    // from waiting on the line.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EBUSY ? 1 : -1;
    int exclusive = -1;
    if (::ioctl(fd, TIOCGEXCL, &exclusive) != 0)
        exclusive = -1;
    ::close(fd);
    return exclusive;
}

// The modem's port as a pseudo-terminal, for the backend here.
class PortFixture : public testsupport::ModemPort {
public:
    // The field order is device folder, then lock folder, matching SerialSources' deviceFolder and
    // lockFolder.
    SerialSources Sources() const { return {DevFolder().toStdString(), LockFolder().toStdString()}; }

    // This test binary in its helper mode, taking COM2 from another process.
    std::unique_ptr<QProcess> BlockElsewhere() const
    {
        auto helper = std::make_unique<QProcess>();
        // The arguments line up with main's --block check: argv[2] is the device folder, argv[3]
        // the lock folder and argv[4] the port.
        helper->start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--block"), DevFolder(), LockFolder(), QStringLiteral("COM2")});
        // Waits up to ten seconds for the helper's first output line. It returns the process
        // whether or not that line arrived, so callers read or wait on it themselves.
        helper->waitForReadyRead(10000);
        return helper;
    }
};

// Helper mode: takes the port and holds it until standard input closes.
// Prints "held" (exit 0 at the end) or "refused: <why>" (exit 1).
int BlockAndHold(const char* devFolder, const char* lockFolder, const char* port)
{
    // No QCoreApplication exists in this mode; the backend is built straight from the argv
    // strings.
    LinuxSerialPorts ports({devFolder, lockFolder});
    std::string error;
    const int handle = ports.OpenExclusive(port, error);
    if (handle < 0) {
        std::cout << "refused: " << error << std::endl;
        return 1;
    }
    std::cout << "held" << std::endl;
    char byte;
    // read returns 0 at end of file, which happens when the parent closes the helper's standard
    // input.
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0; // the backend's end gives the port back
}

// Helper mode: a live process that does nothing until its input closes.
int Idle()
{
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}

// Closes the helper's input and waits for it to end; false when it did not,
// so the caller's QVERIFY ends the test there.
[[nodiscard]] bool EndHelper(QProcess& helper)
{
    // Closing the write channel gives the helper end of file, which ends its read loop; the wait
    // then allows ten seconds.
    helper.closeWriteChannel();
    return helper.waitForFinished(10000);
}

} // namespace

class TestLinuxSerial final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each expected entry is the node name relative to the folder, with '!' in front when the map
    // marks it missing. COM1 to COM4 are always ttyS0 to ttyS3. COM5 and COM6 stay ttyS4 and ttyS5
    // when those exist; otherwise they take ttyACM nodes, then ttyUSB nodes, in numeric order. For
    // example, ttyUSB10, ttyUSB2, ttyUSB1x and ttyUSB give ttyUSB2 and ttyUSB10, and the last two
    // names are ignored.
    void portMap_data()
    {
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<QStringList>("expected"); // device name, '!' when missing
        QTest::addRow("four built-in ports") << QStringList{"ttyS0", "ttyS1", "ttyS2", "ttyS3"}
                                             << QStringList{"ttyS0", "ttyS1", "ttyS2", "ttyS3", "!ttyS4", "!ttyS5"};
        QTest::addRow("nothing") << QStringList{}
                                 << QStringList{"!ttyS0", "!ttyS1", "!ttyS2", "!ttyS3", "!ttyS4", "!ttyS5"};
        QTest::addRow("one USB modem") << QStringList{"ttyS0", "ttyACM0"}
                                       << QStringList{"ttyS0", "!ttyS1", "!ttyS2", "!ttyS3", "ttyACM0", "!ttyS5"};
        QTest::addRow("CDC modems before USB serial")
            << QStringList{"ttyUSB0", "ttyACM1"}
            << QStringList{"!ttyS0", "!ttyS1", "!ttyS2", "!ttyS3", "ttyACM1", "ttyUSB0"};
        QTest::addRow("numeric order") << QStringList{"ttyUSB10", "ttyUSB2", "ttyUSB1x", "ttyUSB"}
                                       << QStringList{"!ttyS0", "!ttyS1", "!ttyS2", "!ttyS3", "ttyUSB2", "ttyUSB10"};
        QTest::addRow("real ttyS4 keeps COM5")
            << QStringList{"ttyS4", "ttyACM0", "ttyACM1"}
            << QStringList{"!ttyS0", "!ttyS1", "!ttyS2", "!ttyS3", "ttyS4", "ttyACM0"};
        QTest::addRow("real ttyS5 keeps COM6")
            << QStringList{"ttyS5", "ttyACM0", "ttyACM1"}
            << QStringList{"!ttyS0", "!ttyS1", "!ttyS2", "!ttyS3", "ttyACM0", "ttyS5"};
        QTest::addRow("dangling link is missing")
            << QStringList{"ttyS0->nowhere", "ttyACM0->nowhere"}
            << QStringList{"!ttyS0", "!ttyS1", "!ttyS2", "!ttyS3", "!ttyS4", "!ttyS5"};
    }

    void portMap()
    {
        QFETCH(QStringList, nodes);
        QFETCH(QStringList, expected);
        QTemporaryDir dev;
        for (const QString& node : nodes) {
            // A "name->..." entry becomes a symlink named by the text before the arrow. Its target
            // is never created, so the link dangles.
            if (node.contains(QStringLiteral("->")))
                QFile::link(dev.path() + QStringLiteral("/nowhere-target"),
                            dev.path() + '/' + node.section("->", 0, 0));
            else
                QVERIFY(WriteBytes(dev.path() + '/' + node, {}));
        }
        // Both folders point at the temporary directory, though only the device folder matters for
        // the map.
        LinuxSerialPorts ports({dev.path().toStdString(), dev.path().toStdString()});
        QStringList seen;
        const auto map = ports.PortMap();
        // The map always has six entries, named COM1 to COM6 in order.
        QCOMPARE(map.size(), std::size_t(6));
        for (std::size_t i = 0; i < map.size(); ++i) {
            QCOMPARE(QString::fromStdString(map[i].name), QStringLiteral("COM%1").arg(i + 1));
            const QString device = QString::fromStdString(map[i].device);
            QVERIFY(device.startsWith(dev.path() + '/'));
            seen << (map[i].exists ? QString() : QStringLiteral("!")) + device.mid(dev.path().size() + 1);
        }
        QCOMPARE(seen, expected);
    }

    void defaultLockFolder()
    {
        QTemporaryDir root;
        const std::string varLock = QDir(root.path()).filePath(QStringLiteral("var/lock")).toStdString();
        const std::string runLock = QDir(root.path()).filePath(QStringLiteral("run/lock")).toStdString();
        // While var/lock does not exist, run/lock is chosen, even though it does not exist either.
        // Once var/lock is created, it wins.
        QCOMPARE(platform::DefaultLockFolder(varLock, runLock), runLock);
        QDir(root.path()).mkpath(QStringLiteral("var/lock"));
        QCOMPARE(platform::DefaultLockFolder(varLock, runLock), varLock);
        // The lock path is the lock folder, then "/LCK..", then the device's file name.
        QCOMPARE(platform::UucpLockPath("/run/lock", "/dev/ttyACM0"), std::string("/run/lock/LCK..ttyACM0"));
    }

    void lockPid_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("pid");
        // Stored as the raw four bytes of a 32-bit integer in host byte order.
        const qint32 binary = 4321;
        // Expected results: ten-character text, plain text, leading zeros and the four-byte binary
        // form each give the pid. Empty, non-numeric, zero, negative or trailing junk give 0. "
        // 77" is four bytes long like the binary form, yet it reads as the text 77.
        QTest::addRow("ten characters") << LockText(1234) << 1234;
        QTest::addRow("plain") << QByteArray("1234\n") << 1234;
        QTest::addRow("no line break") << QByteArray("  77") << 77;
        QTest::addRow("leading zeros") << QByteArray("0000000042\n") << 42;
        QTest::addRow("binary") << QByteArray(reinterpret_cast<const char*>(&binary), 4) << 4321;
        QTest::addRow("empty") << QByteArray() << 0;
        QTest::addRow("text") << QByteArray("modem\n") << 0;
        QTest::addRow("zero") << LockText(0) << 0;
        QTest::addRow("negative") << QByteArray("-12\n") << 0;
        QTest::addRow("trailing junk") << QByteArray("12 ab\n") << 0;
    }

    void lockPid()
    {
        QFETCH(QByteArray, contents);
        QFETCH(int, pid);
        QCOMPARE(platform::LockPidOf(contents.toStdString()), pid);
    }

    // Block holds the port: our lock in the ten-character form, exclusive mode
    // on the device; Unblock gives both back.
    void blockHoldsThePortExclusively()
    {
        PortFixture f;
        QVERIFY(f.Ok());
        LinuxSerialPorts ports(f.Sources());
        TModemControl modem(ports);
        // A lower-case name is accepted and means the same port as COM2.
        modem.SetCOMPort(QStringLiteral("com2"));
        QVERIFY2(modem.Block(), qPrintable(modem.LastError()));
        QVERIFY(modem.Blocked());
        QCOMPARE(ReadBytes(f.Lock()), LockText(::getpid()));
        // The lock file must be readable by other accounts.
        QCOMPARE(QFileInfo(f.Lock()).permissions() & QFile::ReadOther, QFile::ReadOther);
        QCOMPARE(ExclusiveState(f.Device()), 1);
        QVERIFY(ports.IsHeld("COM2"));
        QVERIFY(!ports.IsHeld("COM3"));
        // Nothing but the lock is left in the lock folder.
        QCOMPARE(QDir(f.LockFolder()).entryList(QDir::Files), QStringList{"LCK..ttyS1"});

        QVERIFY(modem.Unblock());
        QVERIFY(!QFile::exists(f.Lock()));
        // After Unblock, a new descriptor sees exclusive mode cleared.
        QCOMPARE(ExclusiveState(f.Device()), 0);
        QVERIFY(!ports.IsHeld("COM2"));
    }

    // Another process cannot take the port while we hold it, and can once we
    // let it go; its end removes its own lock.
    void secondBlockFromAnotherProcess()
    {
        PortFixture f;
        QVERIFY(f.Ok());
        LinuxSerialPorts ports(f.Sources());
        TModemControl modem(ports);
        QVERIFY(modem.Block());

        // The helper must be refused, exit with 1, print why, and leave our lock's contents
        // unchanged.
        auto refused = f.BlockElsewhere();
        QVERIFY(refused->waitForFinished(10000));
        QCOMPARE(refused->exitCode(), 1);
        QVERIFY(refused->readAllStandardOutput().startsWith("refused: "));
        QCOMPARE(ReadBytes(f.Lock()), LockText(::getpid()));

        QVERIFY(modem.Unblock());
        auto other = f.BlockElsewhere();
        // BlockElsewhere already waited for output, so the helper's "held" line can be read at
        // once.
        QCOMPARE(other->readAllStandardOutput().trimmed(), QByteArray("held"));
        QCOMPARE(ReadBytes(f.Lock()), LockText(other->processId()));
        QVERIFY(ports.IsHeld("COM2"));
        // While the helper holds the port, our own Block must fail and leave the modem unblocked.
        QVERIFY(!modem.Block());
        QVERIFY(!modem.Blocked());

        // The helper's backend ends with the process and removes its lock, after which our Block
        // succeeds again.
        QVERIFY(EndHelper(*other));
        QCOMPARE(other->exitCode(), 0);
        QVERIFY(!QFile::exists(f.Lock()));
        QVERIFY(modem.Block());
    }

    // A second holder inside this same program is refused too.
    void secondHolderInThisProgram()
    {
        PortFixture f;
        QVERIFY(f.Ok());
        LinuxSerialPorts first(f.Sources());
        LinuxSerialPorts second(f.Sources());
        std::string error;
        // Two backend objects in one process: the second is refused even though the lock file
        // already names this process's pid.
        const int handle = first.OpenExclusive("COM2", error);
        QVERIFY2(handle >= 0, error.c_str());
        QCOMPARE(second.OpenExclusive("COM2", error), -1);
        QVERIFY(!error.empty());
        // Release with a handle this object never gave out must leave the lock in place.
        second.Release(handle); // not its handle: ignored
        QCOMPARE(ReadBytes(f.Lock()), LockText(::getpid()));
        first.Release(handle);
        QVERIFY(!QFile::exists(f.Lock()));
    }

    void existingLock_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("taken");
        // Expected: a lock naming an ended pid, in text or binary form, is taken over. A live pid,
        // or unreadable or empty contents written just now, are refused. Unreadable contents aged
        // 3600 seconds are taken over.
        QTest::addRow("ended process") << "ended" << 0 << true;
        QTest::addRow("ended process, binary form") << "ended-binary" << 0 << true;
        QTest::addRow("live process of another program") << "live" << 0 << false;
        QTest::addRow("unreadable, just created") << "garbage" << 0 << false;
        QTest::addRow("empty, just created") << "empty" << 0 << false;
        QTest::addRow("unreadable, left long ago") << "garbage" << 3600 << true;
    }

    // A lock already there: taken over when its owner has ended (or it has lain
    // unreadable for long), refused and left alone when it is live.
    void existingLock()
    {
        QFETCH(QString, owner);
        QFETCH(int, ageSeconds);
        QFETCH(bool, taken);
        PortFixture f;
        QVERIFY(f.Ok());
        // Declared outside the branches so the --idle helper lives until the end of the test.
        QProcess live;
        QByteArray contents;
        if (owner == QLatin1String("ended")) {
            contents = LockText(EndedPid());
        } else if (owner == QLatin1String("ended-binary")) {
            const qint32 pid = EndedPid();
            contents = QByteArray(reinterpret_cast<const char*>(&pid), 4);
        } else if (owner == QLatin1String("live")) {
            live.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--idle")});
            QVERIFY(live.waitForStarted());
            contents = LockText(live.processId());
        } else if (owner == QLatin1String("garbage")) {
            // The "empty" owner matches no branch, so an empty lock file is written.
            contents = "modem\n";
        }
        QVERIFY(WriteBytes(f.Lock(), contents));
        if (ageSeconds > 0) {
            // Backdates both access and modification times by ageSeconds, so the lock looks old.
            const std::time_t then = std::time(nullptr) - ageSeconds;
            const utimbuf times{then, then};
            QCOMPARE(::utime(QFile::encodeName(f.Lock()).constData(), &times), 0);
        }

        LinuxSerialPorts ports(f.Sources());
        TModemControl modem(ports);
        QCOMPARE(modem.Block(), taken);
        QCOMPARE(modem.Blocked(), taken);
        // On refusal the lock must be left byte for byte as written; on takeover it must carry our
        // pid.
        QCOMPARE(ReadBytes(f.Lock()), taken ? LockText(::getpid()) : contents);
        QCOMPARE(ExclusiveState(f.Device()), taken ? 1 : 0);
        // Either way, no LTMP.* temporary files may remain in the lock folder.
        QVERIFY(QDir(f.LockFolder()).entryList({QStringLiteral("LTMP.*")}, QDir::Files).isEmpty());
        if (owner == QLatin1String("live")) {
            QVERIFY(ports.IsHeld("COM2"));
            QVERIFY(EndHelper(live));
            // Its owner gone, the same lock is stale now.
            QVERIFY(!ports.IsHeld("COM2"));
            QVERIFY(modem.Block());
            QCOMPARE(ReadBytes(f.Lock()), LockText(::getpid()));
        }
    }

    void refusedPortLeavesNoLock_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("device");
        // The row names give each cause: COM1's device ttyS0 is absent, and COM3's ttyS2 is the
        // plain file written below.
        QTest::addRow("no such device") << "COM1"
                                        << "ttyS0";
        QTest::addRow("not a terminal") << "COM3"
                                        << "ttyS2";
    }

    // A port that cannot be held is refused, naming its device, and the lock
    // taken on the way is gone again.
    void refusedPortLeavesNoLock()
    {
        QFETCH(QString, port);
        QFETCH(QString, device);
        PortFixture f;
        QVERIFY(f.Ok());
        // A regular file in place of ttyS2, so COM3 exists but is not a terminal.
        QVERIFY(WriteBytes(f.DevFolder() + QStringLiteral("/ttyS2"), "not a terminal"));
        LinuxSerialPorts ports(f.Sources());
        TModemControl modem(ports);
        modem.SetCOMPort(port);
        QVERIFY(!modem.Block());
        QVERIFY(!modem.Blocked());
        QVERIFY2(modem.LastError().contains(device), qPrintable(modem.LastError()));
        // An empty lock folder shows that any lock taken while opening was removed again.
        QVERIFY(QDir(f.LockFolder()).entryList(QDir::Files).isEmpty());
    }

    // The program's end gives the port back: the backend going removes our lock.
    void endRemovesTheLock()
    {
        PortFixture f;
        QVERIFY(f.Ok());
        {
            LinuxSerialPorts ports(f.Sources());
            std::string error;
            // The handle is not released here; the backend's destructor at the end of the scope
            // must do it.
            QVERIFY(ports.OpenExclusive("COM2", error) >= 0);
            QVERIFY(QFile::exists(f.Lock()));
        }
        QVERIFY(!QFile::exists(f.Lock()));
        // The backend's end must also have cleared exclusive mode on the device.
        QCOMPARE(ExclusiveState(f.Device()), 0);
    }

    // A lock that is no longer ours when we let go is left where it is.
    void foreignLockIsNotRemovedOnRelease()
    {
        PortFixture f;
        QVERIFY(f.Ok());
        LinuxSerialPorts ports(f.Sources());
        std::string error;
        const int handle = ports.OpenExclusive("COM2", error);
        QVERIFY(handle >= 0);
        // Overwrites our lock with another pid's text while we still hold the handle.
        const QByteArray foreign = LockText(1);
        QVERIFY(WriteBytes(f.Lock(), foreign));
        ports.Release(handle);
        QCOMPARE(ReadBytes(f.Lock()), foreign);
    }

    void foldersForTests_data()
    {
        QTest::addColumn<QString>("devices");
        QTest::addColumn<QString>("locks");
        QTest::addColumn<bool>("inOwnNamespace");
        QTest::addColumn<QString>("deviceFolder");
        QTest::addColumn<QString>("lockFolder"); // empty: the machine's own
        // Expected: requested folders are honoured only inside a namespace of the test's own and
        // only when absolute. Otherwise the device folder stays /dev and the lock folder empty. A
        // lock folder alone is honoured while devices stay in /dev.
        const QString dev = QStringLiteral("/tmp/pulsim-test-dev"), lock = QStringLiteral("/tmp/pulsim-test-lock");
        QTest::addRow("no request") << QString() << QString() << true << "/dev"
                                    << "";
        QTest::addRow("relative folders") << "dev"
                                          << "lock" << true << "/dev"
                                          << "";
        QTest::addRow("machine's own namespace") << dev << lock << false << "/dev"
                                                 << "";
        QTest::addRow("namespace of the test's own") << dev << lock << true << dev << lock;
        QTest::addRow("the lock folder alone") << QString() << lock << true << "/dev" << lock;
    }

    // Other folders are honoured only where root has put the program: in a
    // network namespace made for it, never at an account's wish.
    void foldersForTests()
    {
        QFETCH(QString, devices);
        QFETCH(QString, locks);
        QFETCH(bool, inOwnNamespace);
        QFETCH(QString, deviceFolder);
        QFETCH(QString, lockFolder);
        // The byte arrays outlive the pointers taken from them below.
        const QByteArray deviceValue = devices.toUtf8(), lockValue = locks.toUtf8();
        // A null QString stands for an unset variable and is passed as nullptr.
        const char* deviceVariable = devices.isNull() ? nullptr : deviceValue.constData();
        const char* lockVariable = locks.isNull() ? nullptr : lockValue.constData();
        SerialSources chosen;
        if (inOwnNamespace) {
            if (const QString reason = e2e::NetworkNamespace::Missing(); !reason.isEmpty())
                QSKIP(qPrintable(reason));
            e2e::NetworkNamespace ns;
            QVERIFY(ns.Ok());
            // chosen is captured by reference and assigned inside the namespace.
            QVERIFY(ns.RunInside([&] { chosen = platform::SerialFolders(deviceVariable, lockVariable); }));
        } else {
            // If the test already runs in a named namespace, the outside case cannot be checked,
            // so it is skipped.
            if (platform::InNamedNetworkNamespace())
                QSKIP("the test itself runs in a named network namespace");
            chosen = platform::SerialFolders(deviceVariable, lockVariable);
        }
        QCOMPARE(QString::fromStdString(chosen.deviceFolder), deviceFolder);
        QCOMPARE(QString::fromStdString(chosen.lockFolder), lockFolder);
    }
};

int main(int argc, char** argv)
{
    // Helper modes are chosen before QCoreApplication and QTest start, so a helper prints only its
    // own line.
    if (argc >= 5 && std::strcmp(argv[1], "--block") == 0)
        return BlockAndHold(argv[2], argv[3], argv[4]);
    if (argc >= 2 && std::strcmp(argv[1], "--idle") == 0)
        return Idle();
    QCoreApplication app(argc, argv);
    TestLinuxSerial test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_linuxserial.moc"
