/*
 * Tests TModemControl, whose Block takes a serial port and holds it and whose Unblock gives it
 * back. The tests run it against FakeSerialPorts, which records open and release calls and can
 * make a port missing or held by another program. BlockerFixture wires the three notification
 * handlers into one ordered event list. Each entry notes whether the component was blocked when
 * the handler ran and whether the sender was the component. The tests cover name checks in
 * SetCOMPort, repeated Block and Unblock, failures, renaming through OnNeedPort, handler
 * exceptions kept inside, and release on destruction.
 */
#include "components/ModemControl.h"
#include "platform/fake/FakeSerialPorts.h"
#include "tests/support/DialogRecorder.h"

#include <QTest>

#include <stdexcept>

namespace {

// A blocker on fake ports that writes down its events in order.
class BlockerFixture {
public:
    platform::FakeSerialPorts ports;
    // ports is declared first, so it is built before modem and destroyed after it.
    TModemControl modem{ports};
    QStringList events;

    BlockerFixture()
    {
        modem.OnOpenPort = [this](QObject* sender) { Record(sender, "open"); };
        modem.OnClosePort = [this](QObject* sender) { Record(sender, "close"); };
        modem.OnPortError = [this](QObject* sender) { Record(sender, "error"); };
    }

    // An event from anyone but the blocker is written down as such, so the
    // test's next look at the events fails there.
    void Record(QObject* sender, const char* name)
    {
        // For example, "close+" means OnClosePort fired with the port already held, and "open-"
        // means OnOpenPort fired after release.
        events << QString::fromLatin1(name) + (modem.Blocked() ? QStringLiteral("+") : QStringLiteral("-")) +
                      (sender == &modem ? QString() : QStringLiteral(" from another sender"));
    }
};

} // namespace

