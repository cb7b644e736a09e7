/*
 * Builds the login prompt's caption from the host of the address being fetched.
 */
#include "components/DownloadLogin.h"

QString LoginCaption(const QUrl& url)
{
    return QStringLiteral("Connect to ") + url.host();
}
