#pragma once

// A network namespace of the test's own where a point-to-point interface comes
// up and goes down, held by a process the test starts, the way pppd holds its
// ppp interface; or where network peers and probes run, with links that
// never answer. Nothing of the machine's own network is touched.

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace testsupport {

// Runs a command to its end; true when it exited with 0.
inline bool RunCommand(const QStringList& command, QByteArray* output = nullptr)
{
    QProcess p;
    p.start(command.first(), command.mid(1));
    if (!p.waitForFinished(10000))
        return false;
    if (output)
        *output = p.readAllStandardOutput() + p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Why this machine cannot host a link of the test's own (empty when it can).
inline QString CannotHostLink()
{
    if (::geteuid() != 0)
        return QStringLiteral("needs root to create a network namespace and a ppp0 interface");
    if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty())
        return QStringLiteral("needs the ip command (iproute2)");
    if (::access("/dev/net/tun", R_OK | W_OK) != 0)
        return QStringLiteral("needs /dev/net/tun to make a point-to-point interface");
    return {};
}

// Moves the calling thread into the named network namespace (made with
// `ip netns add`): the sockets it opens from then on belong there.
inline bool EnterNetworkNamespace(const QString& name)
{
    const int fd = ::open(qPrintable(QStringLiteral("/run/netns/") + name), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool entered = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    return entered;
}

namespace holder {
inline volatile std::sig_atomic_t tunFd = -1;
inline void DropInterface(int)
{
    if (tunFd >= 0) {
        ::close(tunFd);
        tunFd = -1;
    }
}
} // namespace holder

// The holder: a test binary started as
//   "--hold-tun NAME [--pid-file PATH] [--as-pppd] [--on-term exit|linger|ignore]"
// inside the namespace creates the point-to-point device NAME and keeps it
// attached (so it has a carrier) until its standard input closes; the device
// vanishes with the process, which is how the line goes down. With a pid file
// it writes its pid there as pppd does (the interface's name on a second line
// for a "ppp-NAME.pid" file); --as-pppd gives it pppd's process name. On
// SIGTERM it ends (exit), drops the device but stays running (linger, like a
// pppd still running its scripts) or carries on (ignore).
// Answers the process's exit code.
inline int HoldTun(int argc, char** argv)
{
    const char* name = argc >= 3 ? argv[2] : "ppp0";
    const char* pidFile = nullptr;
    bool asPppd = false;
    const char* onTerm = "exit";
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pid-file") == 0 && i + 1 < argc)
            pidFile = argv[++i];
        else if (std::strcmp(argv[i], "--as-pppd") == 0)
            asPppd = true;
        else if (std::strcmp(argv[i], "--on-term") == 0 && i + 1 < argc)
            onTerm = argv[++i];
    }
    if (std::strcmp(onTerm, "ignore") == 0)
        std::signal(SIGTERM, SIG_IGN);
    if (asPppd)
        ::prctl(PR_SET_NAME, "pppd", 0, 0, 0);

    const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        std::perror("open /dev/net/tun");
        return 1;
    }
    ifreq request{};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    if (::ioctl(fd, TUNSETIFF, &request) < 0) {
        std::perror("TUNSETIFF");
        return 1;
    }
    holder::tunFd = fd;
    if (std::strcmp(onTerm, "linger") == 0) {
        struct sigaction action{};
        action.sa_handler = holder::DropInterface;
        ::sigaction(SIGTERM, &action, nullptr);
    }
    if (pidFile) {
        FILE* f = std::fopen(pidFile, "w");
        if (!f) {
            std::perror("pid file");
            return 1;
        }
        const char* base = std::strrchr(pidFile, '/');
        base = base ? base + 1 : pidFile;
        std::fprintf(f, "%d\n", int(::getpid()));
        if (std::strncmp(base, "ppp-", 4) == 0)
            std::fprintf(f, "%s\n", name);
        std::fclose(f);
    }
    std::puts("ready");
    std::fflush(stdout);
    char byte;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
        if (n > 0 || (n < 0 && errno == EINTR))
            continue;
        break;
    }
    holder::DropInterface(0);
    return 0;
}

