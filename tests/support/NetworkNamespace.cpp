#include "tests/support/NetworkNamespace.h"

#include <QProcess>
#include <QStandardPaths>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

bool RunCommand(const QStringList& command, QByteArray* output)
{
    QProcess p;
    p.start(command.first(), command.mid(1));
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (output)
        *output = p.readAllStandardOutput() + p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString NetworkNamespace::Unavailable()
{
    if (::geteuid() != 0)
        return QStringLiteral("needs root to create a network namespace");
    if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty())
        return QStringLiteral("needs the ip command (iproute2)");
    return {};
}

NetworkNamespace::NetworkNamespace()
{
    static std::atomic<int> count{0};
    m_name = QStringLiteral("pulsim-t%1-%2").arg(::getpid()).arg(++count);
    m_ok = Unavailable().isEmpty() && RunCommand({"ip", "netns", "add", m_name}) &&
           RunCommand({"ip", "-n", m_name, "link", "set", "lo", "up"});
}

NetworkNamespace::~NetworkNamespace()
{
    RunCommand({"ip", "netns", "del", m_name});
}

bool NetworkNamespace::Run(const QStringList& command, QByteArray* output) const
{
    return RunCommand(Exec() + command, output);
}

bool NetworkNamespace::Sysctl(const QString& name, const QString& value) const
{
    // Written straight into /proc/sys as the namespace sees it, so nothing
    // beyond a shell is needed.
    QString path = name;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    return Run({QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("printf '%s\\n' \"$1\" > \"/proc/sys/$0\""),
                path, value});
}

bool NetworkNamespace::AddSilentLink(const QString& device, const QString& cidr) const
{
    return RunCommand({"ip", "-n", m_name, "tuntap", "add", "dev", device, "mode", "tun"}) &&
           RunCommand({"ip", "-n", m_name, "addr", "add", cidr, "dev", device}) &&
           RunCommand({"ip", "-n", m_name, "link", "set", device, "up"});
}

QString NetworkNamespace::SilentLinkUnavailable()
{
    if (::access("/dev/net/tun", R_OK | W_OK) != 0)
        return QStringLiteral("needs /dev/net/tun for a link where packets vanish");
    return {};
}

bool EnterNetworkNamespace(const QString& name)
{
    const int fd = ::open(qPrintable(QStringLiteral("/run/netns/") + name), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool entered = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    return entered;
}

bool NetworkNamespace::RunInside(const std::function<void()>& work) const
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
