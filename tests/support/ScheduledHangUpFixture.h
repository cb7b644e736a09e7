#pragma once

#include "app/ConnectionState.h"
#include "app/HangUp.h"
#include "app/ScheduledHangUp.h"
#include "components/DialUp.h"
#include "components/NetDetect.h"
#include "core/DateTime.h"
#include "platform/fake/FakePlatform.h"
#include "tests/support/DialogRecorder.h"

#include <QTimer>

#include <cstdint>
#include <string>

// The scheduled hang-up on a fake platform of the test's: the detector, the
// dial-up access and the hang-up routine it drives, wired the way the engine
// wires them, and TimerDesconexao (stopped; tests call its tick). The power
// switch only counts requests.
class ScheduledHangUpParts {
public:
    platform::FakePlatform& m_fake;
    TConnectionState state;
    TNetDetect NetDetect1{m_fake.Connectivity()};
    TDialUp DialUp1{m_fake.DialUp()};
    THangUp hangUp{DialUp1};
    QTimer TimerDesconexao;
    TScheduledHangUp flow{m_fake.Clock(), m_fake.Power(), m_fake.SystemInfo(), state,
                          NetDetect1,     hangUp,         TimerDesconexao};

    explicit ScheduledHangUpParts(platform::FakePlatform& platform)
        : m_fake(platform)
    {
        TimerDesconexao.setInterval(1000);
        // The detector changes its state only for a handler (the engine's
        // connection tracking, which plays no part here).
        NetDetect1.OnConnect = NetDetect1.OnDisconnect = [](QObject*) {};
        DialUp1.SetLanguage(TRasLanguage::ralgPortuguese);
        DialUp1.OnActiveConnection = [this](QObject* sender, quint32 handle, TRasConnStatus& status,
                                            const QString& text, const QString& entry, const QString& type,
                                            const QString& device) {
            hangUp.DialUp1ActiveConnection(sender, handle, status, text, entry, type, device);
        };
    }

    // A line comes up: the dial-up service lists it and the detector's next
    // poll (run here) reports the connection. Answers the line's handle.
    std::uint32_t LineUp(const std::string& entryName = "Provedor")
    {
        const std::uint32_t line = m_fake.DialUp().AddLink(entryName);
        m_fake.Connectivity().SetFlags(platform::ConnectionModem);
        NetDetect1.Poll();
        return line;
    }
    // The line drops by itself and the detector's next poll sees it.
    void LineDown(std::uint32_t line)
    {
        m_fake.DialUp().DropLink(line);
        m_fake.Connectivity().SetFlags(0);
        NetDetect1.Poll();
    }
};

// The fake platform and the recorded dialogs a test of the flow stands on.
struct RecordedFakePlatform {
    DialogRecorder dialogs;
    platform::FakePlatform fake;
};

// The flow alone at a chosen moment (Monday 04/03/2024 07:00 by default).
class ScheduledHangUpFixture : public RecordedFakePlatform, public ScheduledHangUpParts {
public:
    explicit ScheduledHangUpFixture(TDateTime now = EncodeDateTime(2024, 3, 4, 7, 0, 0))
        : ScheduledHangUpParts(fake)
    {
        fake.Clock().SetNow(now);
    }
};
