#include "app/ClockUpdate.h"

#include "components/HKProgressBr.h"
#include "components/NetDetect.h"
#include "components/PhoneTax.h"
#include "components/TimeUpdate.h"
#include "components/UpdateServer.h"
#include "components/ping_funcs.h"
#include "core/Errors.h"
#include "core/UserDialogs.h"
#include "data/uDM.h"
#include "platform/Platform.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcClock, "pulsim.clock", QtWarningMsg)

namespace {

QString UpdatedNotice()
{
    return QStringLiteral("A data e a hora de seu computador foram atualizadas com sucesso.");
}

QString FailedNotice()
{
    return QStringLiteral("Não foi possível atualizar a data e a hora de seu computador. Se isso acontecer com "
                          "freqüência, entre em contato com o suporte.");
}

} // namespace

TClockUpdate::TClockUpdate(TDM& dm, platform::IClock& clock, platform::IIcmp& icmp, TConnectionState& state,
                           TNetDetect& NetDetect1, TPhoneTax& PhoneTax1, TTimeUpdate& TimeUpdate1,
                           THKProgressBar& HKPBDataHora, TUpdateServer& updateServer, const TTimers& timers)
    : m_dm(dm)
    , m_clock(clock)
    , m_icmp(icmp)
    , m_state(state)
    , NetDetect1(NetDetect1)
    , PhoneTax1(PhoneTax1)
    , TimeUpdate1(TimeUpdate1)
    , HKPBDataHora(HKPBDataHora)
    , m_updateServer(updateServer)
    , m_timers(timers)
{
}

int TClockUpdate::HourDifFor(int FusoHorario, bool HorarioVerao)
{
    return FusoHorario - (HorarioVerao ? 2 : 3);
}

bool TClockUpdate::OnMainThread(const std::function<void()>& step)
{
    bool done = false;
    HKPBDataHora.Synchronize([&] { done = RunGuarded(step); });
    return done;
}

void TClockUpdate::TimerDataHoraTimer()
{
    m_timers.TimerDataHora.stop();
    if (HKPBDataHora.RunningJobs() > 0) {
        // The update of a connection that has just ended is still waiting
        // on the network: the Daytime client makes one update at a time, so
        // this one starts when the timer comes round again.
        qCInfo(lcClock) << "clock update still running; the next one waits";
        m_timers.TimerDataHora.start();
        return;
    }
    HKPBDataHora.Execute(false);
}

void TClockUpdate::RepeatUpdate()
{
    if (HKPBDataHora.RunningJobs() > 0) {
        qCInfo(lcClock) << "clock update running; it serves as the repeat";
        return;
    }
    m_repeatOnly = true;
    HKPBDataHora.Execute(false);
}

void TClockUpdate::HKPBDataHoraProcessItem()
{
    // The repeat keeps the hours from UTC the connection's update set.
    if (m_repeatOnly.exchange(false)) {
        TimeUpdate1.UpdateNow();
        return;
    }
    bool connected = false;
    QString address;
    const bool read = OnMainThread([&] {
        if (m_dm.cdsConfig->Active())
            m_dm.cdsConfig->First();
        // A simulated connection does not count: the network must be there.
        connected = NetDetect1.Connected();
        if (connected)
            address = m_updateServer.ProbeAddress();
    });
    if (!read || !connected)
        return;

    if (!ServerReachable(m_icmp, address)) {
        OnMainThread([&] {
            qCInfo(lcClock) << "update server" << address << "did not answer; clock update again in"
                            << m_timers.TimerDataHora.interval() << "ms";
            m_timers.TimerDataHora.start();
        });
        return;
    }
    const bool offsetSet = OnMainThread([this] {
        const int hourDif = HourDifFor(m_dm.Setting(m_dm.cdsConfigFusoHorario).AsInteger(),
                                       m_dm.Setting(m_dm.cdsConfigHorarioVerao).AsBoolean());
        TimeUpdate1.SetHourDif(hourDif);
        qCInfo(lcClock) << "asking the time servers, hours from UTC:" << hourDif;
    });
    if (offsetSet)
        TimeUpdate1.UpdateNow();
}

void TClockUpdate::TimeUpdate1BeforeUpdate(QObject*)
{
    OnMainThread([this] { m_state.ClockBeforeUpdate = m_clock.Now(); });
}

void TClockUpdate::MoveRecordOntoNewClock()
{
    // One reading of the new clock for the start, the end and the duration:
    // the time that passed on the old clock between the record's first write
    // and the update is carried over exactly.
    const TDateTime now = m_clock.Now();
    if (!m_state.RepeatAfterTamper)
        m_state.ConnectionStart = now - (m_state.ClockBeforeUpdate - m_state.ConnectReference);
    m_state.ConnectionEnd = now;
    TTable* acessos = m_dm.cdsAcessos;
    acessos->GotoBookmark(m_state.ConnectionRecord);
    acessos->Edit();
    m_dm.cdsAcessosInicio->SetAsDateTime(m_state.ConnectionStart);
    m_dm.cdsAcessosFim->SetAsDateTime(m_state.ConnectionEnd);
    m_dm.cdsAcessosDuracao->SetAsFloat(m_state.ConnectionEnd - m_state.ConnectionStart);
    if (acessos->State() == TDataSetState::Edit)
        acessos->Post();
}

void TClockUpdate::HandSpanToCalculator()
{
    // The calculator takes no start later than the end it holds, nor an end
    // before its start, and the record's handlers write the start first. A
    // start moved past the calculator's last end (a clock that was behind,
    // or an update before the record's first refresh, while the calculator
    // still holds its previous call) would be refused, and the figures would
    // cover that old start up to the new end. The end goes first then.
    if (m_state.ConnectionStart > PhoneTax1.FimConexao()) {
        PhoneTax1.SetFimConexao(m_state.ConnectionEnd);
        PhoneTax1.SetInicioConexao(m_state.ConnectionStart);
    }
}

void TClockUpdate::TimeUpdate1UpdateTime(QObject*)
{
    OnMainThread([this] {
        // A connection that ended while the update waited on the network
        // keeps its finished record, and the tampering check, which watches
        // a connection, stays off.
        if (!m_state.ConnectionRecord) {
            qCInfo(lcClock) << "clock set after the connection ended";
            NotifyUser(UpdatedNotice());
            return;
        }
        MoveRecordOntoNewClock();
        HandSpanToCalculator();
        PhoneTax1.Calculate();
        qCInfo(lcClock) << "clock set; record" << m_state.ConnectionRecord << "now starts at"
                        << ToQDateTime(m_state.ConnectionStart).toString(Qt::ISODateWithMs);
        NotifyUser(UpdatedNotice());
        if (m_dm.Setting(m_dm.cdsConfigDetectarMudancaHora).AsBoolean()) {
            m_state.RepeatAfterTamper = false;
            m_state.TamperReference = m_clock.Now();
            m_timers.TimerDetectaMudancaHora.start();
        }
    });
}

void TClockUpdate::TimeUpdate1UpdateFail(QObject*)
{
    OnMainThread([] {
        qCInfo(lcClock) << "clock update failed";
        NotifyUser(FailedNotice());
    });
}
