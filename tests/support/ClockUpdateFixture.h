#pragma once

#include "app/ClockUpdate.h"
#include "components/HKProgressBr.h"
#include "components/TimeUpdate.h"
#include "components/UpdateServer.h"
#include "core/Errors.h"
#include "tests/support/DaytimeServer.h"
#include "tests/support/TrackingFixture.h"

#include <QTest>

#include <atomic>
#include <cstdint>
#include <memory>
#include <semaphore>

// 1.1.1.1, the update server's address unless the registry names another.
inline constexpr std::uint32_t UpdateServerAddress = 0x01010101;

// The echo requests of the fake platform, held at the door on request: a
// held request waits until the test lets it through, so the test can act
// while the job waits on the network.
class GatedIcmp final : public platform::IIcmp {
public:
    explicit GatedIcmp(platform::IIcmp& inner)
        : m_inner(inner)
    {
    }

    void Close()
    {
        m_closed = true;
        m_opened = false;
    }
    void Open()
    {
        if (!m_opened.exchange(true))
            m_pass.release();
    }
    bool Waiting() const { return m_waiting.load(); }

    Handle CreateHandle() override { return m_inner.CreateHandle(); }
    platform::IcmpEchoReply SendEcho(Handle handle, std::uint32_t address, const std::string& payload,
                                     std::uint32_t timeoutMs) override
    {
        if (m_closed) {
            m_waiting = true;
            m_pass.acquire();
        }
        return m_inner.SendEcho(handle, address, payload, timeoutMs);
    }
    void CloseHandle(Handle handle) override { m_inner.CloseHandle(handle); }

private:
    platform::IIcmp& m_inner;
    bool m_closed = false; // set before the job starts
    std::atomic<bool> m_waiting{false};
    std::atomic<bool> m_opened{false};
    std::binary_semaphore m_pass{0};
};

// The clock update alone on the fake platform, on top of the connection
// tracking, wired the way the engine wires it: the Daytime client asks local
// servers, the update server's echo is answered by the fake platform.
//
// While a job runs, the test leaves the fake clock, the fake echo and the
// local servers' answers to the job: it only waits for the job's end.
class ClockFixture : public TrackingFixture {
public:
    GatedIcmp icmp{fake.Icmp()};
    TUpdateServer updateServer{fake.Registry()};
    std::unique_ptr<TTimeUpdate> TimeUpdate1;
    std::unique_ptr<THKProgressBar> HKPBDataHora;
    std::unique_ptr<TClockUpdate> clockUpdate;
    std::unique_ptr<DaytimeServer> server;

    ClockFixture()
    {
        EditConfig([](TDM& dm) {
            dm.cdsConfigAtualizarHora->SetAsBoolean(true);
            dm.cdsConfigTempoEspera->SetAsInteger(60);
            dm.cdsConfigFusoHorario->SetAsInteger(0);
            dm.cdsConfigHorarioVerao->SetAsBoolean(false);
            dm.cdsConfigDetectarMudancaHora->SetAsBoolean(true);
        });
        TimeUpdate1 = std::make_unique<TTimeUpdate>(fake.Clock());
        TimeUpdate1->SetRandomSeed(1);
        HKPBDataHora = std::make_unique<THKProgressBar>();
        HKPBDataHora->SetShowDialog(false);
        TimerDetectaMudancaHora.setInterval(1000);
        clockUpdate = std::make_unique<TClockUpdate>(dm, fake.Clock(), icmp, state, *detector, *calculator,
                                                     *TimeUpdate1, *HKPBDataHora, updateServer,
                                                     TClockUpdate::TTimers{TimerDataHora, TimerDetectaMudancaHora});
        HKPBDataHora->OnProcessItem = [this] { clockUpdate->HKPBDataHoraProcessItem(); };
        TimeUpdate1->BeforeUpdate = [this](QObject* s) { clockUpdate->TimeUpdate1BeforeUpdate(s); };
        TimeUpdate1->OnUpdateTime = [this](QObject* s) { clockUpdate->TimeUpdate1UpdateTime(s); };
        TimeUpdate1->OnUpdateFail = [this](QObject* s) { clockUpdate->TimeUpdate1UpdateFail(s); };
        QObject::connect(&TimerDataHora, &QTimer::timeout, &TimerDataHora,
                         Guarded([this] { clockUpdate->TimerDataHoraTimer(); }));
        fake.Icmp().SetStatus(UpdateServerAddress, platform::icmpstatus::Success);
    }

    ~ClockFixture()
    {
        // As the engine ends: a job still waiting is cut short and joined
        // before what it uses goes.
        TimeUpdate1->Abort();
        icmp.Open();
        HKPBDataHora.reset();
    }

    // The time servers: one local server behaving as `mode`, nine times in
    // the list; false when it could not listen.
    bool Serve(DaytimeServer::Mode mode, const QByteArray& answer = {}, quint16 timeOut = 3000)
    {
        server = std::make_unique<DaytimeServer>(mode, answer);
        AskServersOn(server->Port(), timeOut);
        return server->Ok();
    }

    // Connects, then stays online `seconds` (a poll a second).
    void OnlineFor(int seconds)
    {
        LineUp();
        Poll();
        StayOnline(seconds);
    }

    // Nine servers, all the local one on `port`, each answering alike.
    void AskServersOn(quint16 port, quint16 timeOut = 3000)
    {
        TimeUpdate1->SetServerIPs(QStringList(9, QStringLiteral("127.0.0.1")));
        TimeUpdate1->SetPort(port);
        TimeUpdate1->SetTimeOut(timeOut);
    }

    // A tick of TimerDataHora, then the wait for the job it started.
    void Tick()
    {
        clockUpdate->TimerDataHoraTimer();
        WaitForJob();
    }
    // A tick whose job then waits at the update server's echo until the
    // test calls icmp.Open().
    void TickHeldAtTheEcho()
    {
        icmp.Close();
        clockUpdate->TimerDataHoraTimer();
        QTRY_VERIFY(icmp.Waiting());
    }
    void WaitForJob() { QTRY_COMPARE_WITH_TIMEOUT(HKPBDataHora->RunningJobs(), 0, 30000); }

    // What this flow showed: the notices after the tracking's first one.
    QStringList ClockNotices() { return dialogs.Notices().mid(1); }
};
