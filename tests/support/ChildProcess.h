#pragma once

// Ending a process the test started itself, once it has been asked to end
// (its input closed, or SIGTERM): it gets a while to go, then is killed.

#include <QProcess>

namespace testsupport {

inline void AwaitEnd(QProcess& process)
{
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

} // namespace testsupport
