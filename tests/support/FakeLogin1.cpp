/*
 * Implements the fake logind's two exported slots, and the holder that puts the fake on a private
 * bus connection served by its own thread. Member order matters: `fake` is destroyed last, after
 * the thread has stopped.
 */
#include "tests/support/FakeLogin1.h"

#include <QDBusMessage>

namespace testsupport {

namespace {

const QString ConnectionName = QStringLiteral("fake-login1");
const QString ManagerPath = QStringLiteral("/org/freedesktop/login1");

} // namespace

FakeLogin1::FakeLogin1(QString canPowerOff, QString refusal)
    : m_canPowerOff(std::move(canPowerOff))
    , m_refusal(std::move(refusal))
{
}

QString FakeLogin1::CanPowerOff()
{
    ++questions;
    return m_canPowerOff;
}

void FakeLogin1::PowerOff(bool interactiveArgument)
{
    ++requests;
    interactive = interactiveArgument;
    // `message()` is the incoming D-Bus call that QDBusContext exposes; it is only valid while
    // this slot is handling that call.
    mayAskForPassword = message().isInteractiveAuthorizationAllowed();
    // sendErrorReply makes QtDBus send this error in place of the empty reply.
    if (!m_refusal.isEmpty())
        sendErrorReply(m_refusal, QStringLiteral("recusado pelo teste"));
}

Login1OnBus::Login1OnBus(const QString& address, const QString& canPowerOff, const QString& refusal, bool takeName)
    : fake(std::make_unique<FakeLogin1>(canPowerOff, refusal))
    , m_connection(QDBusConnection::connectToBus(address, ConnectionName))
{
    // The fake moves to the thread before it is registered, so its calls are served on that
    // thread's event loop.
    fake->moveToThread(&m_thread);
    m_thread.start();
    // The `&&` chain stops at the first failure: no object is registered on a dead connection, and
    // no name is claimed when registration fails. `registered` is true only when every attempted
    // step succeeded.
    registered = m_connection.isConnected() &&
                 m_connection.registerObject(ManagerPath, fake.get(), QDBusConnection::ExportAllSlots) &&
                 (!takeName || m_connection.registerService(QStringLiteral("org.freedesktop.login1")));
}

// The object is unregistered and the bus connection dropped before the thread stops, so no call
// can reach the fake as it stops.
Login1OnBus::~Login1OnBus()
{
    m_connection.unregisterObject(ManagerPath);
    QDBusConnection::disconnectFromBus(ConnectionName);
    m_thread.quit();
    m_thread.wait();
}

} // namespace testsupport
