/*
 * Encodes bytes with Qt's Base64 and builds Basic authorisation header values from credentials.
 */
#include "components/DownloadBase64.h"

QByteArray EncodeBase64(const QByteArray& data)
{
    return data.toBase64();
}

QByteArray BasicAuthorization(const QString& userName, const QString& password)
{
    return QByteArrayLiteral("Basic ") + EncodeBase64((userName + QLatin1Char(':') + password).toUtf8());
}
