#pragma once

// An X server of the test's own (Xvfb) on a display number no other server
// uses, so tests that need other programs' windows never reach the desktop
// of whoever runs them.

#include "tests/support/AnnouncingServer.h"

namespace testsupport {

class VirtualDisplay {
public:
    VirtualDisplay()
        : m_server(QStringLiteral("Xvfb"),
                   // -displayfd: Xvfb takes the first free display number and tells it;
                   // -noreset: it does not start over when its last client leaves.
                   QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                               QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("1024x768x24")})
    {
    }

    // Why the display is not there (empty when it is).
    const QString& Why() const { return m_server.Why(); }
    // ":N", to give to the programs the test starts on it.
    QString Name() const { return QStringLiteral(":") + m_server.Announcement(); }
    // Ends the X server, as when the user's session ends.
    void Stop() { m_server.Stop(); }

private:
    AnnouncingServer m_server;
};

} // namespace testsupport
