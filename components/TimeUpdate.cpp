#include "components/TimeUpdate.h"

#include "core/Errors.h"
#include "core/IPv4Address.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>

namespace {

// Blanks, line feeds, carriage returns and every other code up to 32 go from
// both ends.
QByteArray Strip(const QByteArray& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && quint8(text.at(begin)) <= 32)
        ++begin;
    while (end > begin && quint8(text.at(end - 1)) <= 32)
        --end;
    return text.mid(begin, end - begin);
}

[[noreturn]] void NotATime(const QByteArray& answer)
{
    QString shown = QString::fromLatin1(answer.left(64));
    for (QChar& c : shown)
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    throw EConvertError(
        QStringLiteral("A resposta do servidor de hora não traz uma data e hora válidas: \"%1\"").arg(shown));
}

// The two-digit number at `position` (the first character being 1).
int TwoDigits(const QByteArray& answer, qsizetype position)
{
    if (answer.size() < position + 1)
        NotATime(answer);
    const char high = answer.at(position - 1);
    const char low = answer.at(position);
    if (high < '0' || high > '9' || low < '0' || low > '9')
        NotATime(answer);
    return (high - '0') * 10 + (low - '0');
}

// The Coordinated Universal Time of a Daytime line: year within the century,
// month and day at 7-8, 10-11 and 13-14, hour, minute and second at 16-17,
// 19-20 and 22-23. Nothing else of the line is read.
QDateTime ReadDaytime(const QByteArray& answer)
{
    const QDate date(2000 + TwoDigits(answer, 7), TwoDigits(answer, 10), TwoDigits(answer, 13));
    const QTime time(TwoDigits(answer, 16), TwoDigits(answer, 19), TwoDigits(answer, 22));
    if (!date.isValid() || !time.isValid())
        NotATime(answer);
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

QDateTime TTimeUpdate::ReadAnswer(const QByteArray& answer)
{
    const QByteArray line = Strip(answer);
    if (line.isEmpty())
        return {};
    return ReadDaytime(line);
}

TTimeUpdate::TTimeUpdate(platform::IClock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_serverIPs(DefaultServers())
    , m_random(QRandomGenerator::system()->generate())
{
}

QStringList TTimeUpdate::DefaultServers()
{
    // NIST's time servers that answer the Daytime protocol in its line
    // format: time-a-g, time-b-g and time-c-g.nist.gov (Gaithersburg),
    // time-a-wwv, time-b-wwv and time-c-wwv.nist.gov (Fort Collins),
    // time-a-b, time-b-b and time-c-b.nist.gov (Boulder).
    return {
        QStringLiteral("129.6.15.28"),  QStringLiteral("129.6.15.29"),  QStringLiteral("129.6.15.30"),
        QStringLiteral("132.163.97.1"), QStringLiteral("132.163.97.2"), QStringLiteral("132.163.97.3"),
        QStringLiteral("132.163.96.1"), QStringLiteral("132.163.96.2"), QStringLiteral("132.163.96.3"),
    };
}

void TTimeUpdate::SetServerIPs(const QStringList& servers)
{
    m_serverIPs = servers;
    if (m_serverIPIndex >= m_serverIPs.size())
        m_serverIPIndex = 0;
}

void TTimeUpdate::SetTryNumber(quint8 value)
{
    m_tryNumber = quint8(qMin<qsizetype>(value, m_serverIPs.size()));
}

void TTimeUpdate::SetServerIPIndex(qint32 value)
{
    if (value >= 0 && value < m_serverIPs.size())
        m_serverIPIndex = value;
}

void TTimeUpdate::PickRandomServer()
{
    if (!m_serverIPs.isEmpty())
        m_serverIPIndex = qint32(m_random.bounded(qint32(m_serverIPs.size())));
}

void TTimeUpdate::UpdateNow()
{
    // A plain loop of attempts; the counter is wider than TryNumber, so even
    // 255 attempts end.
    m_attempts = 0;
    for (;;) {
        ThrowIfAborted();
        ++m_attempts;
        if (m_attempts > m_tryNumber) {
            if (OnUpdateFail)
                OnUpdateFail(this);
            return;
        }
        std::optional<QByteArray> answer;
        if (m_serverIPIndex >= 0 && m_serverIPIndex < m_serverIPs.size())
            answer = AskServer(m_serverIPs.at(m_serverIPIndex));
        ThrowIfAborted();
        const QDateTime serverTime = answer ? ReadAnswer(*answer) : QDateTime();
        if (!serverTime.isValid()) {
            // Unreachable, broken off, too slow, too long or empty: next server.
            PickRandomServer();
            continue;
        }
        m_serverTime = EncodeDateTime(serverTime.date().year(), serverTime.date().month(), serverTime.date().day(),
                                      serverTime.time().hour(), serverTime.time().minute(), serverTime.time().second());
        if (!m_updateComputerTime)
            return;
        SetComputerTime(serverTime);
        return;
    }
}

void TTimeUpdate::ThrowIfAborted() const
{
    if (m_aborted.load())
        throw EAbort();
}

std::optional<QByteArray> TTimeUpdate::AskServer(const QString& address) const
{
    const auto ip = ParseIPv4Address(address);
    if (!ip)
        return std::nullopt;
    // One deadline for connecting and reading together; Qt's own buffer holds
    // no more than one byte beyond the limit.
    const QDeadlineTimer deadline(m_timeOut);
    QTcpSocket socket;
    socket.setReadBufferSize(MaxAnswerSize + 1);
    socket.connectToHost(QHostAddress(*ip), m_port);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return std::nullopt;
    QByteArray answer;
    for (;;) {
        answer += socket.readAll();
        if (answer.size() > MaxAnswerSize)
            return std::nullopt;
        if (socket.state() == QAbstractSocket::UnconnectedState)
            return answer; // the server closed: that is the whole answer
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || m_aborted.load())
            return std::nullopt;
        // Short waits, so an abort is seen soon; a wait that merely ran out
        // leaves the connection as it was.
        if (!socket.waitForReadyRead(int(qMin<qint64>(left, AbortCheckMs)))) {
            if (socket.error() == QAbstractSocket::SocketTimeoutError &&
                socket.state() == QAbstractSocket::ConnectedState)
                continue;
            if (socket.error() != QAbstractSocket::RemoteHostClosedError)
                return std::nullopt;
            answer += socket.readAll();
            return answer.size() > MaxAnswerSize ? std::nullopt : std::optional<QByteArray>(answer);
        }
    }
}

void TTimeUpdate::SetComputerTime(const QDateTime& serverTime)
{
    try {
        // The clock takes the server's date, hour and minute, and keeps its
        // own seconds and milliseconds.
        int hour = 0, minute = 0, second = 0, msec = 0;
        DecodeTime(m_clock.Now(), hour, minute, second, msec);
        const QDateTime local = serverTime.addSecs(qint64(m_hourDif) * 3600);
        if (!local.isValid())
            throw EConvertError(QStringLiteral("Diferença de horas fora do calendário."));
        const TDateTime value = EncodeDateTime(local.date().year(), local.date().month(), local.date().day(),
                                               local.time().hour(), local.time().minute(), second, msec);
        if (BeforeUpdate)
            BeforeUpdate(this);
        // A clock the system refuses to set is a failed update, not a set one.
        std::string error;
        if (!m_clock.SetLocalTime(value, error))
            throw Exception(QString::fromStdString(error));
    } catch (...) {
        if (OnUpdateFail)
            OnUpdateFail(this);
        return;
    }
    if (OnUpdateTime)
        OnUpdateTime(this);
}
