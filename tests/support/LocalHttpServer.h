#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>

class QThread;
class LocalHttpWorker;
class LocalHttpThread;

// A tiny HTTP/1.1 server for tests, on a thread of its own with its own event
// loop, listening on loopback (or on a given address and port, such as port
// 80 inside a test's own network namespace). Each path gets a scripted reply;
// every request is recorded. Each answer closes its connection.
class LocalHttpServer final {
public:
    struct Reply {
        enum class Mode {
            Complete, // the whole answer, then the connection closes
            CutOff,   // headers announcing the whole body, `SendBytes` of it, then the connection closes
            Stall,    // headers and `SendBytes` of the body, then silence with the connection open
            Silent,   // the connection is accepted and never answered
        };

        int Status = 200;
        QByteArray Body;
        // Sent as an HTTP date in Greenwich time, to the second.
        std::optional<QDateTime> LastModified;
        // Without it the body ends when the connection closes.
        bool ContentLength = true;
        QList<std::pair<QByteArray, QByteArray>> Headers; // more headers (Location, ...)
        Mode Behaviour = Mode::Complete;
        qsizetype SendBytes = 0;
        // When set, a request whose Authorization header is not exactly this
        // gets 401 with a Basic challenge instead.
        QByteArray RequiredAuthorization;
        // When set, the body and Last-Modified come from this file, read at
        // each request (as a real server serves a file).
        QString File;
    };

    struct Request {
        QByteArray Method;
        QByteArray Path;
        QMap<QByteArray, QByteArray> Headers; // names in lower case
    };

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Starts listening (port 0: any free port); false when it cannot.
    bool Listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 Port() const { return m_port; }
    // "http://<address>:<port><path>".
    QUrl Url(const QString& path) const;

    // Paths without a reply get 404.
    void SetReply(const QString& path, const Reply& reply);
    QList<Request> Requests() const;
    // Connections accepted so far (including silent ones).
    int Connections() const;

    // "Wed, 19 Feb 2003 21:43:10 GMT".
    static QByteArray HttpDate(const QDateTime& when);

private:
    friend class LocalHttpWorker;
    std::optional<Reply> ReplyFor(const QByteArray& path) const;
    void Record(const Request& request);
    void CountConnection();

    mutable QMutex m_mutex; // the scripted replies and the records, shared with the server's thread
    QMap<QByteArray, Reply> m_replies;
    QList<Request> m_requests;
    int m_connections = 0;

    QThread* m_thread = nullptr;
    QHostAddress m_address;
    quint16 m_port = 0;
};
