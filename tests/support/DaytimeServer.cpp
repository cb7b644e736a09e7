/*
 * Runs a Daytime test server on a thread of its own. The constructor blocks until that thread
 * reports the port it listens on, or 0 on failure. The destructor raises a stop flag that a timer
 * on that thread polls, then joins the thread. Each accepted connection goes to Serve, which
 * answers according to the mode and counts connections and bytes written in atomics that the
 * test's thread reads.
 */
#include "tests/support/DaytimeServer.h"

#include "tests/support/NetworkNamespace.h"

#include <QDate>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Flood writes in chunks of this size and stops queuing once FloodLimit bytes are queued in total,
// which is 1024 chunks.
constexpr qint64 FloodChunk = 64 * 1024;
constexpr qint64 FloodLimit = 64 * 1024 * 1024;

} // namespace

DaytimeServer::DaytimeServer(Mode mode, QByteArray answer)
    : DaytimeServer(mode, std::move(answer), Options())
{
}

DaytimeServer::DaytimeServer(Mode mode, QByteArray answer, Options options)
    : m_mode(mode)
    , m_answer(std::move(answer))
    , m_options(std::move(options))
{
    // The server lives wholly on its own thread (made, run and destroyed
    // there); the test's thread only starts it, reads counters and stops it.
    std::promise<quint16> listening;
    std::future<quint16> port = listening.get_future();
    // Each return path of the thread sets the promise once, with 0 meaning failure, so the
    // constructor's wait below always gets a value.
    m_thread = std::thread([this, listening = std::move(listening)]() mutable {
        if (!m_options.networkNamespace.isEmpty() && !e2e::EnterNetworkNamespace(m_options.networkNamespace)) {
            listening.set_value(0);
            return;
        }
        QEventLoop loop; // also gives this thread the event dispatcher sockets need
        QTcpServer server;
        if (!server.listen(m_options.address, m_options.port)) {
            listening.set_value(0);
            return;
        }
        // Several connections may be pending at one signal, so the loop drains them all.
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                Serve(socket);
        });
        QTimer stopCheck;
        // m_stop is the only signal from the destructor; it is checked every 10 ms, so stopping
        // can take up to that long before the loop quits.
        QObject::connect(&stopCheck, &QTimer::timeout, &loop, [this, &loop] {
            if (m_stop.load())
                loop.quit();
        });
        stopCheck.start(10);
        listening.set_value(server.serverPort());
        loop.exec();
    });
    // Ok() later reads a port of 0 as failure to listen.
    m_port = port.get();
}

DaytimeServer::~DaytimeServer()
{
    // The join waits for the loop to quit and for the server and its sockets to be destroyed on
    // their own thread.
    m_stop = true;
    m_thread.join();
}

void DaytimeServer::Serve(QTcpSocket* socket)
{
    ++m_connections;
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this](qint64 written) { m_bytesSent += written; });
    // Copied so that the lambdas below each hold the answer by value.
    const QByteArray answer = m_answer;
    switch (m_mode) {
    case Mode::Answer:
        socket->write(answer);
        socket->disconnectFromHost();
        break;
    case Mode::Silent: break;
    case Mode::CloseAtOnce: socket->disconnectFromHost(); break;
    case Mode::Late:
        QTimer::singleShot(LateAnswerMs, socket, [socket, answer] {
            socket->write(answer);
            socket->disconnectFromHost();
        });
        break;
    case Mode::Trickle: {
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        // The first byte goes at once, then one byte per tick. A 5-byte answer sends its last byte
        // at 4 s and closes at the 5 s tick. The timer is a child of the socket, so it goes with
        // it.
        auto next = [socket, timer, sent, answer] {
            if (*sent >= answer.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(answer.mid((*sent)++, 1));
        };
        QObject::connect(timer, &QTimer::timeout, socket, next);
        timer->start(1000);
        next();
        break;
    }
    case Mode::Flood: {
        // Refilled as the client reads, so the server's own buffer stays small.
        auto total = std::make_shared<qint64>(0);
        // Runs after every write that completes, topping the buffer up while it holds less than
        // one chunk, the socket is connected and FloodLimit is not reached.
        auto refill = [socket, total] {
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < FloodChunk &&
                   *total < FloodLimit) {
                socket->write(QByteArray(FloodChunk, '7'));
                *total += FloodChunk;
            }
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, refill);
        refill();
        break;
    }
    }
}

quint16 DaytimeServer::ClosedPort()
{
    // Port 0 lets the system choose a free port; nothing listens there once probe is destroyed.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort(); // closed again when `probe` goes
}

QByteArray DaytimeServer::NistLine(int year, int month, int day, int hour, int minute, int second)
{
    // The Modified Julian Date counts days from 17 November 1858.
    const qint64 mjd = QDate(1858, 11, 17).daysTo(QDate(year, month, day));
    // The MJD is padded to five digits and the year is cut to two, so 2005-01-01 gives "53371
    // 05-01-01".
    return QStringLiteral("%1 %2-%3-%4 %5:%6:%7 00 0 0  50.0 UTC(NIST) *")
        .arg(mjd, 5, 10, QLatin1Char('0'))
        .arg(year % 100, 2, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(second, 2, 10, QLatin1Char('0'))
        .toLatin1();
}
