/*
 * Holds a serial port exclusively through the ports interface, keeping a handle and a blocked flag
 * that Block, Unblock and the destructor keep in step. Block lets OnNeedPort rename the port,
 * checks the name, opens the port and records either the handle or an error text. Unblock releases
 * the port. Handler exceptions are caught, so both methods report through their bool result.
 */
#include "components/ModemControl.h"

#include <QStringList>

TModemControl::TModemControl(platform::ISerialPorts& ports, QObject* parent)
    : QObject(parent)
    , m_ports(ports)
{
}

TModemControl::~TModemControl()
{
    if (m_blocked)
        m_ports.Release(m_portHandle);
}

bool TModemControl::IsPortName(const QString& name)
{
    // Exactly one of the six names: a mere piece of the list (",COM", "M1,C")
    // names no port.
    static const QStringList names = {QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                                      QStringLiteral("COM4"), QStringLiteral("COM5"), QStringLiteral("COM6")};
    return names.contains(name.toUpper());
}

void TModemControl::SetCOMPort(const QString& value)
{
    // For example, "com3" stores "COM3", and "COM7" stores "COM2".
    m_comPort = IsPortName(value) ? value.toUpper() : QStringLiteral("COM2");
}

void TModemControl::RaisePortError()
{
    try {
        if (OnPortError)
            OnPortError(this);
    } catch (...) {
        // Block reports failure through its result alone.
    }
}

bool TModemControl::Block()
{
    // The port is already held, so no event is raised and LastError keeps its value.
    if (m_blocked)
        return true;
    try {
        if (OnNeedPort)
            OnNeedPort(m_comPort);
        // The name is checked after OnNeedPort because the handler may have replaced it with one
        // outside the six.
        if (!IsPortName(m_comPort)) {
            m_lastError = QStringLiteral("A porta ") + m_comPort + QStringLiteral(" não é uma das portas COM1 a COM6.");
            RaisePortError();
            return false;
        }
        std::string error;
        const int handle = m_ports.OpenExclusive(m_comPort.toUpper().toStdString(), error);
        // A negative handle means the open failed, and error holds the reason.
        if (handle < 0) {
            m_blocked = false;
            m_lastError = QString::fromStdString(error);
            RaisePortError();
            return false;
        }
        // The handle and flag are set before OnClosePort, so the handler already sees the port as
        // held.
        m_portHandle = handle;
        m_blocked = true;
        m_lastError.clear();
        if (OnClosePort)
            OnClosePort(this);
        return true;
    } catch (...) {
        // The port stays as it was taken: Blocked still tells whether it is held.
        RaisePortError();
        return false;
    }
}

bool TModemControl::Unblock()
{
    // Nothing is held, so this succeeds without touching the ports or raising OnOpenPort.
    if (!m_blocked)
        return true;
    try {
        // If Release throws, the handle and flag stay set, so Blocked still reports the port as
        // held.
        m_ports.Release(m_portHandle);
        m_portHandle = -1;
        m_blocked = false;
        if (OnOpenPort)
            OnOpenPort(this);
        return true;
    } catch (...) {
        return false;
    }
}
