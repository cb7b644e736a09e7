/*
 * A worker on its own thread accepts connections, collects each request head, records it with the
 * owner and answers from the owner's scripted replies. The worker and the owner's public methods
 * share the reply table, the request list and the connection count under one mutex. Listen starts
 * the thread and blocks on a promise until the thread reports its bound port or a failure. The
 * destructor stops the event loop and joins the thread before the records go away.
 */
#include "tests/support/LocalHttpServer.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <future>

// The server's side on its own thread: accepts connections, reads each
// request's head and writes the scripted answer.
class LocalHttpWorker final : public QObject {
public:
    explicit LocalHttpWorker(LocalHttpServer& owner)
        : m_owner(owner)
    {
    }

    // The QTcpServer is a child of the worker, so it is created, used and destroyed on the server
    // thread. `bound` is written only on success.
    bool Listen(const QHostAddress& address, quint16 port, quint16& bound)
    {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &LocalHttpWorker::Accept);
        if (!m_server->listen(address, port))
            return false;
        bound = m_server->serverPort();
        return true;
    }

private:
    void Accept()
    {
        // Drains every pending connection, since one signal may stand for several.
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            m_owner.CountConnection();
            // The buffer is held by the lambda, so it lives exactly as long as the socket's
            // connection to this worker.
            auto received = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] { Read(socket, *received); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void Read(QTcpSocket* socket, QByteArray& received)
    {
        // One request a connection: whatever follows it is not read.
        if (socket->property("answered").toBool()) {
            socket->readAll();
            return;
        }
        received += socket->readAll();
        // The head ends at the first blank line. For "GET /a HTTP/1.1\r\nHost: x\r\n\r\n", only
        // the part before "\r\n\r\n" is kept. Splitting on '\n' leaves a trailing '\r' on each
        // line, which trimming removes.
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        LocalHttpServer::Request request;
        const QList<QByteArray> lines = received.left(end).split('\n');
        received = QByteArray();
        socket->setProperty("answered", true);
        // "GET /a?x=1 HTTP/1.1" gives Method "GET" and Path "/a?x=1", query included. value()
        // turns missing parts into empty arrays.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.Method = first.value(0);
        request.Path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // Lines with no name before the colon are skipped. A repeated header keeps its last
            // value, because QMap::insert replaces.
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.Headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // The request is recorded before it is answered, so Silent requests appear in Requests()
        // too.
        m_owner.Record(request);
        Answer(socket, request);
    }

    void Answer(QTcpSocket* socket, const LocalHttpServer::Request& request)
    {
        using Mode = LocalHttpServer::Reply::Mode;
        LocalHttpServer::Reply reply;
        // The steps apply in order: the scripted reply or 404, then the authorization check, then
        // the file read. A failed authorization swaps in a Complete 401, so the file is never read
        // and a Silent reply still answers. An unreadable file becomes 404.
        if (const auto scripted = m_owner.ReplyFor(request.Path))
            reply = *scripted;
        else
            reply = NotFound();
        if (!reply.RequiredAuthorization.isEmpty() &&
            request.Headers.value("authorization") != reply.RequiredAuthorization)
            reply = Challenge();
        if (!reply.File.isEmpty()) {
            QFile file(reply.File);
            if (file.open(QIODevice::ReadOnly)) {
                reply.Body = file.readAll();
                reply.LastModified = QFileInfo(file).lastModified().toUTC();
            } else {
                reply = NotFound();
            }
        }
        if (reply.Behaviour == Mode::Silent)
            return;

        // Statuses missing from ReasonPhrase get the phrase "Status".
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.Status) + ' ' + ReasonPhrase(reply.Status) + "\r\n";
        head += "Date: " + LocalHttpServer::HttpDate(QDateTime::currentDateTimeUtc()) + "\r\n";
        head += "Server: LocalHttpServer\r\nConnection: close\r\n";
        if (reply.LastModified)
            head += "Last-Modified: " + LocalHttpServer::HttpDate(*reply.LastModified) + "\r\n";
        // The length is always the whole body, even for CutOff and Stall; that is what leaves the
        // client short.
        if (reply.ContentLength)
            head += "Content-Length: " + QByteArray::number(reply.Body.size()) + "\r\n";
        for (const auto& [name, value] : reply.Headers)
            head += name + ": " + value + "\r\n";
        head += "\r\n";
        // With a 100-byte body, SendBytes 40 and CutOff, the head announces 100 and only 40 are
        // sent before the close.
        const bool partial = reply.Behaviour == Mode::CutOff || reply.Behaviour == Mode::Stall;
        socket->write(head + (partial ? reply.Body.left(reply.SendBytes) : reply.Body));
        // A Stall socket stays open until the client disconnects or the thread ends.
        if (reply.Behaviour != Mode::Stall)
            socket->disconnectFromHost(); // after what was written has gone out
    }

    static LocalHttpServer::Reply NotFound()
    {
        LocalHttpServer::Reply reply;
        reply.Status = 404;
        reply.Body = "Not found";
        return reply;
    }

    static LocalHttpServer::Reply Challenge()
    {
        LocalHttpServer::Reply reply;
        reply.Status = 401;
        reply.Body = "Unauthorized";
        reply.Headers.append(std::pair<QByteArray, QByteArray>("WWW-Authenticate", "Basic realm=\"Pulsim\""));
        return reply;
    }

    static QByteArray ReasonPhrase(int status)
    {
        switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 304: return "Not Modified";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
        }
    }

    LocalHttpServer& m_owner;
    QTcpServer* m_server = nullptr;
};

