/*
 * Keeps one running copy per user and lets another copy wake it. Listen creates a private folder,
 * takes a lock file there and, while holding it, serves a local socket. SendToRunning connects to
 * that socket, writes one "PULSIM <n>" line and waits for the acknowledgement. Each greeting that
 * parses as a number is acknowledged and emitted as MessageReceived. Nothing is accepted until
 * Listen has returned Listening.
 */
#include "app/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "pulsim.instance", QtWarningMsg)

namespace {

// One line each way: "PULSIM <message>\n", answered with "OK\n".
const QByteArray Greeting = "PULSIM ";
const QByteArray Acknowledgement = "OK\n";

} // namespace

TSingleInstance::TSingleInstance(QString folder, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{
    connect(&m_server, &QLocalServer::newConnection, this, &TSingleInstance::OnNewConnection);
}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::DefaultFolder()
{
    // With no runtime location, a folder under the temp directory named with the numeric user id
    // keeps users apart.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/pulsim");
    return QDir::tempPath() + QStringLiteral("/pulsim-%1").arg(getuid());
}

QString TSingleInstance::ServerName() const
{
    return m_folder + QStringLiteral("/instance.socket");
}

bool TSingleInstance::SendToRunning(int message, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    // Each step waits its own timeout, so a whole exchange can take several timeouts; any step
    // that times out gives false.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(Greeting + QByteArray::number(message) + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    // Only an exact "OK\n" line counts as delivered.
    return socket.readLine() == Acknowledgement;
}

TSingleInstance::TListenResult TSingleInstance::Listen()
{
    m_error.clear();
    if (!QDir().mkpath(m_folder)) {
        m_error = QStringLiteral("não foi possível criar a pasta \"%1\"").arg(m_folder);
        return TListenResult::Unavailable;
    }
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The lock file holds the owner's process id: one left by a crashed copy
    // is recognised as stale and taken over.
    m_lock = std::make_unique<QLockFile>(m_folder + QStringLiteral("/instance.lock"));
    // Zero turns off staleness by age, so only a lock whose owning process is gone is taken over.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(2000)) {
        const QLockFile::LockError error = m_lock->error();
        m_lock.reset();
        // LockFailedError means another process holds the lock; any other error means no lock
        // could be made at all, which Listen reports as Unavailable with a message.
        if (error == QLockFile::LockFailedError) {
            qCInfo(lcInstance) << "another copy holds the instance lock";
            return TListenResult::AnotherCopy;
        }
        m_error = QStringLiteral("não foi possível criar o arquivo de trava em \"%1\"").arg(m_folder);
        return TListenResult::Unavailable;
    }
    // We hold the lock, so a socket still there belongs to a copy that died.
    QLocalServer::removeServer(ServerName());
    // Only the same user may connect to the socket.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(ServerName())) {
        m_error =
            QStringLiteral("não foi possível abrir o canal \"%1\" (%2)").arg(ServerName(), m_server.errorString());
        return TListenResult::Unavailable;
    }
    return TListenResult::Listening;
}

void TSingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Runs on every readyRead but acts only once a whole line is buffered.
        auto handle = [this, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine(64).trimmed();
            if (!line.startsWith(Greeting.trimmed())) {
                socket->disconnectFromServer();
                return;
            }
            bool ok = false;
            // "PULSIM 3" trims to itself, and mid(7) gives "3", so message is 3. A line that is
            // not a number is still acknowledged, but no signal is emitted.
            const int message = line.mid(Greeting.size()).toInt(&ok);
            socket->write(Acknowledgement);
            socket->flush();
            socket->disconnectFromServer();
            if (ok) {
                qCInfo(lcInstance) << "wake-up" << message << "received";
                Q_EMIT MessageReceived(message);
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, handle);
        // The line may have arrived with the connection itself.
        handle();
    }
}
