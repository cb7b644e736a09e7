/*
 * Builds a throwaway network namespace with the ip command and runs commands, processes and
 * in-process work inside it. It also manages a point-to-point line that a child process holds up.
 * The constructor creates the namespace and brings up loopback; every later method reaches it by
 * name through `ip -n` or `ip netns exec`. LineUp and LineDown keep at most one holder process.
 * The destructor takes the line down, kills the started processes that are still running and
 * deletes the namespace.
 */
#include "tests/support/NetworkNamespace.h"

#include <QStandardPaths>

#include <thread>

#include <unistd.h>

namespace e2e {

// `command` must not be empty. A run longer than ten seconds is killed and counts as failure.
// Success needs a normal exit with code 0. The output is stdout followed by stderr.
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

NetworkNamespace::NetworkNamespace()
{
    // The counter keeps names unique within a process, and the pid keeps them unique across
    // processes.
    static int count = 0;
    m_name = QStringLiteral("pulsim-e2e-%1-%2").arg(::getpid()).arg(++count);
    // The second command runs only if the namespace was created.
    m_ok = RunCommand({"ip", "netns", "add", m_name}) && RunCommand({"ip", "-n", m_name, "link", "set", "lo", "up"});
}

NetworkNamespace::~NetworkNamespace()
{
    LineDown();
    for (const auto& process : m_started) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
    RunCommand({"ip", "netns", "del", m_name});
}

QString NetworkNamespace::Missing()
{
    // Returns the first unmet requirement, or an empty string when all are present.
    if (::geteuid() != 0)
        return QStringLiteral("needs root to create a network namespace and a ppp0 interface");
    if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty())
        return QStringLiteral("needs the ip command (iproute2)");
    if (::access("/dev/net/tun", R_OK | W_OK) != 0)
        return QStringLiteral("needs /dev/net/tun to make a point-to-point interface");
    return {};
}

QStringList NetworkNamespace::Exec() const
{
    return {"ip", "netns", "exec", m_name};
}

bool NetworkNamespace::Run(const QStringList& command, QByteArray* output) const
{
    return RunCommand(Exec() + command, output);
}

QProcess* NetworkNamespace::Start(const QStringList& command)
{
    // The namespace owns the process; the pointer stays valid until the namespace is destroyed.
    // Start does not wait for the process to be running.
    auto process = std::make_unique<QProcess>();
    const QStringList full = Exec() + command;
    process->start(full.first(), full.mid(1));
    m_started.push_back(std::move(process));
    return m_started.back().get();
}

bool NetworkNamespace::MakeEveryAddressLocal() const
{
    return RunCommand({"ip", "-n", m_name, "route", "add", "local", "0.0.0.0/0", "dev", "lo"});
}

bool NetworkNamespace::Sysctl(const QString& name, const QString& value) const
{
    QString path = name;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    // The path and the value reach sh as $0 and $1, so neither becomes part of the script text.
    // For example, "a.b.c" becomes /proc/sys/a/b/c.
    return Run({"sh", "-c", "printf '%s\\n' \"$1\" > \"/proc/sys/$0\"", path, value});
}

bool NetworkNamespace::AddSilentLink(const QString& device, const QString& cidr) const
{
    // The device is created with no process attached. The chain stops at the first failure, and
    // earlier steps are not undone.
    return RunCommand({"ip", "-n", m_name, "tuntap", "add", "dev", device, "mode", "tun"}) &&
           RunCommand({"ip", "-n", m_name, "addr", "add", cidr, "dev", device}) &&
           RunCommand({"ip", "-n", m_name, "link", "set", device, "up"});
}

bool NetworkNamespace::RunInside(const std::function<void()>& work) const
{
    bool entered = false;
    // `entered` is written on the worker thread and read only after join(), which orders the two.
    // If entering fails, `work` is not run.
    std::thread worker([&] {
        entered = EnterNetworkNamespace(m_name);
        if (entered)
            work();
    });
    worker.join();
    return entered;
}

bool NetworkNamespace::LineUp(const QString& interface, const QStringList& holderOptions)
{
    // Any previous line is ended first, so only one holder exists at a time.
    LineDown();
    m_line = std::make_unique<QProcess>();
    const QStringList command = Exec() << QStringLiteral(PULSIM_HOLD_TUN) << interface << holderOptions;
    m_line->start(command.first(), command.mid(1));
    // The holder says "ready" once the device exists.
    QByteArray said;
    // Output is gathered across reads because "ready" may arrive split. Each wait is limited to
    // ten seconds, and a holder that ends or stays silent gives false.
    while (!said.contains("ready")) {
        if (!m_line->waitForReadyRead(10000))
            return false;
        said += m_line->readAllStandardOutput();
    }
    // The device gets a local address and a /32 peer, and is then brought up.
    return RunCommand({"ip", "-n", m_name, "addr", "add", "10.64.64.1", "peer", "10.64.64.2/32", "dev", interface}) &&
           RunCommand({"ip", "-n", m_name, "link", "set", interface, "up"});
}

bool NetworkNamespace::HasInterface(const QString& interface) const
{
    return RunCommand({"ip", "-n", m_name, "link", "show", "dev", interface});
}

void NetworkNamespace::LineDown()
{
    if (!m_line)
        return;
    // Closing the holder's standard input is what makes it drop the device and exit. It is killed
    // only if it has not ended within five seconds.
    m_line->closeWriteChannel();
    if (!m_line->waitForFinished(5000)) {
        m_line->kill();
        m_line->waitForFinished(3000);
    }
    m_line.reset();
}

qint64 NetworkNamespace::LineProcessId() const
{
    // Returns 0 when no line is up.
    return m_line ? m_line->processId() : 0;
}

} // namespace e2e
