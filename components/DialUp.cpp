#include "components/DialUp.h"

#include "core/Errors.h"

#include <QDeadlineTimer>
#include <QEventLoop>

#include <array>
#include <vector>

namespace {

// How often a hang-up looks whether its connection is gone yet.
constexpr int HangUpPollInterval = 50;

constexpr int TextsPerLanguage = 28;
using TStatusTexts = std::array<const char*, TextsPerLanguage>;

// The status texts of each language, k = 1..28 at index k - 1. The German,
// Czech, Polish and Slovak texts are not carried: those languages read empty.
const TStatusTexts EnglishTexts = {
    "Opening port",
    "Port opened",
    "Connecting device",
    "Device connected",
    "All devices connected",
    "Authenticating",
    "Authentication: notify",
    "Authentication: retry",
    "Authentication: callback",
    "Authentication: change password",
    "Authentication: projection",
    "Authentication: link speed",
    "Authentication: acknowledge",
    "Re-authenticating",
    "Authenticated",
    "Preparing for callback",
    "Waiting for modem reset",
    "Waiting for callback",
    "Projected",
    "Starting authentication",
    "Callback complete",
    "Logging on to network",
    "Interactive mode",
    "Retry authentication",
    "Callback set by caller",
    "Password expired",
    "Connected",
    "Disconnected",
};

const TStatusTexts PortugueseTexts = {
    "Abrindo a porta",
    "Porta aberta",
    "Conectando componente",
    "Componente conenctado",
    "Todos componentes conectados",
    "Iniciando autenticaçao",
    "Autenticaçao: enviando",
    "Autenticaçao: Reenviando",
    "Autenticaçao: Esperando",
    "Autenticaçao: senha incorreta",
    "Autenticaçao: enviando",
    "Autenticaçao: Velocidade da linha",
    "Autenticaçao: enviando",
    "Autenticaçao: Re-Autenticando",
    "Autenticado",
    "Preparando para callback",
    "Esperando Reset do modem",
    "Esperando callback",
    "Enviando",
    "Autenticaçao iniciada",
    "Callback completo",
    "Logando na rede",
    "Modo Interativo",
    "Re-autenticar",
    "Callback foi conf. pelo destino",
    "Senha inválida",
    "Conectado",
    "Desconectado",
};

// The text numbered `number` (base + k); empty when no text has that number.
QString TextNumbered(int number)
{
    const int k = number % 1000;
    if (k < 1 || k > TextsPerLanguage)
        return {};
    switch (number / 1000 - 1) {
    case int(TRasLanguage::ralgEnglish): return QString::fromUtf8(EnglishTexts[k - 1]);
    case int(TRasLanguage::ralgPortuguese): return QString::fromUtf8(PortugueseTexts[k - 1]);
    default: return {};
    }
}

// Counts a running hang-up wait for as long as it lasts.
class WaitScope {
public:
    explicit WaitScope(int& waits)
        : m_waits(waits)
    {
        ++m_waits;
    }
    ~WaitScope() { --m_waits; }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

private:
    int& m_waits;
};

} // namespace

TDialUp::TDialUp(platform::IDialUpService& service, QObject* parent)
    : QObject(parent)
    , m_service(service)
{
    m_asyncTimer.setInterval(1);
}

void TDialUp::SetLanguage(TRasLanguage language)
{
    m_language = language;
    m_textBase = (int(language) & 127) * 1000 + 1000;
}

void TDialUp::GetRasProc(const QString& Name)
{
    if (!m_loaded && !m_service.Load())
        throw Exception(QStringLiteral("Error opening rasapi.dll"));
    const std::string name = Name.toStdString();
    // Functions may be exported with the "A" suffix of the text-byte variant
    // or without it; the names asked for already carry it.
    if (m_service.HasFunction(name + "A") || m_service.HasFunction(name)) {
        m_loaded = true;
        return;
    }
    throw Exception(QStringLiteral("Function ") + Name + QStringLiteral(" not found!"));
}

unsigned TDialUp::GetActiveConnections(int& Count)
{
    Count = 0;
    GetRasProc(QStringLiteral("RasEnumConnectionsA"));
    std::vector<platform::DialUpLink> links;
    const unsigned result = m_service.EnumConnections(links);
    if (result != 0)
        return result;
    Count = int(links.size());
    for (const platform::DialUpLink& link : links) {
        GetRasProc(QStringLiteral("RasGetConnectStatusA"));
        // A fresh record for each connection, so a status query that fails
        // never shows the previous connection's state as this one's.
        platform::DialUpStatus reported;
        m_service.GetConnectStatus(link.handle, reported);
        TRasConnStatus status{int(reported.state), reported.error, QString::fromStdString(reported.deviceType),
                              QString::fromStdString(reported.deviceName)};
        const QString text = StatusText(status.State, status.Error);
        if (OnActiveConnection)
            OnActiveConnection(this, link.handle, status, text, QString::fromStdString(link.entryName),
                               QString::fromStdString(link.deviceType), QString::fromStdString(link.deviceName));
    }
    return 0;
}

bool TDialUp::IsGone(quint32 handle)
{
    platform::DialUpStatus status;
    return m_service.GetConnectStatus(handle, status) == platform::DialUpInvalidHandle;
}

unsigned TDialUp::HangUp(quint32 Handle)
{
    GetRasProc(QStringLiteral("RasHangUpA"));
    const unsigned result = m_service.HangUp(Handle);
    if (result != 0)
        return result;
    GetRasProc(QStringLiteral("RasGetConnectStatusA"));
    if (IsGone(Handle))
        return 0;

    // A line can take a few seconds to drop; one that never does must not keep
    // the program waiting for ever, and the windows must keep working meanwhile.
    const WaitScope scope(m_waits);
    const QDeadlineTimer deadline(m_hangUpTimeLimit);
    bool gone = false;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(HangUpPollInterval);
    connect(&poll, &QTimer::timeout, &loop, [&] {
        gone = IsGone(Handle);
        if (gone || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    loop.exec();
    return gone ? 0 : HangUpTimedOut;
}

QString TDialUp::ErrorText(unsigned code)
{
    if (code == HangUpTimedOut)
        return QStringLiteral("A conexão não foi encerrada no tempo de espera.");
    GetRasProc(QStringLiteral("RasGetErrorStringA"));
    return QString::fromStdString(m_service.ErrorString(code));
}

QString TDialUp::StatusText(int State, unsigned Error)
{
    if (Error != 0)
        return ErrorText(Error);
    int k = 0;
    if (State >= 0 && State <= 21)
        k = State + 1;
    else if (State >= 4096 && State <= 4099)
        k = State - 4096 + 23;
    else if (State >= 8192 && State <= 8193)
        k = State - 8192 + 27;
    else
        return {};
    return TextNumbered(m_textBase + k);
}
