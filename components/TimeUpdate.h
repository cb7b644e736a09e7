#pragma once

#include "components/Events.h"
#include "core/DateTime.h"
#include "platform/Platform.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QRandomGenerator>
#include <QStringList>

#include <atomic>
#include <optional>

// Sets the computer's clock from public time servers over the Daytime
// protocol (TCP, one line such as "60314 24-01-05 13:45:07 00 0 0 291.7 UTC(NIST) *").
// It works through its list of servers until one answers or TryNumber
// attempts are used up, and reports through its events. UpdateNow blocks the
// calling thread on the network, every attempt at most TimeOut milliseconds,
// and raises the events on that thread. One update at a time per component.
// Abort() may be called from any thread: it ends the update in progress
// within a tenth of a second while it reads, at the latest when the connect
// in progress reaches its time-out.
class TTimeUpdate final : public QObject {
    Q_OBJECT

public:
    // The Daytime port.
    static constexpr quint16 DaytimePort = 13;
    // The most an answer may hold; a longer one is not a Daytime line.
    static constexpr qsizetype MaxAnswerSize = 1024;
    // How often a read waiting for the server looks whether the update was aborted.
    static constexpr int AbortCheckMs = 100;

    explicit TTimeUpdate(platform::IClock& clock, QObject* parent = nullptr);

    // IPv4 addresses of Daytime servers. Replacing the list keeps the index
    // when it still points into it, else goes back to the first server.
    QStringList ServerIPs() const { return m_serverIPs; }
    void SetServerIPs(const QStringList& servers);
    // The most connection attempts of one update; never more than the list holds.
    quint8 TryNumber() const { return m_tryNumber; }
    void SetTryNumber(quint8 value);
    // The server asked next; a value outside the list is ignored.
    qint32 ServerIPIndex() const { return m_serverIPIndex; }
    void SetServerIPIndex(qint32 value);
    // Milliseconds one attempt may take, connecting and reading together.
    quint16 TimeOut() const { return m_timeOut; }
    void SetTimeOut(quint16 value) { m_timeOut = value; }
    // Whole hours added to the server's time (Coordinated Universal Time).
    qint32 HourDif() const { return m_hourDif; }
    void SetHourDif(qint32 value) { m_hourDif = value; }
    // Whether a time that was read is also written to the clock.
    bool UpdateComputerTime() const { return m_updateComputerTime; }
    void SetUpdateComputerTime(bool value) { m_updateComputerTime = value; }
    // The servers' port (13; tests point it at their own server).
    quint16 Port() const { return m_port; }
    void SetPort(quint16 value) { m_port = value; }
    // Seeds the pick of the next server after a failed attempt. A new
    // component is seeded from the system's random source.
    void SetRandomSeed(quint32 seed) { m_random.seed(seed); }

    // The last time read from a server, as it gave it.
    TDateTime ServerTime() const { return m_serverTime; }
    // Connection attempts of the update in progress (or of the last one).
    int Attempts() const { return m_attempts; }

    TNotifyEvent OnUpdateTime; // the clock was set
    TNotifyEvent OnUpdateFail; // no server gave the time, or the clock could not be set
    TNotifyEvent BeforeUpdate; // the new time is computed and the clock is about to be set

    // Asks the servers and sets the clock. Returns after OnUpdateTime or
    // OnUpdateFail, or after reading a time while UpdateComputerTime is false
    // (no event). An answer that holds no valid date and time throws
    // EConvertError to the caller, without an event and without asking
    // another server.
    void UpdateNow();

    // For the way out of the program, from any thread: the update in progress
    // ends without an event, throwing EAbort to its caller, and so does every
    // later one. A read stops within AbortCheckMs; a connect that is still
    // being made goes on until it succeeds or reaches TimeOut (Qt's blocking
    // connect cannot be split into shorter waits without giving it up).
    void Abort() { m_aborted.store(true); }
    bool Aborted() const { return m_aborted.load(); }

    // The Coordinated Universal Time of a server's answer, as it was read off
    // the connection: blanks and control codes around the line are dropped.
    // An empty or blank answer gives an invalid date-time (the server said
    // nothing); one that holds no valid date and time throws EConvertError.
    static QDateTime ReadAnswer(const QByteArray& answer);

    // The nine servers of a new component.
    static QStringList DefaultServers();

private:
    // One connection: the text the server sent until it closed, or nothing
    // when connecting or reading failed, took longer than TimeOut or sent
    // more than MaxAnswerSize.
    std::optional<QByteArray> AskServer(const QString& address) const;
    void PickRandomServer();
    void ThrowIfAborted() const;
    void SetComputerTime(const QDateTime& serverTime);

    platform::IClock& m_clock;
    QStringList m_serverIPs;
    quint8 m_tryNumber = 5;
    qint32 m_serverIPIndex = 0;
    quint16 m_timeOut = 3000;
    qint32 m_hourDif = 0;
    bool m_updateComputerTime = true;
    quint16 m_port = DaytimePort;
    QRandomGenerator m_random;
    TDateTime m_serverTime = 0;
    int m_attempts = 0;
    std::atomic<bool> m_aborted{false};
};
