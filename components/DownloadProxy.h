#pragma once

#include <QNetworkProxy>
#include <QString>
#include <QUrl>

// The proxy a download of `url` goes through.
//
// A named proxy ("host:port", with or without "http://" in front; port 80
// when none is given) is used for every address. With none named, the
// environment decides as curl and most Unix programs read it: http_proxy
// (https_proxy for https) or else all_proxy, in lower or upper case, unless
// no_proxy lists the host ("*" for every host, "example.com" or
// ".example.com" for it and its sub-domains). The machine itself (localhost,
// 127.0.0.0/8, ::1) is never reached through a proxy.
//
// The user name and password go to the proxy (a named one; an environment one
// carries its own "user:password@" or takes these), never to the server.
QNetworkProxy DownloadProxy(const QUrl& url, const QString& namedProxy, const QString& userName,
                            const QString& password);
