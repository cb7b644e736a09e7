#pragma once

// A D-Bus message bus of the test's own (a dbus-daemon with a configuration of
// its own, listening on a socket in a temporary folder), so services the
// program talks to on the system bus can be played by the test without the
// machine's own buses ever being touched.

#include "tests/support/AnnouncingServer.h"
#include "tests/support/TestFiles.h"

#include <QTemporaryDir>

#include <memory>

namespace testsupport {

class PrivateBus {
public:
    PrivateBus()
    {
        const QString config = m_folder.path() + QStringLiteral("/bus.conf");
        // Written or not, the daemon is started: without its configuration it
        // fails, and Why() says so.
        [[maybe_unused]] const bool written = WriteBytes(
            config,
            QByteArrayLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig>\n"
                              "  <type>session</type>\n"
                              "  <listen>unix:dir=") +
                m_folder.path().toUtf8() +
                QByteArrayLiteral("</listen>\n"
                                  "  <auth>EXTERNAL</auth>\n"
                                  "  <policy context=\"default\">\n"
                                  "    <allow send_destination=\"*\"/>\n"
                                  "    <allow receive_sender=\"*\"/>\n"
                                  "    <allow own=\"*\"/>\n"
                                  "  </policy>\n"
                                  "</busconfig>\n"));
        m_server = std::make_unique<AnnouncingServer>(
            QStringLiteral("dbus-daemon"),
            QStringList{QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    }

    // Why the bus is not there (empty when it is).
    const QString& Why() const { return m_server->Why(); }
    // The address to connect to; never empty while Why() is empty.
    const QString& Address() const { return m_server->Announcement(); }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<AnnouncingServer> m_server;
};

} // namespace testsupport
