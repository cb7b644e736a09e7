#include "app/AccessPolicy.h"

#include "app/HangUp.h"
#include "app/SystemRestrictions.h"
#include "app/uUtil.h"
#include "components/ModemControl.h"
#include "components/PhoneTax.h"
#include "core/Errors.h"
#include "core/UserDialogs.h"
#include "data/uDM.h"
#include "platform/Platform.h"

#include <QLoggingCategory>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

Q_LOGGING_CATEGORY(lcPolicy, "pulsim.policy", QtWarningMsg)

namespace {

const QChar Quote = QLatin1Char('"');

} // namespace

TAccessPolicy::TAccessPolicy(TDM& dm, platform::IClock& clock, platform::ISystemInfo& systemInfo,
                             platform::IRegistry& registry, platform::IOtherWindows& otherWindows,
                             TConnectionState& state, TPhoneTax& PhoneTax1, TModemControl& ModemControl1,
                             THangUp& hangUp, const TTimers& timers, TActions actions)
    : m_dm(dm)
    , m_clock(clock)
    , m_systemInfo(systemInfo)
    , m_registry(registry)
    , m_otherWindows(otherWindows)
    , m_state(state)
    , PhoneTax1(PhoneTax1)
    , ModemControl1(ModemControl1)
    , m_hangUp(hangUp)
    , m_timers(timers)
    , m_actions(std::move(actions))
{
}

bool TAccessPolicy::Flag(const TField* field) const
{
    return m_dm.Setting(field).AsBoolean();
}

// ---- The access policy ----

void TAccessPolicy::ApplyAccessPolicy()
{
    const QString user = LoggedOnUserName(m_systemInfo);
    if (Flag(m_dm.cdsConfigBloquearInternet) && !IsAllowedUser(m_dm, user)) {
        if (ModemControl1.Block())
            NotifyUser(QStringLiteral("O acesso à internet está bloqueado. O usuário logado ") + Quote + user + Quote +
                       QStringLiteral(" não tem permissão para acessar a internet."));
        else
            NotifyUser(QStringLiteral("O usuário logado não possui permissão para acessar à internet. Porém, não foi "
                                      "possível bloquear o modem. Verifique se a configuração da porta do modem "
                                      "está correta."));
    } else {
        if (ModemControl1.Unblock())
            NotifyUser(QStringLiteral("Oi ") + user +
                       QStringLiteral(". Seja bem-vindo(a)! O acesso à internet está liberado."));
        else
            NotifyUser(QStringLiteral("O usuário logado possui permissão para acessar à internet. Porém, não foi "
                                      "possível desbloquear o modem. Verifique se a configuração da porta do modem "
                                      "está correta."));
    }
    if (Flag(m_dm.cdsConfigBloquearHorarioMulti) && !PhoneTax1.IsReducedRateTime(m_clock.Now())) {
        if (ModemControl1.Block())
            NotifyUser(QStringLiteral(
                "Acesso à internet bloqueado. Não é permitido acessar em horários com multimedição de pulsos."));
        else
            NotifyUser(QStringLiteral("Não é permitido acessar a internet em horários com multimedição de pulsos. "
                                      "Porém, não foi possível bloquear o modem."));
    }
    qCInfo(lcPolicy).noquote() << "access policy applied for" << user << "- modem"
                               << (ModemControl1.Blocked() ? "blocked" : "free") << "on" << ModemControl1.COMPort()
                               << ModemControl1.LastError();
}

// ---- The guards ----

void TAccessPolicy::GuardTick(QTimer& guard, const QString& notice)
{
    // Inside the wait for a line to drop (this guard's own, the other
    // guard's or the scheduled hang-up's) the lines are being cut already:
    // a tick there would only repeat the notice and try the port too early.
    if (m_hangUp.Busy())
        return;
    std::exception_ptr hangUpError;
    try {
        const THangUpAllResult result = m_hangUp.HangUpAll();
        if (result.Skipped)
            return;
        m_hangUpFailing = false;
        qCInfo(lcPolicy).noquote() << guard.objectName() << "hung up" << result.Listed << "line(s)," << result.NotGone
                                   << "still up, listing result" << result.ListError;
    } catch (...) {
        // The modem is blocked all the same: that is what keeps the next
        // call from being made.
        hangUpError = std::current_exception();
    }
    NotifyUser(notice);
    if (ModemControl1.Block())
        guard.stop();
    else
        qCInfo(lcPolicy).noquote() << guard.objectName() << "could not block the modem:" << ModemControl1.LastError();
    if (hangUpError && !m_hangUpFailing) {
        m_hangUpFailing = true;
        std::rethrow_exception(hangUpError);
    }
}

