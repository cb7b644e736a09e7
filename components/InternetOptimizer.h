#pragma once

#include "platform/Platform.h"

#include <QObject>
#include <QString>

// The kind of Internet link whose largest packet size the optimizer sets.
enum class TConnectionType { ctModem, ctCable, ctPPPoE, ctNone };

// Sets the largest packet size of the TCP/IP stack to suit the link — 576 for
// a dial-up modem, 1500 for cable (Ethernet), 1492 for PPPoE — or removes it
// for the system default, by writing the stack's registry values (as text):
//   - version below 5.0 (95/98/Me, NT 4.0): "MaxMTU" and "MaxMSS" in
//     HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\Class\NetTrans;
//   - 5.0 and later: "MTU" in every sub-key of the interfaces key,
//     HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces.
// Keys are never created: where the key is missing the newer layout does
// nothing, while a write in the older one fails with an error.
//
// The program carries one, set to a modem and not optimizing on change, and
// never calls Optimize, so the running program never writes these values.
class TInternetOptimizer final : public QObject {
    Q_OBJECT

public:
    TInternetOptimizer(platform::IRegistry& registry, platform::ISystemInfo& systemInfo, QObject* parent = nullptr);

    // The system's version as major + minor / 100, formatted "0.00" with the
    // regional decimal separator ("5,01"). Writing it changes nothing: it
    // always tells the running system.
    QString WinVersion() const;
    void SetWinVersion(const QString& value);

    // ctNone for a new optimizer. Setting it applies the values at once
    // (Optimize) when OptimizeOnChange is true.
    TConnectionType ConnectionType() const { return m_connectionType; }
    void SetConnectionType(TConnectionType value);

    // False for a new optimizer.
    bool OptimizeOnChange() const { return m_optimizeOnChange; }
    void SetOptimizeOnChange(bool value) { m_optimizeOnChange = value; }

    // Writes (or, for ctNone, deletes) the values of the current type.
    // Throws Exception when a value cannot be written.
    void Optimize();

    static constexpr const char* OldLayoutKey = "System\\CurrentControlSet\\Services\\Class\\NetTrans";
    static constexpr const char* InterfacesKey = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces";

private:
    void Apply(const std::string& key, const char* name, const char* value);

    platform::IRegistry& m_registry;
    const double m_version;
    TConnectionType m_connectionType = TConnectionType::ctNone;
    bool m_optimizeOnChange = false;
};
