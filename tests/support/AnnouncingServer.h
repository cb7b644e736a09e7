#pragma once

// A server program of the test's own that says on its first line of output
// where it can be reached (a bus address, a display number). It ends with the
// object, so nothing of it outlives the test.

#include "tests/support/ChildProcess.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace testsupport {

class AnnouncingServer {
public:
    AnnouncingServer(const QString& program, const QStringList& arguments)
    {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            m_why = program + QStringLiteral(" is not installed");
            return;
        }
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(program, arguments);
        if (!m_process.waitForStarted(10000)) {
            m_why = program + QStringLiteral(" could not be started: ") + m_process.errorString();
            return;
        }
        const QDeadlineTimer deadline(20000);
        while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(int(deadline.remainingTime()));
        if (!m_process.canReadLine()) {
            m_why = program + QStringLiteral(" did not say where it listens: ") +
                    QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed();
            return;
        }
        m_announcement = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }

    ~AnnouncingServer() { Stop(); }
    AnnouncingServer(const AnnouncingServer&) = delete;
    AnnouncingServer& operator=(const AnnouncingServer&) = delete;

    // Why the server is not there (empty when it is).
    const QString& Why() const { return m_why; }
    // Its first line, without the line break.
    const QString& Announcement() const { return m_announcement; }

    // Ends the server (it was started by this object, so it is ours to end).
    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        AwaitEnd(m_process);
    }

private:
    QProcess m_process;
    QString m_why;
    QString m_announcement;
};

} // namespace testsupport
