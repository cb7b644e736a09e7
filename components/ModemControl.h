#pragma once

#include "components/Events.h"
#include "platform/SerialPorts.h"

#include <QObject>
#include <QString>

#include <functional>

// Raised at the start of Block: the handler may replace the port's name.
using TNeedPortEvent = std::function<void(QString& CommPort)>;

// Keeps the modem from dialling out by holding its serial port exclusively:
// while the port is held no dialler can open it. Releasing it gives the modem
// back. Block and Unblock may be called in any order and as often as wanted;
// they never throw (an error of an event handler is swallowed and reported
// through the result). A port still held when the component ends is given
// back then, silently, so nothing of ours outlives the program.
class TModemControl final : public QObject {
    Q_OBJECT

public:
    explicit TModemControl(platform::ISerialPorts& ports, QObject* parent = nullptr);
    ~TModemControl() override;

    // True while the port is held.
    bool Blocked() const { return m_blocked; }
    // The modem's port, "COM1" to "COM6"; "COM2" for a new component.
    QString COMPort() const { return m_comPort; }
    // Stores the upper-case form of one of the six names; anything else
    // (another name, an empty text) stores "COM2". A held port stays held.
    void SetCOMPort(const QString& value);
    // The handle of the held port (-1 while none is held).
    int PortHandle() const { return m_portHandle; }
    // Why the last Block failed to take the port (empty after a success).
    QString LastError() const { return m_lastError; }

    TNotifyEvent OnOpenPort;  // after Unblock gave the port back
    TNotifyEvent OnClosePort; // after Block took the port (closed to others)
    TNotifyEvent OnPortError; // whenever Block fails
    TNeedPortEvent OnNeedPort;

    // Takes the port; true when it is held on return.
    bool Block();
    // Gives the port back; true when it is free on return.
    bool Unblock();

    // Whether `name` (in any case) is one of "COM1" to "COM6".
    static bool IsPortName(const QString& name);

private:
    void RaisePortError();

    platform::ISerialPorts& m_ports;
    bool m_blocked = false;
    QString m_comPort = QStringLiteral("COM2");
    int m_portHandle = -1;
    QString m_lastError;
};
