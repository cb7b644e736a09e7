#pragma once

#include "platform/Platform.h"

#include <QString>

#include <atomic>

// The program's update server, as two separate values: the IPv4 address
// probed with one ICMP echo before every clock and tariff update (the sign
// that the connection carries traffic at all), and the URL of the tariff file.
// Both have built-in defaults that an installation overrides in the registry,
// under LocalMachine "\Software\Pulsim":
//
//   ServidorAtualizacao  text, dotted IPv4 address   default 1.1.1.1
//   UrlTarifas           text, http(s) URL ending in "/pulsimtax.zip"
//                        default empty: no update server configured
//
// A stored value that is not valid (another type, not an address, not such a
// URL) is ignored: the default holds, and the first such read of each value
// reports it on standard error (logging category "pulsim.updateserver").
class TUpdateServer final {
public:
    static constexpr const char* Key = "\\Software\\Pulsim";
    static constexpr const char* AddressName = "ServidorAtualizacao";
    static constexpr const char* UrlName = "UrlTarifas";
    // The program's own update server does not exist yet, and the probe only
    // asks whether the Internet answers at all: Cloudflare's public resolver
    // one.one.one.one answers echo requests reliably from anywhere.
    static constexpr const char* DefaultAddress = "1.1.1.1";
    // The last path segment every tariff file URL has.
    static constexpr const char* TariffFileName = "pulsimtax.zip";

    explicit TUpdateServer(platform::IRegistry& registry);

    // The IPv4 address to probe, dotted decimal.
    QString ProbeAddress();
    // The tariff file's URL, or empty when no update server is configured
    // (there is then nothing to download).
    QString TariffFileUrl();

private:
    QString Read(const char* name, const QString& defaultValue, bool (*valid)(const QString&),
                 std::atomic<bool>& reported);

    platform::IRegistry& m_registry;
    std::atomic<bool> m_addressReported{false};
    std::atomic<bool> m_urlReported{false};
};
