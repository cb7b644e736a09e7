/*
 * Turns each connection the detector reports into one access record of cdsAcessos and keeps it
 * current until the connection ends. On connect it appends the record, keeps its bookmark in the
 * shared state, arms the timers and charges the first pulse; every 15th poll rewrites the end and
 * duration and recalculates; on disconnect it writes the final figures, tells the cost and may
 * show the summary. The calculator reads the record's span in PhoneTax1NeedData and writes cost,
 * savings and pulses back in PhoneTax1AfterCalculate. Each step moves to the record by its
 * bookmark first, since the table's cursor may have moved between handlers.
 */
#include "app/ConnectionTracking.h"

#include "app/EngineWindows.h"
#include "app/TrayIcon.h"
#include "app/uUtil.h"
#include "components/PhoneTax.h"
#include "core/Currency.h"
#include "core/Format.h"
#include "core/UserDialogs.h"
#include "data/uDM.h"
#include "platform/Platform.h"

#include <QAction>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcTracking, "pulsim.tracking", QtWarningMsg)

namespace {

// The start of a connection is put this long before the poll that saw it.
constexpr TDateTime DetectionDelay = 5.0 / 86400.0;
// The record is refreshed on every 15th poll of the detector.
constexpr int PollsPerRefresh = 15;

// Posts only an edit, or also an insert when `orInserting`; a table left browsing posts nothing.
void PostIfEditing(TTable& table, bool orInserting)
{
    if (table.State() == TDataSetState::Edit || (orInserting && table.State() == TDataSetState::Insert))
        table.Post();
}

} // namespace

TConnectionTracking::TConnectionTracking(TDM& dm, platform::IClock& clock, platform::ISystemInfo& systemInfo,
                                         TConnectionState& state, TPhoneTax& PhoneTax1, TTrayIcon& TrayIcon,
                                         ISummaryWindow& summary, QAction& Programardesconexo1, const TTimers& timers)
    : m_dm(dm)
    , m_clock(clock)
    , m_systemInfo(systemInfo)
    , m_state(state)
    , PhoneTax1(PhoneTax1)
    , TrayIcon(TrayIcon)
    , m_summary(summary)
    , Programardesconexo1(Programardesconexo1)
    , m_timers(timers)
{
}

void TConnectionTracking::GotoConnectionRecord()
{
    // Needs a live bookmark; the poll and disconnect handlers check for 0 before coming here.
    m_dm.cdsAcessos->GotoBookmark(m_state.ConnectionRecord);
}

void TConnectionTracking::FreezeAccessViews(bool frozen)
{
    // Repeated calls with the same value do nothing, so DisableControls and EnableControls stay
    // paired and never nest.
    if (frozen == m_viewsFrozen)
        return;
    m_viewsFrozen = frozen;
    if (frozen)
        m_dm.cdsAcessos->DisableControls();
    else
        m_dm.cdsAcessos->EnableControls();
}

