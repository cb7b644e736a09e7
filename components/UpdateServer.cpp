/*
 * Reads the two update-server settings from the registry under LocalMachine through one shared
 * reader, which checks the stored value with the setting's own test and falls back to a default. A
 * missing value gives the default silently. A value of the wrong type or failing the test also
 * gives the default, and is logged at most once per setting and per object; each setting has its
 * own atomic flag, so two threads reading at the same moment still log it once.
 */
#include "components/UpdateServer.h"

#include "core/IPv4Address.h"

#include <QLoggingCategory>
#include <QUrl>

namespace {

// With QtWarningMsg as the threshold, warnings show without the category being switched on; debug
// and info messages stay off.
Q_LOGGING_CATEGORY(lcUpdateServer, "pulsim.updateserver", QtWarningMsg)

bool IsAddress(const QString& text)
{
    return ParseIPv4Address(text).has_value();
}

bool IsTariffUrl(const QString& text)
{
    // An empty stored text passes, so clearing the value turns tariff downloads off without a
    // warning.
    if (text.isEmpty())
        return true; // no update server
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty() && url.userInfo().isEmpty() &&
           url.fileName() == QLatin1String(TUpdateServer::TariffFileName);
}

} // namespace

TUpdateServer::TUpdateServer(platform::IRegistry& registry)
    : m_registry(registry)
{
}

QString TUpdateServer::ProbeAddress()
{
    return Read(AddressName, QString::fromLatin1(DefaultAddress), &IsAddress, m_addressReported);
}

QString TUpdateServer::TariffFileUrl()
{
    return Read(UrlName, QString(), &IsTariffUrl, m_urlReported);
}

QString TUpdateServer::Read(const char* name, const QString& defaultValue, bool (*valid)(const QString&),
                            std::atomic<bool>& reported)
{
    // No stored value at all takes the default without any report.
    const auto stored = m_registry.ReadValue(platform::IRegistry::Root::LocalMachine, Key, name);
    if (!stored)
        return defaultValue;
    // get_if gives null when the stored value is not text; that case falls through to the report
    // too.
    const std::string* text = std::get_if<std::string>(&*stored);
    if (text && valid(QString::fromStdString(*text)))
        return QString::fromStdString(*text);
    // exchange returns the previous flag, so only the first invalid read of this setting logs.
    if (!reported.exchange(true)) {
        const QString shown = text ? QLatin1Char('"') + QString::fromStdString(*text) + QLatin1Char('"')
                                   : QStringLiteral("um valor que não é texto");
        qCWarning(lcUpdateServer).noquote() << QStringLiteral("%1 em %2 traz %3, que não vale; fica \"%4\".")
                                                   .arg(QLatin1String(name), QLatin1String(Key), shown, defaultValue);
    }
    return defaultValue;
}