// The server's thread: the worker lives and dies on it. What it is given
// before it starts and what it hands back through the promise need no other
// hand-over, so ThreadSanitizer sees every step.
class LocalHttpThread final : public QThread {
public:
    LocalHttpThread(LocalHttpServer& owner, const QHostAddress& address, quint16 port)
        : m_owner(owner)
        , m_address(address)
        , m_port(port)
    {
        setObjectName(QStringLiteral("LocalHttpServer"));
    }

    // Set exactly once, in run(), whether or not listening succeeded.
    std::promise<int> bound; // the port listened on, or -1

protected:
    // The worker is a local of run(), so it lives and dies on this thread. exec() runs only on
    // success, so a failure ends the thread at once.
    void run() override
    {
        LocalHttpWorker worker(m_owner);
        quint16 port = 0;
        const bool listening = worker.Listen(m_address, m_port, port);
        bound.set_value(listening ? int(port) : -1);
        if (listening)
            exec();
    }

private:
    LocalHttpServer& m_owner;
    QHostAddress m_address;
    quint16 m_port;
};

LocalHttpServer::LocalHttpServer() = default;

LocalHttpServer::~LocalHttpServer()
{
    if (!m_thread)
        return;
    // quit() ends exec(), and wait() joins the thread before it is deleted.
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    // The server's thread last touched the records under the lock; taking it
    // once more orders those writes before their destruction here.
    const QMutexLocker lock(&m_mutex);
}

bool LocalHttpServer::Listen(const QHostAddress& address, quint16 port)
{
    // The thread is kept even when listening fails, so any second call returns false.
    if (m_thread)
        return false;
    auto* thread = new LocalHttpThread(*this, address, port);
    std::future<int> bound = thread->bound.get_future();
    m_thread = thread;
    m_thread->start();
    // Blocks until run() has set the promise.
    const int listening = bound.get();
    // A wildcard address cannot be connected to, so Url() uses loopback for it.
    m_address = address == QHostAddress::Any || address == QHostAddress::AnyIPv4 ? QHostAddress(QHostAddress::LocalHost)
                                                                                 : address;
    // On failure, Port() reads 0.
    m_port = listening < 0 ? 0 : quint16(listening);
    return listening >= 0;
}

QUrl LocalHttpServer::Url(const QString& path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_address.toString());
    url.setPort(m_port);
    url.setPath(path);
    return url;
}

void LocalHttpServer::SetReply(const QString& path, const Reply& reply)
{
    const QMutexLocker lock(&m_mutex);
    // Keyed by UTF-8 bytes to match the raw request path exactly, query included. A second reply
    // for the same path replaces the first.
    m_replies.insert(path.toUtf8(), reply);
}

QList<LocalHttpServer::Request> LocalHttpServer::Requests() const
{
    const QMutexLocker lock(&m_mutex);
    // Returns a copy, so the caller can read it outside the lock.
    return m_requests;
}

int LocalHttpServer::Connections() const
{
    const QMutexLocker lock(&m_mutex);
    return m_connections;
}

QByteArray LocalHttpServer::HttpDate(const QDateTime& when)
{
    // The C locale keeps day and month names in English whatever the system locale is.
    return QLocale::c().toString(when.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

std::optional<LocalHttpServer::Reply> LocalHttpServer::ReplyFor(const QByteArray& path) const
{
    const QMutexLocker lock(&m_mutex);
    const auto it = m_replies.constFind(path);
    if (it == m_replies.constEnd())
        return std::nullopt;
    // A copy is returned, so the worker uses the reply after the lock is released.
    return *it;
}

void LocalHttpServer::Record(const Request& request)
{
    const QMutexLocker lock(&m_mutex);
    m_requests.append(request);
}

void LocalHttpServer::CountConnection()
{
    const QMutexLocker lock(&m_mutex);
    ++m_connections;
}