void TConnectionTracking::NetDetect1Connect(QObject*)
{
    TrayIcon.SetIconIndex(0);
    TrayIcon.SetAnimate(true);
    m_dm.cdsAcessos->SetIndexName(QString());
    SetEditingControlsEnabled(false);
    // A tampering repeat asked during the previous connection does not carry over to this one.
    m_state.RepeatAfterTamper = false;
    m_dm.OpenTables();
    NotifyUser(QStringLiteral("Esta conexão está sendo monitorada pelo Pulsim ."));
    m_state.PollCount = 0;
    // With Now at 10:00:05 the start is 10:00:00 and the end 10:00:05, so the new record's
    // duration is five seconds.
    m_state.ConnectionStart = m_clock.Now() - DetectionDelay;
    m_state.ConnectionEnd = m_state.ConnectionStart + DetectionDelay;

    StartConnectionRecord();
    ArmTimers();

    PhoneTax1.Calculate();

    // The first calculation spans from the calculator's previous start; the
    // connection has just begun, so it costs its first pulse.
    GotoConnectionRecord();
    TTable* acessos = m_dm.cdsAcessos;
    acessos->Edit();
    m_dm.cdsAcessosCusto->SetAsFloat(m_dm.Setting(m_dm.cdsConfigTarifaSelecionada).AsFloat());
    m_dm.cdsAcessosEconomia->SetAsFloat(0);
    m_dm.cdsAcessosPulsos->SetAsInteger(1);
    PostIfEditing(*acessos, true);

    Programardesconexo1.setEnabled(true);
    qCInfo(lcTracking) << "connection began, record" << m_state.ConnectionRecord;

    const QString user = LoggedOnUserName(m_systemInfo);
    // The guard timer starts only when blocking is on and the logged-on user is not on the allowed
    // list.
    if (m_dm.Setting(m_dm.cdsConfigBloquearInternet).AsBoolean() && !IsAllowedUser(m_dm, user))
        m_timers.TimerConexaoPirata.start();
    // The blocked-hours timer starts only when that setting is on and the connection began outside
    // the reduced-rate time.
    if (m_dm.Setting(m_dm.cdsConfigBloquearHorarioMulti).AsBoolean() && !PhoneTax1.IsReducedRateTime(m_clock.Now()))
        m_timers.TimerHorarioBloqueado.start();
}

void TConnectionTracking::StartConnectionRecord()
{
    // The views stay frozen from here until the disconnect handler unfreezes them.
    FreezeAccessViews(true);
    TTable* acessos = m_dm.cdsAcessos;
    acessos->Append();
    m_dm.cdsAcessosUsuario->SetAsString(LoggedOnUserName(m_systemInfo));
    m_dm.cdsAcessosInicio->SetAsDateTime(m_state.ConnectionStart);
    m_dm.cdsAcessosFim->SetAsDateTime(m_state.ConnectionEnd);
    m_dm.cdsAcessosDuracao->SetAsFloat(m_state.ConnectionEnd - m_state.ConnectionStart);
    acessos->Post();
    // The bookmark is taken after Post, so it names the record as stored; the reference is read
    // only once the record exists.
    m_state.ConnectionRecord = acessos->GetBookmark();
    m_state.ConnectReference = m_clock.Now();
}

void TConnectionTracking::ArmTimers()
{
    const int wait = m_dm.Setting(m_dm.cdsConfigTempoEspera).AsInteger();
    // The setting is in seconds: a wait of 60 gives 60000 ms here and 90000 ms for the tariff
    // timer below.
    m_timers.TimerDataHora.setInterval(wait * 1000);
    if (m_dm.Setting(m_dm.cdsConfigAtualizarHora).AsBoolean())
        m_timers.TimerDataHora.start();
    else
        m_timers.TimerDataHora.stop();
    m_timers.TimerTarifa.setInterval(wait * 1000 + 30000);
    if (m_dm.Setting(m_dm.cdsConfigAtualizarTarifa).AsBoolean())
        m_timers.TimerTarifa.start();
    else
        m_timers.TimerTarifa.stop();
}

void TConnectionTracking::WriteConnectionEnd()
{
    // One reading of the clock for both, so the record's end minus its start
    // is exactly its duration.
    m_state.ConnectionEnd = m_clock.Now();
    GotoConnectionRecord();
    TTable* acessos = m_dm.cdsAcessos;
    acessos->Edit();
    m_dm.cdsAcessosFim->SetAsDateTime(m_state.ConnectionEnd);
    m_dm.cdsAcessosDuracao->SetAsFloat(m_state.ConnectionEnd - m_state.ConnectionStart);
    PostIfEditing(*acessos, true);
}

void TConnectionTracking::NetDetect1Connection(QObject*)
{
    ++m_state.PollCount;
    // Polls 1 to 14 return here; the 15th refreshes and starts the count again.
    if (m_state.PollCount != PollsPerRefresh)
        return;
    m_state.PollCount = 0;
    // The count is reset even without a record, so polls between connections do not pile up.
    if (!m_state.ConnectionRecord)
        return;
    WriteConnectionEnd();
    PhoneTax1.Calculate();
    if (m_summary.SummaryExists())
        m_summary.RefreshSummary();
}

