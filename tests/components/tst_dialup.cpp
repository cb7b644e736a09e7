#include "components/DialUp.h"
#include "core/Errors.h"
#include "platform/fake/FakeDialUp.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <utility>

Q_DECLARE_METATYPE(TRasLanguage)

namespace {

// Events raised with another component as their sender since the last test
// ended.
int g_eventsFromAnotherSender = 0;

// One OnActiveConnection as the handler saw it.
struct Event {
    quint32 handle;
    QString statusString, entryName, deviceType, deviceName;
    int state;
    bool previousStillListed; // the connection of the event before is still there
    unsigned hangUpResult;
};

// A component on a fake service whose handler hangs up what it is handed, as
// the engine's handler does, and writes down each event.
class DialUpFixture {
public:
    platform::FakeDialUpService service;
    TDialUp dialUp{service};
    QList<Event> events;
    bool hangUpInHandler = true;

    DialUpFixture()
    {
        dialUp.OnActiveConnection = [this](QObject* sender, quint32 handle, TRasConnStatus& status, const QString& text,
                                           const QString& entry, const QString& type, const QString& device) {
            // An event from anyone else is left out, so the test's next look
            // at the events fails there; the check after the test says why.
            if (sender != &dialUp) {
                ++g_eventsFromAnotherSender;
                return;
            }
            const bool previous = !events.isEmpty() && service.IsListed(events.last().handle);
            events.append({handle, text, entry, type, device, status.State, previous, 0});
            if (hangUpInHandler)
                events.last().hangUpResult = dialUp.HangUp(handle);
        };
    }
};

} // namespace

