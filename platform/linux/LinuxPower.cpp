#include "platform/linux/LinuxPower.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QString>
#include <QVariant>

#include <atomic>

namespace platform {

namespace {

const QString ManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString ManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");

// logind answers at once; a bus that does not is as good as absent.
constexpr int QuestionTimeoutMs = 5000;
constexpr int RequestTimeoutMs = 25000;
// Long enough for a user to type a password into the system's prompt.
constexpr int InteractiveRequestTimeoutMs = 120000;

std::string Describe(const QDBusMessage& reply)
{
    return reply.errorName().toStdString() + ": " + reply.errorMessage().toStdString();
}

// A connection of this call's own, so a bus that was down a moment ago is
// tried afresh and nothing stays connected between requests.
class BusConnection {
public:
    explicit BusConnection(const std::string& address)
        : m_name(QStringLiteral("pulsim-power-%1").arg(s_count.fetch_add(1)))
        , m_connection(address.empty() ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, m_name)
                                       : QDBusConnection::connectToBus(QString::fromStdString(address), m_name))
    {
    }
    ~BusConnection() { QDBusConnection::disconnectFromBus(m_name); }
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    QDBusConnection& Get() { return m_connection; }

private:
    static inline std::atomic<int> s_count{0};
    QString m_name;
    QDBusConnection m_connection;
};

} // namespace

LinuxPower::LinuxPower(PowerSources sources)
    : m_sources(std::move(sources))
{
}

PowerOffResult LinuxPower::PowerOff()
{
    BusConnection bus(m_sources.busAddress);
    if (!bus.Get().isConnected())
        return {PowerOffOutcome::NoSessionManager, bus.Get().lastError().message().toStdString()};

    const QString service = QString::fromStdString(m_sources.service);
    const QDBusMessage question =
        QDBusMessage::createMethodCall(service, ManagerPath, ManagerInterface, QStringLiteral("CanPowerOff"));
    const QDBusMessage answer = bus.Get().call(question, QDBus::Block, QuestionTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage)
        return {PowerOffOutcome::NoSessionManager, Describe(answer)};
    const QString can = answer.arguments().value(0).toString();
    if (can == QLatin1String("na"))
        return {PowerOffOutcome::NotAvailable, "CanPowerOff: na"};
    const bool challenge = can == QLatin1String("challenge");
    if (can != QLatin1String("yes") && !challenge)
        return {PowerOffOutcome::NotPermitted, "CanPowerOff: " + can.toStdString()};

    QDBusMessage request =
        QDBusMessage::createMethodCall(service, ManagerPath, ManagerInterface, QStringLiteral("PowerOff"));
    request << true; // interactive: let the system ask for a password when it wants one
    request.setInteractiveAuthorizationAllowed(true);
    const QDBusMessage reply =
        bus.Get().call(request, QDBus::Block, challenge ? InteractiveRequestTimeoutMs : RequestTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {PowerOffOutcome::Refused, Describe(reply)};
    return {PowerOffOutcome::Started, {}};
}

} // namespace platform
