#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace e2e {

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

// Runs a command to its end (10 s at most); true when it exited with 0.
// `output` receives its standard output and error.
bool RunCommand(const QStringList& command, QByteArray* output = nullptr);

// A network namespace of the test's own, with loopback up and nothing else:
// a program inside sees no LAN, no proxy and no route out of the machine,
// only what the test puts there (a ppp0 line, local peers). Its name is
// unique to the test process, so parallel tests never share one.
class NetworkNamespace {
public:
    NetworkNamespace();
    ~NetworkNamespace();
    NetworkNamespace(const NetworkNamespace&) = delete;
    NetworkNamespace& operator=(const NetworkNamespace&) = delete;

    // Why this machine cannot host one (not root, no `ip`, no /dev/net/tun),
    // or empty when it can; tests QSKIP with this reason.
    static QString Missing();

    bool Ok() const { return m_ok; }
    const QString& Name() const { return m_name; }

    // The prefix that runs a command inside the namespace.
    QStringList Exec() const;
    // Runs a command inside to its end; true when it exited with 0.
    bool Run(const QStringList& command, QByteArray* output = nullptr) const;
    // Starts a command inside (a peer the program talks to); it is killed,
    // if still running, when the namespace goes.
    QProcess* Start(const QStringList& command);

    // Every IPv4 address answers from loopback, so peers listening on
    // 0.0.0.0 stand in for servers anywhere (time servers, the update
    // server) while nothing leaves the machine.
    bool MakeEveryAddressLocal() const;

    // Sets a sysctl of the namespace ("net.ipv4.ping_group_range", "0 2147483647"),
    // written straight into /proc/sys as the namespace sees it.
    bool Sysctl(const QString& name, const QString& value) const;

    // Adds a link where everything sent vanishes (a tun device nobody reads)
    // with the address `cidr` ("10.99.0.1/24"): the other addresses of that
    // network never answer.
    bool AddSilentLink(const QString& device, const QString& cidr) const;

    // Runs `work` on a thread of its own inside the namespace and waits for
    // it; false when the thread could not enter.
    bool RunInside(const std::function<void()>& work) const;

    // Brings a point-to-point line up with an IPv4 address, as pppd does
    // (default name ppp0), and waits until it is up. `holderOptions` go to
    // the holding process (a pid file, pppd's name, what it does on SIGTERM:
    // see HoldTun.cpp).
    bool LineUp(const QString& interface = QStringLiteral("ppp0"), const QStringList& holderOptions = {});
    // Whether the namespace has the interface now.
    bool HasInterface(const QString& interface) const;
    // Takes the line down (the holding process ends); no effect without one.
    void LineDown();
    // The process that holds the line (it ends on SIGTERM, taking the line
    // with it), or 0 without a line.
    qint64 LineProcessId() const;
    // The holding process itself (null without a line).
    QProcess* LineProcess() const { return m_line.get(); }

private:
    QString m_name;
    bool m_ok = false;
    std::unique_ptr<QProcess> m_line;
    std::vector<std::unique_ptr<QProcess>> m_started;
};

} // namespace e2e
