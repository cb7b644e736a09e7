/*
 * Tests TNetDetect against a fake connectivity source, stepping its state machine by calling Poll
 * directly or by enabling its timer and waiting with QTRY. DetectorFixture hooks the three
 * handlers and records each event, in order, as its name plus whether Connected() held while it
 * ran. Tests then compare these lists to whole expected sequences. A global counter of events
 * raised without a sender is checked and reset by cleanup after every test function.
 */
#include "components/NetDetect.h"
#include "core/Errors.h"
#include "platform/fake/FakeConnectivity.h"
#include "tests/support/DialogRecorder.h"

#include <QSignalSpy>
#include <QTest>

#include <utility>

using platform::ConnectionLan;
using platform::ConnectionModem;
using platform::ConnectionModemBusy;
using platform::ConnectionProxy;

// Events raised without their sender since the last test ended.
int g_eventsWithoutSender = 0;

// A detector on fake connectivity that writes down its events in order.
class DetectorFixture {
public:
    // Declared before detector so it is constructed first; members are initialised in declaration
    // order, and the detector is built on this object.
    platform::FakeConnectivity connectivity;
    TNetDetect detector{connectivity};
    QStringList events;

    DetectorFixture()
    {
        // The lambdas capture this, so a fixture must stay where it was built; a copy would still
        // record into the original.
        detector.OnConnect = [this](QObject* sender) { Record(sender, "connect"); };
        detector.OnConnection = [this](QObject* sender) { Record(sender, "connection"); };
        detector.OnDisconnect = [this](QObject* sender) { Record(sender, "disconnect"); };
    }

    // An event without its sender is written down as such, so the test's
    // next look at the events fails there; it is also counted for the check
    // after each test, which catches one the test cleared unseen.
    void Record(QObject* sender, const char* name)
    {
        if (!sender)
            ++g_eventsWithoutSender;
        // The suffix is Connected() at the moment the handler runs: "connect+" means the flag was
        // already set before OnConnect fired, and "disconnect-" means it was already cleared.
        events << QString::fromLatin1(name) + (detector.Connected() ? QStringLiteral("+") : QStringLiteral("-")) +
                      (sender ? QString() : QStringLiteral(" without a sender"));
    }
};