class TestModemControl final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newComponent()
    {
        platform::FakeSerialPorts ports;
        TModemControl modem(ports);
        QVERIFY(!modem.Blocked());
        QCOMPARE(modem.COMPort(), QStringLiteral("COM2"));
        // A handle of -1 means no port is held.
        QCOMPARE(modem.PortHandle(), -1);
        QVERIFY(ports.OpenCalls().empty());
    }

    // Accepted names come back upper-cased. A rejected one leaves COM2 rather than the COM5 set
    // just before, as the rows expect.
    void setCOMPort_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::addRow("lower case") << "com3"
                                    << "COM3";
        QTest::addRow("mixed case") << "cOm6"
                                    << "COM6";
        QTest::addRow("first") << "COM1"
                               << "COM1";
        QTest::addRow("COM7") << "COM7"
                              << "COM2";
        QTest::addRow("COM10") << "COM10"
                               << "COM2";
        QTest::addRow("empty") << ""
                               << "COM2";
        QTest::addRow("blank before") << " COM3"
                                      << "COM2";
        QTest::addRow("blank after") << "COM3 "
                                     << "COM2";
        QTest::addRow("two names") << "COM1,COM2"
                                   << "COM2";
        // Four characters of the list that name no port.
        QTest::addRow("piece across names") << ",COM"
                                            << "COM2";
        QTest::addRow("piece with comma") << "M1,C"
                                          << "COM2";
        QTest::addRow("other device") << "LPT1"
                                      << "COM2";
    }

    void setCOMPort()
    {
        QFETCH(QString, value);
        QFETCH(QString, stored);
        platform::FakeSerialPorts ports;
        TModemControl modem(ports);
        // Setting COM5 first shows that a rejected value yields COM2 and does not keep the earlier
        // name.
        modem.SetCOMPort(QStringLiteral("COM5"));
        modem.SetCOMPort(value);
        QCOMPARE(modem.COMPort(), stored);
        // Changing the name never opens a port.
        QVERIFY(ports.OpenCalls().empty());
    }

    // Block twice opens once; Unblock twice gives back once; events only on change.
    void blockAndUnblockAreIdempotent()
    {
        BlockerFixture f;
        f.modem.SetCOMPort(QStringLiteral("com3"));
        QVERIFY(f.modem.Block());
        QVERIFY(f.modem.Block());
        QVERIFY(f.modem.Blocked());
        QVERIFY(f.ports.HeldByUs("COM3"));
        QCOMPARE(f.ports.OpenCalls(), std::vector<std::string>{"COM3"});
        // The second Block raised no event and made no second open.
        QCOMPARE(f.events, QStringList{"close+"});
        QVERIFY(f.modem.PortHandle() >= 0);

        QVERIFY(f.modem.Unblock());
        QVERIFY(f.modem.Unblock());
        QVERIFY(!f.modem.Blocked());
        QVERIFY(!f.ports.HeldByUs("COM3"));
        QCOMPARE(f.ports.ReleaseCalls(), 1);
        // Unblock raised OnOpenPort once, after the port was released.
        QCOMPARE(f.events, (QStringList{"close+", "open-"}));
        QCOMPARE(f.modem.PortHandle(), -1);
    }

    void unblockOnAFreeComponentDoesNothing()
    {
        BlockerFixture f;
        // With nothing held, Unblock still returns true, releasing nothing and raising no event.
        QVERIFY(f.modem.Unblock());
        QVERIFY(f.events.isEmpty());
        QCOMPARE(f.ports.ReleaseCalls(), 0);
    }

    // A port another program holds: refused until it is free.
    void portInUseElsewhere()
    {
        BlockerFixture f;
        f.ports.HoldElsewhere("COM2");
        QVERIFY(!f.modem.Block());
        QVERIFY(!f.modem.Blocked());
        QCOMPARE(f.events, QStringList{"error-"});
        // A failed Block leaves a message in LastError.
        QVERIFY(!f.modem.LastError().isEmpty());

        f.ports.HoldElsewhere("COM2", false);
        QVERIFY(f.modem.Block());
        QVERIFY(f.modem.Blocked());
        QCOMPARE(f.events, (QStringList{"error-", "close+"}));
        // The later successful Block clears that message.
        QVERIFY(f.modem.LastError().isEmpty());
    }

    void missingPortFails()
    {
        BlockerFixture f;
        f.ports.SetExists("COM2", false);
        // A missing port takes the same path as a busy one: false and a single "error-".
        QVERIFY(!f.modem.Block());
        QVERIFY(!f.modem.Blocked());
        QCOMPARE(f.events, QStringList{"error-"});
    }

    void onNeedPort_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("blocks");
        QTest::addColumn<QString>("opened");
        // COMPort keeps the handler's lower-case spelling, while the open call is recorded as
        // COM4.
        QTest::addRow("another port, kept as given") << "com4" << true << "COM4";
        // COM9 fails the name check, so Block fails before any open attempt.
        QTest::addRow("not a port name") << "COM9" << false << "";
        QTest::addRow("empty") << "" << false << "";
    }

    // The handler may replace the name; it is checked (not upper-cased) and a
    // bad one fails without any attempt to open.
    void onNeedPort()
    {
        QFETCH(QString, given);
        QFETCH(bool, blocks);
        QFETCH(QString, opened);
        BlockerFixture f;
        QString offered;
        // The handler receives the current name, here the default COM2, by reference and may
        // overwrite it.
        f.modem.OnNeedPort = [&](QString& port) {
            offered = port;
            port = given;
        };
        QCOMPARE(f.modem.Block(), blocks);
        QCOMPARE(offered, QStringLiteral("COM2"));
        // The handler's replacement is stored even when it is then rejected.
        QCOMPARE(f.modem.COMPort(), given);
        QCOMPARE(f.modem.Blocked(), blocks);
        QCOMPARE(f.events, QStringList{blocks ? "close+" : "error-"});
        if (blocks)
            QCOMPARE(f.ports.OpenCalls(), std::vector<std::string>{opened.toStdString()});
        else
            QVERIFY(f.ports.OpenCalls().empty());
    }

    void handlerErrorsAreSwallowed_data()
    {
        QTest::addColumn<QString>("throwing");
        QTest::addColumn<bool>("blockResult");
        QTest::addColumn<bool>("blockedAfterBlock");
        QTest::addColumn<bool>("portErrorRaised");
        QTest::addColumn<bool>("unblockResult");
        // The port was taken before the handler threw: it stays held and says so.
        QTest::addRow("OnClosePort") << "close" << false << true << true << true;
        // A throwing OnNeedPort counts as a failure: nothing is held and OnPortError is raised.
        QTest::addRow("OnNeedPort") << "need" << false << false << true << true;
        // OnOpenPort only runs in Unblock, so its throw makes Unblock return false, though the
        // port is released anyway.
        QTest::addRow("OnOpenPort") << "open" << true << true << false << false;
        // The port is held elsewhere, so Block fails and OnPortError itself throws.
        QTest::addRow("OnPortError on a failure") << "error" << false << false << true << true;
    }

    // No error leaves Block or Unblock, and none reaches the error box.
    void handlerErrorsAreSwallowed()
    {
        QFETCH(QString, throwing);
        QFETCH(bool, blockResult);
        QFETCH(bool, blockedAfterBlock);
        QFETCH(bool, portErrorRaised);
        QFETCH(bool, unblockResult);
        DialogRecorder dialogs;
        platform::FakeSerialPorts ports;
        TModemControl modem(ports);
        bool portError = false;
        const auto fail = [] { throw std::runtime_error("handler failed"); };
        modem.OnClosePort = [&](QObject*) {
            if (throwing == "close")
                fail();
        };
        modem.OnNeedPort = [&](QString&) {
            if (throwing == "need")
                fail();
        };
        modem.OnOpenPort = [&](QObject*) {
            if (throwing == "open")
                fail();
        };
        modem.OnPortError = [&](QObject*) {
            portError = true;
            if (throwing == "error")
                fail();
        };
        // Only the OnPortError row needs a failing Block, which holding COM2 elsewhere provides.
        if (throwing == "error")
            ports.HoldElsewhere("COM2");

        // Starting from the opposite of the expected value keeps a Block that never assigned
        // result from passing by chance.
        bool result = !blockResult;
        try {
            result = modem.Block();
        } catch (...) {
            QFAIL("Block let an error out");
        }
        QCOMPARE(result, blockResult);
        QCOMPARE(modem.Blocked(), blockedAfterBlock);
        QCOMPARE(ports.HeldByUs("COM2"), blockedAfterBlock);
        QCOMPARE(portError, portErrorRaised);

        try {
            result = modem.Unblock();
        } catch (...) {
            QFAIL("Unblock let an error out");
        }
        QCOMPARE(result, unblockResult);
        QVERIFY(!modem.Blocked());
        QVERIFY(!ports.HeldByUs("COM2"));
        // No handler error reached the error box.
        QVERIFY(dialogs.Errors().isEmpty());
    }

    // A new name does not touch a held port: Unblock gives back the one held.
    void changingThePortWhileHeld()
    {
        BlockerFixture f;
        QVERIFY(f.modem.Block());
        f.modem.SetCOMPort(QStringLiteral("COM4"));
        QVERIFY(f.ports.HeldByUs("COM2"));
        // Blocking again while held neither reopens nor switches to COM4.
        QVERIFY(f.modem.Block());
        QCOMPARE(f.ports.OpenCalls().size(), std::size_t(1));
        QVERIFY(f.modem.Unblock());
        QVERIFY(!f.ports.HeldByUs("COM2"));
        // Once released, the next Block uses the new name.
        QVERIFY(f.modem.Block());
        QVERIFY(f.ports.HeldByUs("COM4"));
    }

    // The end of the component gives the port back, with no event.
    void endGivesThePortBack()
    {
        platform::FakeSerialPorts ports;
        int events = 0;
        {
            TModemControl modem(ports);
            modem.OnOpenPort = [&](QObject*) { ++events; };
            QVERIFY(modem.Block());
            QVERIFY(ports.HeldByUs("COM2"));
        }
        QVERIFY(!ports.HeldByUs("COM2"));
        // Destruction released the port without raising OnOpenPort.
        QCOMPARE(events, 0);
    }
};

QTEST_GUILESS_MAIN(TestModemControl)

#include "tst_modemcontrol.moc"
