#include "data/ShippedCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool SeedShippedCopy(const QString& shipped, const QString& destination)
{
    if (QFileInfo::exists(destination))
        return true;
    QDir().mkpath(QFileInfo(destination).absolutePath());
    if (!QFile::copy(shipped, destination))
        return false;
    QFile::setPermissions(destination, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}