void TConnectionTracking::NetDetect1Disconnect(QObject*)
{
    TrayIcon.SetIconIndex(0);
    TrayIcon.SetAnimate(false);
    m_timers.TimerDataHora.stop();
    m_timers.TimerDetectaMudancaHora.stop();
    SetEditingControlsEnabled(true);
    Programardesconexo1.setEnabled(false);

    // Whatever happens to the final figures, the views follow the table again
    // and the connection is over.
    struct Finish {
        TConnectionTracking* tracking;
        ~Finish()
        {
            tracking->FreezeAccessViews(false);
            tracking->m_state.ConnectionRecord = 0;
        }
    } finish{this};

    if (!m_state.ConnectionRecord)
        return;
    WriteConnectionEnd();
    PhoneTax1.Calculate();

    GotoConnectionRecord();
    qCInfo(lcTracking) << "connection ended, record" << m_state.ConnectionRecord << "pulses"
                       << m_dm.cdsAcessosPulsos->AsInteger();
    NotifyUser(QStringLiteral("Essa conexão lhe custou R$ ") +
               FormatFloat(QStringLiteral("0.0000"), m_dm.cdsAcessosCusto->AsFloat()) + QStringLiteral(" ."));
    GotoConnectionRecord();
    if (m_dm.Setting(m_dm.cdsConfigInformarGastos).AsBoolean()) {
        if (m_summary.SummaryVisible())
            m_summary.CloseSummary();
        m_summary.ShowSummary();
    }
}

void TConnectionTracking::PhoneTax1NeedData(QObject*)
{
    GotoConnectionRecord();
    PhoneTax1.SetInicioConexao(m_dm.cdsAcessosInicio->AsDateTime());
    PhoneTax1.SetFimConexao(m_dm.cdsAcessosFim->AsDateTime());
    PhoneTax1.SetValorPulso(Currency::FromDouble(m_dm.Setting(m_dm.cdsConfigTarifaSelecionada).AsFloat()));
    // Only the low byte is kept, so a setting of 300 reaches the calculator as 44.
    PhoneTax1.SetMinPorPulso(static_cast<quint8>(m_dm.Setting(m_dm.cdsConfigMinutosPulso).AsInteger() & 0xFF));
}

void TConnectionTracking::PhoneTax1AfterCalculate(QObject*)
{
    GotoConnectionRecord();
    TTable* acessos = m_dm.cdsAcessos;
    acessos->Edit();
    m_dm.cdsAcessosCusto->SetAsFloat(PhoneTax1.Custo().ToDouble());
    m_dm.cdsAcessosEconomia->SetAsFloat(PhoneTax1.Economia().ToDouble());
    // The calculator's own count: dividing the cost by the tariff has no
    // answer at a tariff of zero and loses pulses at one of five decimals.
    m_dm.cdsAcessosPulsos->SetAsInteger(int(PhoneTax1.Pulsos()));
    // Only an edit is posted here; an insert is left as it is.
    PostIfEditing(*acessos, false);
}

void TConnectionTracking::SetEditingControlsEnabled(bool enabled)
{
    m_editingEnabled = enabled;
    // Switches whose window was destroyed are dropped first, so no switch of a deleted window is
    // called; the value is kept for EditingControlsEnabled.
    std::erase_if(m_controlSwitches, [](const ControlSwitch& s) { return s.window.isNull(); });
    for (const ControlSwitch& s : m_controlSwitches)
        s.setEnabled(enabled);
}

void TConnectionTracking::RegisterEditingControls(QObject* window, std::function<void(bool)> setEnabled)
{
    // Registering does not call the switch, so the window's controls keep their state until the
    // next SetEditingControlsEnabled.
    m_controlSwitches.push_back({window, std::move(setEnabled)});
}