void TAccessPolicy::TimerConexaoPirataTimer()
{
    GuardTick(m_timers.TimerConexaoPirata,
              QStringLiteral("Desconexão automática... O usuário logado não tem permissão para acessar a internet."));
}

void TAccessPolicy::TimerHorarioBloqueadoTimer()
{
    GuardTick(m_timers.TimerHorarioBloqueado, QStringLiteral("Desconexão automática... O acesso à internet está "
                                                             "bloqueado em horários com multimedição de pulsos."));
}

// ---- The clock-tampering check ----

void TAccessPolicy::TimerDetectaMudancaHoraTimer()
{
    // Only a clock set back before the last successful update is caught; a
    // clock set forward is not.
    if (!(m_clock.Now() < m_state.TamperReference))
        return;
    m_timers.TimerDetectaMudancaHora.stop();
    NotifyUser(QStringLiteral("Uma mudança de data/hora não autorizada foi detectada e registrada no log de operações. "
                              "A data/hora será atualizada novamente."));
    m_state.RepeatAfterTamper = true;
    if (m_actions.UpdateNow)
        m_actions.UpdateNow();
}

// ---- The date/time window watch ----

QString TAccessPolicy::DateTimeWindowTitle() const
{
    return IsOldWindows() ? QStringLiteral("Propriedades de Data/hora") : QStringLiteral("Propriedades de Data e hora");
}

void TAccessPolicy::WatchDateTimeWindow()
{
    std::string error;
    std::vector<std::uint64_t> windows;
    bool done = m_otherWindows.FindByTitle(DateTimeWindowTitle().toStdString(), windows, error);
    if (done && !windows.empty()) {
        // Told on every tick while the window stays open.
        NotifyUser(QStringLiteral("A alteração de Data e hora foi desabilitada pelo administrador do Pulsim. "
                                  "Pressione \"ESC\" para fechar a janela de propriedades de Data e hora."));
        for (const std::uint64_t window : windows)
            done = m_otherWindows.Disable(window, error) && done;
    }
    if (done) {
        m_watchFailing = false;
        return;
    }
    // A desktop that gives no means to do it (Wayland, say) never will: told
    // once, not twice a second for as long as the option stays on. A failure
    // after a pass that worked is told again.
    qCInfo(lcPolicy).noquote() << "date/time window watch:" << QString::fromStdString(error);
    if (m_watchFailing)
        return;
    m_watchFailing = true;
    NotifyUser(QStringLiteral("Não foi possível desabilitar a janela de Propriedades de Data e hora."));
}

// ---- The system restrictions and the security tick ----

bool TAccessPolicy::IsOldWindows() const
{
    return ::IsOldWindows(m_systemInfo);
}

void TAccessPolicy::SetDosPromptBlocked(bool blocked)
{
    ::SetDosPromptBlocked(m_registry, blocked);
}

void TAccessPolicy::ApplyHideOption(bool hide)
{
    ::ApplyHideOption(m_registry, m_systemInfo, hide);
}

void TAccessPolicy::TimerSegurancaTimer()
{
    QStringList failures;
    const auto attempt = [&failures](const std::function<void()>& step) {
        try {
            step();
        } catch (const Exception& e) {
            failures << e.Message();
        }
    };
    attempt([this] { SetDosPromptBlocked(Flag(m_dm.cdsConfigBloquearMSDOS)); });
    if (m_actions.SetRunAtStartup)
        attempt([this] { m_actions.SetRunAtStartup(Flag(m_dm.cdsConfigAbrirComWindows)); });
    if (failures.isEmpty()) {
        m_registryFailing = false;
        return;
    }
    // A store that cannot be written stays so for a while: its error box
    // comes once, not every second.
    if (m_registryFailing)
        return;
    m_registryFailing = true;
    throw Exception(failures.join(QLatin1Char('\n')));
}