class TestDialUp final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QCOMPARE(std::exchange(g_eventsFromAnotherSender, 0), 0); }

    void newComponent()
    {
        platform::FakeDialUpService service;
        TDialUp dialUp(service);
        QCOMPARE(dialUp.Language(), TRasLanguage::ralgEnglish);
        QCOMPARE(dialUp.DialMode(), TDialMode::dmAsync);
        QVERIFY(dialUp.Entries().isEmpty());
        QVERIFY(dialUp.DUNA().isEmpty());
        QCOMPARE(dialUp.AsyncTimer().interval(), 1);
        QVERIFY(!dialUp.AsyncTimer().isActive());
        QCOMPARE(dialUp.HangUpTimeLimit(), 30000);
        QVERIFY(!dialUp.HangUpInProgress());
        // The service is loaded only when first needed.
        QCOMPARE(service.LoadCalls(), 0);
    }

    void noActiveConnection()
    {
        DialUpFixture f;
        int count = -1;
        QCOMPARE(f.dialUp.GetActiveConnections(count), 0u);
        QCOMPARE(count, 0);
        QVERIFY(f.events.isEmpty());
    }

    // Two connections: two events in the service's order, each connection
    // hung up (and gone) before the next event is raised.
    void twoConnectionsHungUpInOrder()
    {
        DialUpFixture f;
        f.dialUp.SetLanguage(TRasLanguage::ralgPortuguese);
        const quint32 first = f.service.AddLink("Provedor", "ppp0");
        const quint32 second = f.service.AddLink("Trabalho", "ppp1");
        f.service.SetQueriesToGo(first, 3); // the line takes a moment to drop
        int count = 0;
        QCOMPARE(f.dialUp.GetActiveConnections(count), 0u);
        QCOMPARE(count, 2);
        QCOMPARE(f.events.size(), 2);
        QCOMPARE(f.events[0].handle, first);
        QCOMPARE(f.events[0].entryName, QStringLiteral("Provedor"));
        QCOMPARE(f.events[0].deviceType, QStringLiteral("modem"));
        QCOMPARE(f.events[0].deviceName, QStringLiteral("ppp0"));
        QCOMPARE(f.events[0].statusString, QStringLiteral("Conectado"));
        QCOMPARE(f.events[1].handle, second);
        QCOMPARE(f.events[1].entryName, QStringLiteral("Trabalho"));
        QVERIFY(!f.events[1].previousStillListed);
        QCOMPARE(f.events[0].hangUpResult, 0u);
        QCOMPARE(f.events[1].hangUpResult, 0u);
        QVERIFY(!f.service.IsListed(first));
        QVERIFY(!f.service.IsListed(second));
        QCOMPARE(f.service.HangUpCalls(), (std::vector<std::uint32_t>{first, second}));
    }

    // Each event carries its own connection's status, never the one before.
    void eachEventHasItsOwnStatus()
    {
        DialUpFixture f;
        f.hangUpInHandler = false;
        f.dialUp.SetLanguage(TRasLanguage::ralgPortuguese);
        f.service.AddLink("A");
        const quint32 failing = f.service.AddLink("B");
        f.service.SetLinkStatus(failing, 0, 678);
        f.service.SetErrorString(678, "Não houve resposta.");
        int count = 0;
        QCOMPARE(f.dialUp.GetActiveConnections(count), 0u);
        QCOMPARE(f.events.size(), 2);
        QCOMPARE(f.events[0].statusString, QStringLiteral("Conectado"));
        QCOMPARE(f.events[1].statusString, QStringLiteral("Não houve resposta."));
        QCOMPARE(f.events[1].state, 0);
    }

    void failedListingRaisesNoEvent()
    {
        DialUpFixture f;
        f.service.AddLink("Provedor");
        f.service.FailEnumeration(603);
        int count = -1;
        QCOMPARE(f.dialUp.GetActiveConnections(count), 603u);
        QCOMPARE(count, 0);
        QVERIFY(f.events.isEmpty());
        QVERIFY(f.service.HangUpCalls().empty());
    }

    void serviceMissing_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("missingFunction");
        QTest::addColumn<bool>("hangUp"); // else list
        QTest::addColumn<QString>("message");
        QTest::addRow("no dial-up stack, listing")
            << false << QString() << false << QStringLiteral("Error opening rasapi.dll");
        QTest::addRow("no dial-up stack, hang-up")
            << false << QString() << true << QStringLiteral("Error opening rasapi.dll");
        QTest::addRow("listing function missing") << true << QStringLiteral("RasEnumConnectionsA") << false
                                                  << QStringLiteral("Function RasEnumConnectionsA not found!");
        QTest::addRow("hang-up function missing")
            << true << QStringLiteral("RasHangUpA") << true << QStringLiteral("Function RasHangUpA not found!");
        QTest::addRow("status function missing") << true << QStringLiteral("RasGetConnectStatusA") << false
                                                 << QStringLiteral("Function RasGetConnectStatusA not found!");
    }

    // The error reaches the caller; nothing is hung up, and once the service
    // is there the next call works.
    void serviceMissing()
    {
        QFETCH(bool, installed);
        QFETCH(QString, missingFunction);
        QFETCH(bool, hangUp);
        QFETCH(QString, message);
        DialUpFixture f;
        const quint32 link = f.service.AddLink("Provedor");
        f.service.SetInstalled(installed);
        if (!missingFunction.isEmpty())
            f.service.RemoveFunction(missingFunction.toStdString());
        int count = 0;
        try {
            hangUp ? f.dialUp.HangUp(link) : f.dialUp.GetActiveConnections(count);
            QFAIL("no error raised");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), message);
        }
        QVERIFY(f.service.IsListed(link));
        QVERIFY(f.events.isEmpty());

        f.service.SetInstalled(true);
        if (missingFunction.isEmpty()) {
            QCOMPARE(f.dialUp.GetActiveConnections(count), 0u);
            QCOMPARE(count, 1);
            QVERIFY(!f.service.IsListed(link));
        }
    }

    void statusText_data()
    {
        QTest::addColumn<TRasLanguage>("language");
        QTest::addColumn<int>("state");
        QTest::addColumn<unsigned>("error");
        QTest::addColumn<QString>("text");
        const auto pt = TRasLanguage::ralgPortuguese;
        QTest::addRow("pt connected") << pt << 8192 << 0u << QStringLiteral("Conectado");
        QTest::addRow("pt disconnected") << pt << 8193 << 0u << QStringLiteral("Desconectado");
        QTest::addRow("pt first state") << pt << 0 << 0u << QStringLiteral("Abrindo a porta");
        QTest::addRow("pt device connected") << pt << 3 << 0u << QStringLiteral("Componente conenctado");
        QTest::addRow("pt authenticating") << pt << 5 << 0u << QStringLiteral("Iniciando autenticaçao");
        QTest::addRow("pt last of the first run") << pt << 21 << 0u << QStringLiteral("Logando na rede");
        QTest::addRow("pt interactive") << pt << 4096 << 0u << QStringLiteral("Modo Interativo");
        QTest::addRow("pt password expired") << pt << 4099 << 0u << QStringLiteral("Senha inválida");
        QTest::addRow("pt 30 has no text") << pt << 30 << 0u << QString();
        QTest::addRow("pt 22 has no text") << pt << 22 << 0u << QString();
        QTest::addRow("pt 4100 has no text") << pt << 4100 << 0u << QString();
        QTest::addRow("pt 8194 has no text") << pt << 8194 << 0u << QString();
        QTest::addRow("pt negative") << pt << -1 << 0u << QString();
        QTest::addRow("pt error gives the service's text") << pt << 8192 << 678u << QStringLiteral("Sem resposta.");
        QTest::addRow("en connected") << TRasLanguage::ralgEnglish << 8192 << 0u << QStringLiteral("Connected");
        QTest::addRow("en first state") << TRasLanguage::ralgEnglish << 0 << 0u << QStringLiteral("Opening port");
        QTest::addRow("de has no texts") << TRasLanguage::ralgGerman << 8192 << 0u << QString();
        QTest::addRow("sk has no texts") << TRasLanguage::ralgSlovak << 8192 << 0u << QString();
        QTest::addRow("time-out has its own text")
            << pt << 0 << TDialUp::HangUpTimedOut << QStringLiteral("A conexão não foi encerrada no tempo de espera.");
    }

    void statusText()
    {
        QFETCH(TRasLanguage, language);
        QFETCH(int, state);
        QFETCH(unsigned, error);
        QFETCH(QString, text);
        platform::FakeDialUpService service;
        service.SetErrorString(678, "Sem resposta.");
        TDialUp dialUp(service);
        // Writing the language switches the texts at once, also back again.
        dialUp.SetLanguage(TRasLanguage::ralgPolish);
        dialUp.SetLanguage(language);
        QCOMPARE(dialUp.StatusText(state, error), text);
    }

    // The hang-up returns only once the connection is gone.
    void hangUpWaitsUntilGone()
    {
        platform::FakeDialUpService service;
        TDialUp dialUp(service);
        const quint32 link = service.AddLink("Provedor");
        service.SetQueriesToGo(link, 4);
        QCOMPARE(dialUp.HangUp(link), 0u);
        QVERIFY(!service.IsListed(link));
        QCOMPARE(service.StatusQueries(), 5);
        QVERIFY(!dialUp.HangUpInProgress());
    }

    void refusedHangUpAnswersAtOnce()
    {
        platform::FakeDialUpService service;
        TDialUp dialUp(service);
        const quint32 link = service.AddLink("Provedor");
        service.RefuseHangUp(link, platform::DialUpAccessDenied);
        QCOMPARE(dialUp.HangUp(link), unsigned(platform::DialUpAccessDenied));
        QCOMPARE(service.StatusQueries(), 0);
        QVERIFY(service.IsListed(link));
    }

    // A connection that never goes: the wait ends at the time limit with the
    // time-out code, and the program runs meanwhile (a timer fires inside the
    // wait and sees it in progress, which is how a guard timer knows not to
    // start another one).
    void hangUpGivesUpAtTheTimeLimit()
    {
        platform::FakeDialUpService service;
        TDialUp dialUp(service);
        dialUp.SetHangUpTimeLimit(300);
        const quint32 link = service.AddLink("Provedor");
        service.SetNeverGoes(link);
        int ticks = 0;
        bool sawWait = false;
        QTimer ticker;
        ticker.setInterval(20);
        connect(&ticker, &QTimer::timeout, this, [&] {
            ++ticks;
            sawWait = dialUp.HangUpInProgress();
        });
        ticker.start();
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(dialUp.HangUp(link), TDialUp::HangUpTimedOut);
        QVERIFY(clock.elapsed() >= 300);
        QVERIFY(ticks >= 2);
        QVERIFY(sawWait);
        QVERIFY(!dialUp.HangUpInProgress());
        QVERIFY(service.IsListed(link));
    }

    // A time-out inside the listing: the handler's hang-up gives up on the
    // stuck connection and the next one still gets its turn.
    void timedOutConnectionDoesNotStopTheRest()
    {
        DialUpFixture f;
        f.dialUp.SetHangUpTimeLimit(100);
        const quint32 stuck = f.service.AddLink("A");
        const quint32 next = f.service.AddLink("B");
        f.service.SetNeverGoes(stuck);
        int count = 0;
        QCOMPARE(f.dialUp.GetActiveConnections(count), 0u);
        QCOMPARE(f.events.size(), 2);
        QCOMPARE(f.events[0].hangUpResult, TDialUp::HangUpTimedOut);
        QCOMPARE(f.events[1].hangUpResult, 0u);
        QVERIFY(f.service.IsListed(stuck));
        QVERIFY(!f.service.IsListed(next));
    }
};

QTEST_GUILESS_MAIN(TestDialUp)

#include "tst_dialup.moc"
