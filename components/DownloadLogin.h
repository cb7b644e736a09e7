#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// How the downloader asks for a user name and password when an item wants
// them (Authenticate daAlways with one missing, or a 401 answer with daAlways
// or daAuto). Components carry no windows, so the prompt is a handler the
// owner binds: it is called on the download thread with the prompt's caption
// and the current name and password, and answers true with both filled in,
// or false when the user cancels (an unbound prompt is a cancel).
using TDownloadLoginPrompt =
    std::function<bool(QObject* Sender, const QString& caption, QString& userName, QString& password)>;

// "Connect to " followed by the host of `url`.
QString LoginCaption(const QUrl& url);
