/*
 * Finds the libfaketime library and builds the FAKETIME value for a shifted clock; At and Faster
 * only fill start and speed, and Setting joins them.
 */
#include "tests/support/ShiftedClock.h"

#include <QDir>
#include <QFileInfo>

namespace e2e {

QString FaketimeLibrary()
{
    const QDir lib(QStringLiteral("/usr/lib"));
    // Multiarch folders are tried in entryList's order and the first holding the library wins;
    // otherwise the plain path, otherwise empty.
    for (const QString& arch : lib.entryList({QStringLiteral("*-linux-gnu*")}, QDir::Dirs)) {
        const QString candidate = lib.filePath(arch + QStringLiteral("/faketime/libfaketime.so.1"));
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    const QString plain = QStringLiteral("/usr/lib/faketime/libfaketime.so.1");
    return QFileInfo::exists(plain) ? plain : QString();
}

ShiftedClock ShiftedClock::At(const QString& localDateTime, int speed)
{
    return {QLatin1Char('@') + localDateTime, speed};
}

ShiftedClock ShiftedClock::Faster(int speed)
{
    return {QStringLiteral("+0"), speed};
}

QString ShiftedClock::Setting() const
{
    // A whole factor: a fraction would be read with the locale's separator.
    return speed == 1 ? start : start + QStringLiteral(" x") + QString::number(speed);
}

} // namespace e2e
