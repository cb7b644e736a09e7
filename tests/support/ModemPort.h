#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace testsupport {

// A pseudo-terminal standing in for the modem's port: a "dev" folder of the
// test's own whose ttyS1 (COM2) leads to the terminal's slave side, and a
// lock folder of its own. No real serial device and no real lock folder is
// ever used. The terminal closes with this object.
class ModemPort {
public:
    QTemporaryDir dir;
    int master = -1;
    QString slave;

    ModemPort()
    {
        QDir(dir.path()).mkpath(QStringLiteral("dev"));
        QDir(dir.path()).mkpath(QStringLiteral("lock"));
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            slave = QFile::decodeName(::ptsname(master));
        if (!slave.isEmpty())
            QFile::link(slave, Device());
    }
    ~ModemPort()
    {
        if (master >= 0)
            ::close(master);
    }
    ModemPort(const ModemPort&) = delete;
    ModemPort& operator=(const ModemPort&) = delete;

    bool Ok() const { return !slave.isEmpty() && QFileInfo::exists(Device()); }
    QString DevFolder() const { return dir.path() + QStringLiteral("/dev"); }
    QString LockFolder() const { return dir.path() + QStringLiteral("/lock"); }
    QString Device() const { return DevFolder() + QStringLiteral("/ttyS1"); }
    QString Lock() const { return LockFolder() + QStringLiteral("/LCK..ttyS1"); }
};

} // namespace testsupport
