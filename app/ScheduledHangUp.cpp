#include "app/ScheduledHangUp.h"

#include "app/HangUp.h"
#include "components/NetDetect.h"
#include "core/UserDialogs.h"
#include "platform/Platform.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcSchedule, "pulsim.schedule", QtWarningMsg)

TScheduledHangUp::TScheduledHangUp(platform::IClock& clock, platform::IPower& power, platform::ISystemInfo& systemInfo,
                                   TConnectionState& state, TNetDetect& NetDetect1, THangUp& hangUp,
                                   QTimer& TimerDesconexao)
    : m_clock(clock)
    , m_power(power)
    , m_systemInfo(systemInfo)
    , m_state(state)
    , NetDetect1(NetDetect1)
    , m_hangUp(hangUp)
    , TimerDesconexao(TimerDesconexao)
{
}

bool TScheduledHangUp::HangUpPending() const
{
    return TimerDesconexao.isActive();
}

bool TScheduledHangUp::ScheduleHangUp(TDateTime moment, bool shutDownAfterwards)
{
    if (!(m_clock.Now() < moment))
        return false;
    TimerDesconexao.start();
    m_state.ScheduledHangUpTime = moment;
    m_state.ShutDownAfterHangUp = shutDownAfterwards;
    qCInfo(lcSchedule) << "hang-up scheduled for" << moment << "power-off" << shutDownAfterwards;
    return true;
}

void TScheduledHangUp::CancelScheduledHangUp()
{
    TimerDesconexao.stop();
    m_state.ScheduledHangUpTime = 0;
    m_state.ShutDownAfterHangUp = false;
    qCInfo(lcSchedule) << "schedule cancelled";
}

void TScheduledHangUp::TimerDesconexaoTimer()
{
    // Only a running watch acts: after a cancel the moment is 0, which every
    // clock reading has passed.
    if (!TimerDesconexao.isActive() || m_clock.Now() < m_state.ScheduledHangUpTime)
        return;
    // Stopped first: the hang-up lets other ticks run while it waits for the
    // line to drop, and this one must not come round again meanwhile.
    TimerDesconexao.stop();
    if (!NetDetect1.Connected()) {
        qCInfo(lcSchedule) << "scheduled moment reached with no connection";
        return;
    }
    const THangUpAllResult result = m_hangUp.HangUpAll();
    qCInfo(lcSchedule) << "scheduled hang-up: lines" << result.Listed << "still up" << result.NotGone
                       << "already under way" << result.Skipped;
    if (m_state.ShutDownAfterHangUp)
        ShutDownComputer();
}

void TScheduledHangUp::ShutDownComputer()
{
    // Switching off once asked whether the system belonged to the family that
    // needs the shutdown right enabled first. On Linux there is one way for
    // every system: systemd-logind is asked whether this user may switch the
    // machine off (which answers the question of the right) and then to do
    // it, so the version text decides nothing here. Each step that fails is
    // told with the message of the step closest to it.
    const platform::PowerOffResult result = m_power.PowerOff();
    if (result.outcome != platform::PowerOffOutcome::Started)
        qCWarning(lcSchedule) << "power-off failed:" << result.detail.c_str();
    switch (result.outcome) {
    case platform::PowerOffOutcome::Started: return;
    case platform::PowerOffOutcome::NoSessionManager:
        ShowInfo(QStringLiteral("Falha ao abrir configuração do direito de desligamento."));
        return;
    case platform::PowerOffOutcome::NotAvailable:
        ShowInfo(QStringLiteral("Falha ao localizar direito de desligamento."));
        return;
    case platform::PowerOffOutcome::NotPermitted:
    case platform::PowerOffOutcome::Refused:
        ShowInfo(QStringLiteral("Falha ao alterar direito de desligamento."));
        return;
    }
}

QString TScheduledHangUp::WindowsVersionText()
{
    // On Linux the system info reports platform 2 with the kernel's major and
    // minor numbers, its patch level as the build and the distribution's own
    // name as the release: "Windows NT Version 6.1\r\n (Build 76: Debian
    // GNU/Linux 12 (bookworm))".
    QString platformName;
    switch (m_systemInfo.PlatformId()) {
    case 0: platformName = QStringLiteral("Win32s"); break;
    case 1: platformName = QStringLiteral("Windows 95"); break;
    case 2: platformName = QStringLiteral("Windows NT"); break;
    default: break;
    }
    return platformName + QStringLiteral(" Version ") + QString::number(m_systemInfo.MajorVersion()) +
           QLatin1Char('.') + QString::number(m_systemInfo.MinorVersion()) + QStringLiteral("\r\n (Build ") +
           QString::number(m_systemInfo.BuildNumber()) + QStringLiteral(": ") +
           QString::fromStdString(m_systemInfo.ReleaseText()) + QLatin1Char(')');
}