// A network namespace of the test's own, with loopback up and nothing else:
// a program inside sees no LAN and no proxy, only the link the test makes.
class NetworkNamespace {
public:
    NetworkNamespace()
        : m_name(QStringLiteral("pulsim-test-%1-%2").arg(::getpid()).arg(++s_count))
    {
        m_ok = RunCommand({"ip", "netns", "add", m_name}) && RunCommand({"ip", "-n", m_name, "link", "set", "lo", "up"});
    }
    ~NetworkNamespace()
    {
        LineDown();
        RunCommand({"ip", "netns", "del", m_name});
    }
    NetworkNamespace(const NetworkNamespace&) = delete;
    NetworkNamespace& operator=(const NetworkNamespace&) = delete;

    bool Ok() const { return m_ok; }
    const QString& Name() const { return m_name; }
    QStringList Exec() const { return {"ip", "netns", "exec", m_name}; }

    // Brings a point-to-point ppp0 up with an IPv4 address, as pppd does; the
    // holder is this test binary run with "--hold-tun ppp0" and `holderOptions`
    // (its main() hands that mode to HoldTun).
    bool LineUp(const QStringList& holderOptions = {})
    {
        m_holder = std::make_unique<QProcess>();
        m_holder->start(QStringLiteral("ip"), QStringList{"netns", "exec", m_name,
                                                         QCoreApplication::applicationFilePath(), "--hold-tun", "ppp0"}
                                                  + holderOptions);
        if (!m_holder->waitForReadyRead(5000) || !m_holder->readAllStandardOutput().contains("ready"))
            return false;
        return RunCommand({"ip", "-n", m_name, "addr", "add", "10.64.64.1", "peer", "10.64.64.2/32", "dev", "ppp0"})
               && RunCommand({"ip", "-n", m_name, "link", "set", "ppp0", "up"});
    }

    // Runs a command inside the namespace (`ip` itself can take "-n NAME").
    bool Run(const QStringList& command, QByteArray* output = nullptr) const
    {
        return RunCommand(Exec() + command, output);
    }

    // Sets a sysctl of the namespace ("net.ipv4.ping_group_range", "0 2147483647"),
    // written straight into /proc/sys as the namespace sees it.
    bool Sysctl(const QString& name, const QString& value) const
    {
        QString path = name;
        path.replace(QLatin1Char('.'), QLatin1Char('/'));
        return Run({"sh", "-c", "printf '%s\\n' \"$1\" > \"/proc/sys/$0\"", path, value});
    }

    // Adds a link where everything sent vanishes (a tun device nobody reads)
    // with the address `cidr` ("10.99.0.1/24"): the other addresses of that
    // network never answer.
    bool AddSilentLink(const QString& device, const QString& cidr) const
    {
        return RunCommand({"ip", "-n", m_name, "tuntap", "add", "dev", device, "mode", "tun"}) &&
               RunCommand({"ip", "-n", m_name, "addr", "add", cidr, "dev", device}) &&
               RunCommand({"ip", "-n", m_name, "link", "set", device, "up"});
    }

    // Runs `work` on a thread of its own inside the namespace and waits for
    // it; false when the thread could not enter.
    bool RunInside(const std::function<void()>& work) const
    {
        bool entered = false;
        std::thread worker([&] {
            entered = EnterNetworkNamespace(m_name);
            if (entered)
                work();
        });
        worker.join();
        return entered;
    }

    // Whether the namespace has the interface now.
    bool HasInterface(const QString& name) const
    {
        return RunCommand({"ip", "-n", m_name, "link", "show", "dev", name});
    }

    // The holder process (null before LineUp and after LineDown).
    QProcess* Holder() const { return m_holder.get(); }

    // Ends the holder by closing its input (a holder that ignores SIGTERM ends too).
    void LineDown()
    {
        if (!m_holder)
            return;
        m_holder->closeWriteChannel();
        m_holder->waitForFinished(5000);
        m_holder.reset();
    }

private:
    static inline int s_count = 0;
    QString m_name;
    bool m_ok = false;
    std::unique_ptr<QProcess> m_holder;
};

} // namespace testsupport
