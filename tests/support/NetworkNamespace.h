#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Runs a command to its end (10 s at most); true when it exited with 0.
bool RunCommand(const QStringList& command, QByteArray* output = nullptr);

// Moves the calling thread into the named network namespace (made with
// `ip netns add`): the sockets it opens from then on belong there.
bool EnterNetworkNamespace(const QString& name);

// A network namespace of the test's own, with loopback up and nothing else,
// removed again with the object. Traffic inside it never leaves the machine:
// tests that would reach a public address, or need an address that never
// answers, run there.
class NetworkNamespace final {
public:
    NetworkNamespace();
    ~NetworkNamespace();
    NetworkNamespace(const NetworkNamespace&) = delete;
    NetworkNamespace& operator=(const NetworkNamespace&) = delete;

    // Why namespaces cannot be made here (not root, no `ip`), or empty.
    static QString Unavailable();

    bool Ok() const { return m_ok; }
    const QString& Name() const { return m_name; }
    // The prefix that runs a command inside it.
    QStringList Exec() const { return {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), m_name}; }
    // Runs a command inside it (`ip` commands can use "-n NAME" instead).
    bool Run(const QStringList& command, QByteArray* output = nullptr) const;
    // Sets a sysctl of the namespace, e.g. "net.ipv4.ping_group_range", "0 2147483647".
    bool Sysctl(const QString& name, const QString& value) const;
    // Adds a link where everything sent vanishes (a tun device nobody reads)
    // with the address `cidr`, e.g. "10.99.0.1/24": the other addresses of
    // that network never answer.
    bool AddSilentLink(const QString& device, const QString& cidr) const;
    // Why AddSilentLink cannot work here, or empty.
    static QString SilentLinkUnavailable();
    // Runs `work` on a thread of its own inside the namespace and waits for
    // it; false when the thread could not enter.
    bool RunInside(const std::function<void()>& work) const;

private:
    QString m_name;
    bool m_ok = false;
};
