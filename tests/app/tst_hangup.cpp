#include "app/HangUp.h"
#include "components/DialUp.h"
#include "core/Errors.h"
#include "platform/fake/FakeDialUp.h"

#include <QTest>
#include <QTimer>

namespace {

// The routine wired to a component on the fake service the way the engine
// wires it; each event is written down (with whether the connection of the
// event before was still listed) before the handler hangs it up.
class HangUpFixture {
public:
    platform::FakeDialUpService service;
    TDialUp DialUp1{service};
    THangUp hangUp{DialUp1};
    QList<quint32> events;
    bool previousStillListed = false;

    HangUpFixture()
    {
        DialUp1.SetLanguage(TRasLanguage::ralgPortuguese);
        DialUp1.OnActiveConnection = [this](QObject* sender, quint32 handle, TRasConnStatus& status,
                                            const QString& text, const QString& entry, const QString& type,
                                            const QString& device) {
            if (!events.isEmpty() && service.IsListed(events.last()))
                previousStillListed = true;
            events.append(handle);
            hangUp.DialUp1ActiveConnection(sender, handle, status, text, entry, type, device);
        };
    }
};

} // namespace

class TestHangUp final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void noConnectionDoesNothing()
    {
        HangUpFixture f;
        const THangUpAllResult result = f.hangUp.HangUpAll();
        QVERIFY(!result.Skipped);
        QCOMPARE(result.ListError, 0u);
        QCOMPARE(result.Listed, 0);
        QCOMPARE(result.NotGone, 0);
        QVERIFY(f.events.isEmpty());
        QVERIFY(f.service.HangUpCalls().empty());
    }

    // Two lines: two events in the service's order, each line gone before the
    // next event is raised.
    void everyLineHungUpInOrder()
    {
        HangUpFixture f;
        const quint32 first = f.service.AddLink("Provedor", "ppp0");
        const quint32 second = f.service.AddLink("Trabalho", "ppp1");
        f.service.SetQueriesToGo(first, 3); // the first line takes a moment to drop
        const THangUpAllResult result = f.hangUp.HangUpAll();
        QVERIFY(!result.Skipped);
        QCOMPARE(result.Listed, 2);
        QCOMPARE(result.NotGone, 0);
        QCOMPARE(f.events, (QList<quint32>{first, second}));
        QVERIFY(!f.previousStillListed);
        QCOMPARE(f.service.HangUpCalls(), (std::vector<std::uint32_t>{first, second}));
        QVERIFY(!f.service.IsListed(first));
        QVERIFY(!f.service.IsListed(second));
        QVERIFY(!f.hangUp.Busy());
    }

    // Lines that stay are counted, and the others are still hung up.
    void linesThatStayAreReported()
    {
        HangUpFixture f;
        f.DialUp1.SetHangUpTimeLimit(100);
        const quint32 refused = f.service.AddLink("A");
        const quint32 stuck = f.service.AddLink("B");
        const quint32 fine = f.service.AddLink("C");
        f.service.RefuseHangUp(refused, platform::DialUpAccessDenied);
        f.service.SetNeverGoes(stuck);
        const THangUpAllResult result = f.hangUp.HangUpAll();
        QCOMPARE(result.Listed, 3);
        QCOMPARE(result.NotGone, 2);
        QVERIFY(f.service.IsListed(refused));
        QVERIFY(f.service.IsListed(stuck));
        QVERIFY(!f.service.IsListed(fine));
    }

    void failedListingHangsUpNothing()
    {
        HangUpFixture f;
        const quint32 link = f.service.AddLink("Provedor");
        f.service.FailEnumeration(603);
        const THangUpAllResult result = f.hangUp.HangUpAll();
        QVERIFY(!result.Skipped);
        QCOMPARE(result.ListError, 603u);
        QCOMPARE(result.Listed, 0);
        QVERIFY(f.service.IsListed(link));
        QVERIFY(f.events.isEmpty());
    }

    void serviceMissing_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("missingFunction");
        QTest::addColumn<QString>("message");
        QTest::addRow("no dial-up stack") << false << QString() << QStringLiteral("Error opening rasapi.dll");
        QTest::addRow("listing function missing") << true << QStringLiteral("RasEnumConnectionsA")
                                                  << QStringLiteral("Function RasEnumConnectionsA not found!");
        QTest::addRow("hang-up function missing")
            << true << QStringLiteral("RasHangUpA") << QStringLiteral("Function RasHangUpA not found!");
    }

    // The service's error reaches the caller, and the routine is not left
    // thinking it still runs: once the service is there, the next call works.
    void serviceMissing()
    {
        QFETCH(bool, installed);
        QFETCH(QString, missingFunction);
        QFETCH(QString, message);
        HangUpFixture f;
        const quint32 link = f.service.AddLink("Provedor");
        f.service.SetInstalled(installed);
        if (!missingFunction.isEmpty())
            f.service.RemoveFunction(missingFunction.toStdString());
        try {
            f.hangUp.HangUpAll();
            QFAIL("no error raised");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), message);
        }
        QVERIFY(f.service.IsListed(link));
        QVERIFY(!f.hangUp.Busy());

        if (!installed) {
            f.service.SetInstalled(true);
            const THangUpAllResult result = f.hangUp.HangUpAll();
            QVERIFY(!result.Skipped);
            QCOMPARE(result.Listed, 1);
            QVERIFY(!f.service.IsListed(link));
        }
    }

    // A timer that calls the routine ticks inside the wait for a line to
    // drop: that nested call does nothing and says so; the outer call goes on
    // and hangs up every line once.
    void nestedCallDuringTheWaitDoesNothing()
    {
        HangUpFixture f;
        const quint32 first = f.service.AddLink("Provedor", "ppp0");
        const quint32 second = f.service.AddLink("Trabalho", "ppp1");
        f.service.SetQueriesToGo(first, 4);
        QList<THangUpAllResult> nested;
        QTimer guard;
        guard.setInterval(10);
        connect(&guard, &QTimer::timeout, this, [&] { nested.append(f.hangUp.HangUpAll()); });
        guard.start();
        const THangUpAllResult result = f.hangUp.HangUpAll();
        guard.stop();
        QVERIFY(!nested.isEmpty());
        for (const THangUpAllResult& inner : std::as_const(nested)) {
            QVERIFY(inner.Skipped);
            QCOMPARE(inner.Listed, 0);
        }
        QVERIFY(!result.Skipped);
        QCOMPARE(result.Listed, 2);
        QCOMPARE(f.service.HangUpCalls(), (std::vector<std::uint32_t>{first, second}));

        // Once the routine has returned, the next call runs again.
        QVERIFY(!f.hangUp.HangUpAll().Skipped);
    }
};

QTEST_GUILESS_MAIN(TestHangUp)

#include "tst_hangup.moc"
