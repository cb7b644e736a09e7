/*
 * Picks the proxy for one download: loopback hosts go direct, a named proxy comes next, then
 * no_proxy, then the scheme's variable or all_proxy. Every proxy returned is an HTTP proxy built
 * by HttpProxy, and text that does not parse to a URL with a host means no proxy.
 */
#include "components/DownloadProxy.h"

#include <QHostAddress>
#include <QStringList>

namespace {

QString Environment(const char* lower, const char* upper)
{
    const QString value = qEnvironmentVariable(lower).trimmed();
    // The lower-case name wins when it holds anything but blanks; the upper-case one is only a
    // fallback.
    return value.isEmpty() ? qEnvironmentVariable(upper).trimmed() : value;
}

bool IsLoopback(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Host names other than localhost parse to a null address and count as remote, so only literal
    // loopback addresses go direct.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool ListedInNoProxy(const QString& host)
{
    for (QString entry : Environment("no_proxy", "NO_PROXY").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry = entry.trimmed();
        if (entry == QLatin1String("*"))
            return true;
        // A leading dot is dropped, so ".example.com" and "example.com" both match the host and
        // names ending in ".example.com", but not "badexample.com"; a lone "." becomes empty and
        // is skipped.
        if (entry.startsWith(QLatin1Char('.')))
            entry.remove(0, 1);
        if (entry.isEmpty())
            continue;
        if (host.compare(entry, Qt::CaseInsensitive) == 0 ||
            host.endsWith(QLatin1Char('.') + entry, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QNetworkProxy HttpProxy(const QString& text, const QString& userName, const QString& password)
{
    const QUrl url = QUrl(text.contains(QLatin1String("://")) ? text : QStringLiteral("http://") + text);
    if (!url.isValid() || url.host().isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    QNetworkProxy proxy(QNetworkProxy::HttpProxy, url.host(), quint16(url.port(80)));
    // Credentials written in the proxy URL win; the given ones apply only when it has no user
    // name.
    proxy.setUser(url.userName().isEmpty() ? userName : url.userName());
    proxy.setPassword(url.userName().isEmpty() ? password : url.password());
    return proxy;
}

} // namespace

QNetworkProxy DownloadProxy(const QUrl& url, const QString& namedProxy, const QString& userName,
                            const QString& password)
{
    const QString host = url.host();
    if (IsLoopback(host))
        return QNetworkProxy(QNetworkProxy::NoProxy);
    if (!namedProxy.trimmed().isEmpty())
        return HttpProxy(namedProxy.trimmed(), userName, password);
    if (ListedInNoProxy(host))
        return QNetworkProxy(QNetworkProxy::NoProxy);
    QString proxy = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
                        ? Environment("https_proxy", "HTTPS_PROXY")
                        : Environment("http_proxy", "HTTP_PROXY");
    if (proxy.isEmpty())
        proxy = Environment("all_proxy", "ALL_PROXY");
    if (proxy.isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    return HttpProxy(proxy, userName, password);
}
