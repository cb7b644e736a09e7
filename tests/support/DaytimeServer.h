#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <atomic>
#include <future>
#include <thread>

// A Daytime server (TCP, one line, then the server closes) for tests, on a
// thread of its own so the client under test may block its own thread. It
// listens on 127.0.0.1 at a free port unless told otherwise, optionally inside
// a network namespace (where, with every address routed to loopback, it stands
// in for the public time servers on port 13), and misbehaves on request.
class DaytimeServer final {
public:
    enum class Mode {
        Answer,      // sends the answer and closes
        Silent,      // accepts, then neither sends nor closes
        Trickle,     // sends the answer one byte a second, then closes
        Flood,       // sends without end (64 MiB at most) until the client goes
        CloseAtOnce, // closes without sending anything
        Late,        // waits LateAnswerMs, then sends the answer and closes
    };

    // How long a Late server keeps the client waiting.
    static constexpr int LateAnswerMs = 500;

    struct Options {
        QHostAddress address = QHostAddress(QHostAddress::LocalHost);
        quint16 port = 0;         // 0: any free port
        QString networkNamespace; // empty: the test's own
    };

    DaytimeServer(Mode mode, QByteArray answer = {});
    DaytimeServer(Mode mode, QByteArray answer, Options options);
    ~DaytimeServer();
    DaytimeServer(const DaytimeServer&) = delete;
    DaytimeServer& operator=(const DaytimeServer&) = delete;

    // Listening (false when the address or port could not be taken).
    bool Ok() const { return m_port != 0; }
    quint16 Port() const { return m_port; }
    // Connections accepted so far.
    int Connections() const { return m_connections.load(); }
    qint64 BytesSent() const { return m_bytesSent.load(); }

    // A port on 127.0.0.1 where nobody listens (a server that refuses).
    static quint16 ClosedPort();

    // A line as the NIST servers send it, for the given UTC date and time:
    // "53371 05-01-01 01:30:15 00 0 0  50.0 UTC(NIST) *".
    static QByteArray NistLine(int year, int month, int day, int hour, int minute, int second);

private:
    void Serve(class QTcpSocket* socket);

    Mode m_mode;
    QByteArray m_answer;
    Options m_options;
    std::atomic<int> m_connections{0};
    std::atomic<qint64> m_bytesSent{0};
    std::atomic<bool> m_stop{false};
    quint16 m_port = 0;
    std::thread m_thread;
};
