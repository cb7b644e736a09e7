#pragma once

// systemd-logind as a test plays it on a bus of its own (PrivateBus): it
// answers CanPowerOff with a chosen text and accepts or refuses PowerOff,
// which only counts. Nothing is ever switched off.

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

namespace testsupport {

class FakeLogin1 final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    // `refusal`: the error PowerOff answers with, empty to accept.
    FakeLogin1(QString canPowerOff, QString refusal);

    std::atomic<int> questions{0};
    std::atomic<int> requests{0};
    std::atomic<bool> interactive{false};
    std::atomic<bool> mayAskForPassword{false};

public Q_SLOTS:
    QString CanPowerOff();
    void PowerOff(bool interactiveArgument);

private:
    const QString m_canPowerOff;
    const QString m_refusal;
};

// The fake on the bus at `address`, under logind's name unless told to stay
// nameless. It answers on a thread of its own, so a caller may wait for its
// answers on the test's main thread.
class Login1OnBus {
public:
    Login1OnBus(const QString& address, const QString& canPowerOff, const QString& refusal, bool takeName = true);
    ~Login1OnBus();
    Login1OnBus(const Login1OnBus&) = delete;
    Login1OnBus& operator=(const Login1OnBus&) = delete;

    std::unique_ptr<FakeLogin1> fake;
    bool registered = false;

private:
    QThread m_thread;
    QDBusConnection m_connection;
};

} // namespace testsupport
