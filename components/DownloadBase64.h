#pragma once

#include <QByteArray>
#include <QString>

// The Base64 the downloader's Basic authorisation uses: the standard alphabet,
// "=" filling an incomplete last group. Qt's QByteArray::toBase64 is exactly
// that, so this unit only names the two uses.

QByteArray EncodeBase64(const QByteArray& data);

// The value of an "Authorization" header for HTTP Basic authorisation:
// "Basic " followed by the Base64 of user name, ":" and password (as UTF-8).
// An empty password still gives a header.
QByteArray BasicAuthorization(const QString& userName, const QString& password);
