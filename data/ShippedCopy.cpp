/*
 * Seeds a destination with a copy of a shipped file only when nothing is there. It creates the
 * folder and sets the permissions to owner read-write and read for everyone, adding group write in
 * group-shared folders.
 */
#include "data/ShippedCopy.h"

#include "core/SafeFile.h"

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
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (SafeFile::SharedThroughGroup(QFileInfo(destination).absolutePath()))
        permissions |= QFile::WriteGroup;
    QFile::setPermissions(destination, permissions);
    return true;
}
