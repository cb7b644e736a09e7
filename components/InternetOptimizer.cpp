/*
 * Maps the connection type to packet-size strings and writes them through the registry interface.
 * The registry layout is chosen from the version computed once in the constructor. Optimize is the
 * entry point, and SetConnectionType calls it only while optimizing on change is set. Apply does
 * each single write or delete, and it turns a failed write into an Exception.
 */
#include "components/InternetOptimizer.h"

#include "core/Errors.h"
#include "core/Format.h"

namespace {

using Root = platform::IRegistry::Root;

struct Sizes {
    const char* MaxMTU; // also the newer layout's MTU
    const char* MaxMSS;
};

// nullptr: the value is deleted.
Sizes SizesOf(TConnectionType type)
{
    switch (type) {
    // Each MSS is the MTU less 40: 576-536, 1500-1460 and 1492-1452.
    case TConnectionType::ctModem: return {"576", "536"};
    case TConnectionType::ctCable: return {"1500", "1460"};
    case TConnectionType::ctPPPoE: return {"1492", "1452"};
    case TConnectionType::ctNone: break;
    }
    // ctNone gives two nulls, so Apply deletes the values instead of writing them.
    return {nullptr, nullptr};
}

QString MachineKey(const std::string& key)
{
    return QStringLiteral("HKEY_LOCAL_MACHINE\\") + QString::fromStdString(key);
}

} // namespace

// The version is read once: major 5 and minor 1 give 5.01, while major 4 and minor 90 give 4.9,
// which is below Optimize's 5.0 cutoff.
TInternetOptimizer::TInternetOptimizer(platform::IRegistry& registry, platform::ISystemInfo& systemInfo,
                                       QObject* parent)
    : QObject(parent)
    , m_registry(registry)
    , m_version(systemInfo.MajorVersion() + systemInfo.MinorVersion() / 100.0)
{
}

QString TInternetOptimizer::WinVersion() const
{
    return FormatFloat(QStringLiteral("0.00"), m_version);
}

void TInternetOptimizer::SetWinVersion(const QString& value)
{
    Q_UNUSED(value);
}

void TInternetOptimizer::SetConnectionType(TConnectionType value)
{
    m_connectionType = value;
    if (m_optimizeOnChange)
        Optimize();
}

void TInternetOptimizer::Apply(const std::string& key, const char* name, const char* value)
{
    if (!value) {
        // A value that is not there is already what was asked for.
        m_registry.DeleteValue(Root::LocalMachine, key, name);
        return;
    }
    std::string error;
    // The key is opened but never created, and a missing key gets a fixed error text because
    // WriteValue is never reached.
    if (!m_registry.OpenKey(Root::LocalMachine, key, false))
        error = "a chave não pôde ser aberta";
    else if (m_registry.WriteValue(Root::LocalMachine, key, name, std::string(value), error))
        return;
    throw Exception(QStringLiteral("Não foi possível gravar \"%1\" em \"%2\": %3")
                        .arg(QString::fromLatin1(name), MachineKey(key), QString::fromStdString(error)));
}

void TInternetOptimizer::Optimize()
{
    const Sizes sizes = SizesOf(m_connectionType);
    // Only the older layout writes MaxMSS; the newer one sets just MTU, taken from the MaxMTU
    // slot.
    if (m_version < 5.0) {
        Apply(OldLayoutKey, "MaxMTU", sizes.MaxMTU);
        Apply(OldLayoutKey, "MaxMSS", sizes.MaxMSS);
        return;
    }
    // Every interface gets the same size; a missing key has no interfaces.
    for (const std::string& name : m_registry.SubKeyNames(Root::LocalMachine, InterfacesKey)) {
        const std::string key = std::string(InterfacesKey) + '\\' + name;
        // Empty sub-key names and interfaces that cannot be opened are skipped silently, so one
        // such entry does not stop the rest.
        if (!name.empty() && m_registry.OpenKey(Root::LocalMachine, key, false))
            Apply(key, "MTU", sizes.MaxMTU);
    }
}