class TestNetDetect final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // std::exchange zeroes the counter while returning the old value, so a failure here does not
    // leak its count into the next test.
    void cleanup() { QCOMPARE(std::exchange(g_eventsWithoutSender, 0), 0); }

    void newDetectorDefaults()
    {
        platform::FakeConnectivity connectivity;
        TNetDetect detector(connectivity);
        QVERIFY(!detector.Enabled());
        QCOMPARE(detector.Interval(), quint16(1000));
        QVERIFY(!detector.Connected());
        QVERIFY(!detector.DebugConnected());
        QVERIFY(!detector.Timer().isActive());
    }

    // Only the modem flag alone, or no flags at all, counts as online; LAN, proxy or busy
    // alongside the modem gives false, and a query answering offline wins over any flags.
    void isOnline_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<unsigned>("flags");
        QTest::addColumn<bool>("expected");
        QTest::addRow("modem") << true << unsigned(ConnectionModem) << true;
        QTest::addRow("offline") << false << 0u << false;
        QTest::addRow("lan only") << true << unsigned(ConnectionLan) << false;
        QTest::addRow("lan and modem") << true << unsigned(ConnectionLan | ConnectionModem) << false;
        QTest::addRow("proxy and modem") << true << unsigned(ConnectionProxy | ConnectionModem) << false;
        QTest::addRow("modem busy") << true << unsigned(ConnectionModem | ConnectionModemBusy) << false;
        QTest::addRow("online without flags") << true << 0u << true;
        QTest::addRow("query says offline despite flags") << false << unsigned(ConnectionModem) << false;
    }

    void isOnline()
    {
        QFETCH(bool, online);
        QFETCH(unsigned, flags);
        QFETCH(bool, expected);
        platform::FakeConnectivity connectivity;
        connectivity.SetState(online, flags);
        TNetDetect detector(connectivity);
        QCOMPARE(detector.IsOnline(), expected);
        // Debug mode forces IsOnline true whatever the fake reports.
        detector.SetDebugConnected(true);
        QVERIFY(detector.IsOnline());
    }

    void failingQueryIsOffline()
    {
        platform::FakeConnectivity connectivity;
        connectivity.SetFlags(ConnectionModem);
        // A failing query must read as offline, even with the modem flag set.
        connectivity.SetFailing(true);
        TNetDetect detector(connectivity);
        QVERIFY(!detector.IsOnline());
    }

    // The state table, poll by poll: what each poll finds and the events raised.
    void stateTable()
    {
        DetectorFixture f;
        // Offline to offline: no event.
        f.detector.Poll();
        QCOMPARE(f.events, QStringList());

        f.connectivity.SetFlags(ConnectionModem);
        // Offline to online raises only OnConnect; each later poll that stays online raises
        // OnConnection.
        f.detector.Poll();
        QCOMPARE(f.events, QStringList{"connect+"});

        f.detector.Poll();
        f.detector.Poll();
        QCOMPARE(f.events, (QStringList{"connect+", "connection+", "connection+"}));

        f.events.clear();
        f.connectivity.SetFlags(0);
        // While connected, a poll raises OnConnection before it finds the line gone, then
        // OnDisconnect in the same poll.
        f.detector.Poll();
        QCOMPARE(f.events, (QStringList{"connection+", "disconnect-"}));
        QVERIFY(!f.detector.Connected());

        f.events.clear();
        f.detector.Poll();
        QCOMPARE(f.events, QStringList());
    }

    void lineDropsBetweenTheTwoTests()
    {
        // Online at the first test, offline at the second: the connected state
        // raises OnConnection and then OnDisconnect in the same tick.
        DetectorFixture f;
        f.connectivity.SetFlags(ConnectionModem);
        f.detector.Poll();
        f.events.clear();
        // One poll in the connected state queries twice: the first answer is online, the second
        // offline.
        f.connectivity.QueueAnswers({{true, ConnectionModem}, {false, 0}});
        f.detector.Poll();
        QCOMPARE(f.events, (QStringList{"connection+", "disconnect-"}));
    }

    void connectedChangesOnlyWithItsEvent()
    {
        platform::FakeConnectivity connectivity;
        connectivity.SetFlags(ConnectionModem);
        TNetDetect detector(connectivity);
        detector.Poll();
        // Connected flips only when the matching handler is assigned and run, so with no OnConnect
        // the detector stays disconnected despite the modem.
        QVERIFY2(!detector.Connected(), "no OnConnect handler: never connected");

        detector.OnConnect = [](QObject*) {};
        detector.Poll();
        QVERIFY(detector.Connected());

        connectivity.SetFlags(0);
        detector.Poll();
        QVERIFY2(detector.Connected(), "no OnDisconnect handler: stays connected");
        detector.OnDisconnect = [](QObject*) {};
        detector.Poll();
        QVERIFY(!detector.Connected());
    }

    void lanWithModemIsOffline()
    {
        DetectorFixture f;
        f.connectivity.SetFlags(ConnectionLan | ConnectionModem);
        f.detector.Poll();
        f.detector.Poll();
        // LAN plus modem is offline, so repeated polls raise nothing.
        QCOMPARE(f.events, QStringList());
    }

    void debugConnectedSimulatesAConnection()
    {
        DetectorFixture f;
        f.detector.SetDebugConnected(true);
        f.detector.Poll();
        f.detector.Poll();
        f.detector.SetDebugConnected(false);
        f.detector.Poll();
        // Switching debug mode off acts like a dropped line.
        QCOMPARE(f.events, (QStringList{"connect+", "connection+", "connection+", "disconnect-"}));
    }

    void enabledDrivesTheTimer()
    {
        DetectorFixture f;
        // The interval is set before enabling, and the running timer takes it over (20 ms here).
        f.detector.SetInterval(20);
        QVERIFY(!f.detector.Timer().isActive());
        f.detector.SetEnabled(true);
        QVERIFY(f.detector.Timer().isActive());
        QCOMPARE(f.detector.Timer().interval(), 20);

        f.connectivity.SetFlags(ConnectionModem);
        // QTRY spins the event loop until timer ticks have raised the events.
        QTRY_COMPARE(f.events.value(0), QStringLiteral("connect+"));
        QTRY_VERIFY(f.events.size() >= 3);

        // Stopped, the state freezes: a connection that ends meanwhile is
        // reported by the first poll after polling resumes.
        f.detector.SetEnabled(false);
        f.events.clear();
        f.connectivity.SetFlags(0);
        // 100 ms is five intervals; no event may arrive while disabled.
        QTest::qWait(100);
        QCOMPARE(f.events, QStringList());
        QVERIFY(f.detector.Connected());
        f.detector.SetEnabled(true);
        QTRY_COMPARE(f.events, (QStringList{"connection+", "disconnect-"}));

        // An interval of 0 stops the timer even while enabled.
        f.detector.SetInterval(0);
        QVERIFY(!f.detector.Timer().isActive());
    }

    void throwingHandlerDoesNotStopPolling()
    {
        DialogRecorder recorder;
        DetectorFixture f;
        int connections = 0;
        f.detector.OnConnection = [&](QObject*) {
            ++connections;
            // The handler throws on every connected poll; the DialogRecorder collects the reported
            // message.
            throw EDatabaseError(QStringLiteral("cdsAcessos: Cannot perform this operation on a closed dataset"));
        };
        f.connectivity.SetFlags(ConnectionModem);
        f.detector.SetInterval(10);
        f.detector.SetEnabled(true);
        // Three or more calls prove the timer kept polling after exceptions.
        QTRY_VERIFY(connections >= 3);
        QVERIFY(f.detector.Connected());
        QVERIFY(f.detector.Timer().isActive());
        // The reported text ends with a period the thrown message lacks.
        QCOMPARE(recorder.Errors().value(0),
                 QStringLiteral("cdsAcessos: Cannot perform this operation on a closed dataset."));
    }
};

// QTEST_GUILESS_MAIN runs the tests with no GUI application; the .moc include is needed because
// the Q_OBJECT class lives in this .cpp.
QTEST_GUILESS_MAIN(TestNetDetect)
#include "tst_netdetect.moc"
