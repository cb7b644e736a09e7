/*
 * Tests TTimeUpdate, a client that asks daytime servers for the time and can set the computer
 * clock from the answer. Each test uses a FakeClock fixed at ClockNow and one or more local
 * DaytimeServer instances that answer, answer late, stay silent, trickle, flood or close at once.
 * ClientFixture wires the component's three event callbacks into a list of names, so every outcome
 * reads as a string. The cases cover property limits, parsing of the answer line, time-outs and
 * size limits, how the hour difference reaches the clock, failover through the server list with a
 * seeded random pick, abort from another thread, and which thread the events run on.
 */
#include "components/TimeUpdate.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "platform/fake/FakeClock.h"
#include "tests/support/DaytimeServer.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

using Mode = DaytimeServer::Mode;
// Registered so that Mode can be a QTest data column in answers_data.
Q_DECLARE_METATYPE(DaytimeServer::Mode)

namespace {

// The fake clock stands at Monday 04/03/2024 10:17:42.345 in every test.
const TDateTime ClockNow = EncodeDateTime(2024, 3, 4, 10, 17, 42, 345);

// A component on the fake clock that writes down its events, asking the
// given servers on `port`.
struct ClientFixture {
    // Declared before client so it is built first; client is handed the clock in its own
    // initializer.
    platform::FakeClock clock{ClockNow};
    TTimeUpdate client{clock};
    QStringList events;

    ClientFixture(const QStringList& servers, quint16 port)
    {
        client.SetServerIPs(servers);
        client.SetPort(port);
        // A fixed seed makes the server a retry picks repeatable across runs.
        client.SetRandomSeed(1);
        // All three callbacks go through Record, so their order and sender can be checked in one
        // list.
        client.BeforeUpdate = [this](QObject* sender) { Record(sender, "before"); };
        client.OnUpdateTime = [this](QObject* sender) { Record(sender, "updated"); };
        client.OnUpdateFail = [this](QObject* sender) { Record(sender, "failed"); };
    }

    // An event from anyone but the client is written down as such, so the
    // test's next look at the events fails there.
    void Record(QObject* sender, const char* name)
    {
        events << QString::fromLatin1(name) + (sender == &client ? QString() : QStringLiteral(" from another sender"));
    }

    // Runs an update: "converted" when it ended with a conversion error.
    QString Update()
    {
        // A malformed answer escapes UpdateNow as EConvertError with no event, and an abort
        // escapes as EAbort. Otherwise the last recorded event names the outcome, or "no event"
        // when none fired, as when clock setting is off.
        try {
            client.UpdateNow();
        } catch (const EConvertError&) {
            return QStringLiteral("converted");
        } catch (const EAbort&) {
            return QStringLiteral("aborted");
        }
        return events.isEmpty() ? QStringLiteral("no event") : events.last();
    }
};

// One local server behaving as `mode`, and a client asking only it.
struct OneServerFixture {
    DaytimeServer server;
    ClientFixture f;

    // server is declared before f, so it is built first and its Port() is ready for the client.
    explicit OneServerFixture(Mode mode, const QByteArray& answer = {})
        : server(mode, answer)
        , f({QStringLiteral("127.0.0.1")}, server.Port())
    {
    }
};

// The reference good answer, built by NistLine for 2005-01-01 01:30:15.
const QByteArray GoodLine = DaytimeServer::NistLine(2005, 1, 1, 1, 30, 15);

} // namespace

class TestTimeUpdate final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newComponentDefaults()
    {
        platform::FakeClock clock;
        TTimeUpdate client(clock);
        const QStringList servers = client.ServerIPs();
        // Nine distinct default servers, each a valid IPv4 address.
        QCOMPARE(servers.size(), 9);
        QCOMPARE(QSet<QString>(servers.begin(), servers.end()).size(), 9);
        for (const QString& s : servers)
            QVERIFY2(QHostAddress(s).protocol() == QAbstractSocket::IPv4Protocol, qPrintable(s));
        // Defaults: 5 tries, the first server, a 3000 ms time-out, no hour difference, clock
        // setting on, and port 13.
        QCOMPARE(client.TryNumber(), quint8(5));
        QCOMPARE(client.ServerIPIndex(), 0);
        QCOMPARE(client.TimeOut(), quint16(3000));
        QCOMPARE(client.HourDif(), 0);
        QVERIFY(client.UpdateComputerTime());
        QCOMPARE(client.Port(), quint16(13));
    }

    void settingRules()
    {
        platform::FakeClock clock;
        TTimeUpdate client(clock);
        // TryNumber is capped at the list size (9 here), while 0 is accepted.
        client.SetTryNumber(20);
        QCOMPARE(client.TryNumber(), quint8(9)); // capped by the list
        client.SetTryNumber(0);
        QCOMPARE(client.TryNumber(), quint8(0));
        client.SetTryNumber(3);
        QCOMPARE(client.TryNumber(), quint8(3));
        // An index outside 0..8 is ignored and the previous one kept; HourDif below takes any
        // value without clamping.
        client.SetServerIPIndex(8);
        QCOMPARE(client.ServerIPIndex(), 8);
        client.SetServerIPIndex(9);
        QCOMPARE(client.ServerIPIndex(), 8);
        client.SetServerIPIndex(-1);
        QCOMPARE(client.ServerIPIndex(), 8);
        client.SetHourDif(-3);
        QCOMPARE(client.HourDif(), -3);
        client.SetHourDif(1000);
        QCOMPARE(client.HourDif(), 1000);
        // A shorter list brings an index beyond it back to the first server.
        client.SetServerIPs({QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")});
        QCOMPARE(client.ServerIPIndex(), 0);
        // The cap follows the new list, so 5 becomes 2.
        client.SetTryNumber(5);
        QCOMPARE(client.TryNumber(), quint8(2));
    }

    void noAttemptsFailsAtOnce()
    {
        OneServerFixture one(Mode::Answer, GoodLine);
        QVERIFY(one.server.Ok());
        ClientFixture& f = one.f;
        // With zero tries, the update fails without connecting.
        f.client.SetTryNumber(0);
        QCOMPARE(f.Update(), QStringLiteral("failed"));
        QCOMPARE(f.events, QStringList{"failed"});
        QCOMPARE(one.server.Connections(), 0);
    }

    void answers_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<quint16>("timeOut");

        // One second of time-out for most rows; the last row uses the default 3000.
        const quint16 t = 1000;
        QTest::addRow("good line") << Mode::Answer << GoodLine << "updated" << t;
        QTest::addRow("good line with a line feed before, CR LF after") << Mode::Answer << "\n" + GoodLine + "\r\n"
                                                                        << "updated" << t;
        QTest::addRow("blank lines around") << Mode::Answer << "\r\n\r\n  " + GoodLine + "\r\n\r\n"
                                            << "updated" << t;
        // Only fixed positions are read: the date at characters 7-14 and the time at 16-23,
        // counting from 1. The first six characters and the one between date and time go
        // unchecked.
        QTest::addRow("nothing read beyond position 23")
            << Mode::Answer << QByteArray("xxxxxx05-01-01x01:30:15") << "updated" << t;
        // A line padded to exactly 1024 bytes still parses; 1025 bytes fails, as shown below.
        QTest::addRow("just within the size limit")
            << Mode::Answer << GoodLine + QByteArray(1024 - GoodLine.size(), ' ') << "updated" << t;
        // Each impossible field (letters, month 13, 31 February, hour 24, second 60, a sign) and a
        // short line give EConvertError rather than a failed event.
        QTest::addRow("letters at 16-17")
            << Mode::Answer << QByteArray("53371 05-01-01 ab:30:15 00 0 0  50.0 UTC(NIST) *") << "converted" << t;
        QTest::addRow("month 13") << Mode::Answer << QByteArray("53371 05-13-01 01:30:15 00 0 0  50.0 UTC(NIST) *")
                                  << "converted" << t;
        QTest::addRow("31 February") << Mode::Answer << QByteArray("53371 05-02-31 01:30:15 00 0 0  50.0 UTC(NIST) *")
                                     << "converted" << t;
        QTest::addRow("hour 24") << Mode::Answer << QByteArray("53371 05-01-01 24:30:15 00 0 0  50.0 UTC(NIST) *")
                                 << "converted" << t;
        QTest::addRow("second 60") << Mode::Answer << QByteArray("53371 05-01-01 01:30:60 00 0 0  50.0 UTC(NIST) *")
                                   << "converted" << t;
        QTest::addRow("sign instead of a digit")
            << Mode::Answer << QByteArray("53371 05-01-01 01:30:+5 00 0 0  50.0 UTC(NIST) *") << "converted" << t;
        QTest::addRow("short line") << Mode::Answer << QByteArray("53371 05-01-01 01:30") << "converted" << t;
        // Nothing to parse (empty, or only blank lines) counts as a failure, not a conversion
        // error.
        QTest::addRow("empty answer") << Mode::Answer << QByteArray() << "failed" << t;
        QTest::addRow("only blank lines") << Mode::Answer << QByteArray("\r\n \r\n") << "failed" << t;
        QTest::addRow("over the size limit")
            << Mode::Answer << GoodLine + QByteArray(1025 - GoodLine.size(), ' ') << "failed" << t;
        // The server modes cover a late answer, an immediate close, silence, one byte per second,
        // and a flood of data.
        QTest::addRow("answers after half a second") << Mode::Late << GoodLine << "updated" << t;
        QTest::addRow("closes at once") << Mode::CloseAtOnce << QByteArray() << "failed" << t;
        QTest::addRow("accepts and stays silent") << Mode::Silent << QByteArray() << "failed" << t;
        QTest::addRow("trickles a byte a second") << Mode::Trickle << GoodLine << "failed" << t;
        QTest::addRow("sends megabytes") << Mode::Flood << QByteArray() << "failed" << t;
        QTest::addRow("stays silent, default time-out") << Mode::Silent << QByteArray() << "failed" << quint16(3000);
    }

    void answers()
    {
        QFETCH(Mode, mode);
        QFETCH(QByteArray, answer);
        QFETCH(QString, outcome);
        QFETCH(quint16, timeOut);
        OneServerFixture one(mode, answer);
        QVERIFY(one.server.Ok());
        ClientFixture& f = one.f;
        f.client.SetTryNumber(1);
        f.client.SetTimeOut(timeOut);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(f.Update(), outcome);
        const qint64 elapsed = timer.elapsed();
        // Every row ends within time-out plus one second. Silent and trickling servers must take
        // nearly the whole time-out; the trickle shows the time-out bounds the whole read, even
        // though a byte arrives every second.
        QVERIFY2(elapsed < timeOut + 1000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
        if (mode == Mode::Silent || mode == Mode::Trickle)
            QVERIFY2(elapsed >= timeOut - 50, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
        // TryNumber 1 means exactly one connection, whatever the outcome.
        QCOMPARE(one.server.Connections(), 1);
        if (outcome == QLatin1String("updated")) {
            QCOMPARE(f.events, (QStringList{"before", "updated"}));
            // ServerTime holds the parsed answer; the year 05 reads as 2005.
            QCOMPARE(f.client.ServerTime(), EncodeDateTime(2005, 1, 1, 1, 30, 15));
            QCOMPARE(f.clock.SetLocalTimeCalls().size(), std::size_t(1));
        } else {
            // A failed or malformed answer never touches the clock.
            QCOMPARE(f.events, outcome == QLatin1String("failed") ? QStringList{"failed"} : QStringList());
            QVERIFY(f.clock.SetLocalTimeCalls().empty());
        }
        // The client must stop reading a flood long before 64 MiB.
        if (mode == Mode::Flood)
            QVERIFY2(one.server.BytesSent() < 64 * 1024 * 1024, "the client read the flood to its end");
    }

    void clockTakesTheServersDateHourAndMinute_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("hourDif");
        QTest::addColumn<TDateTime>("serverTime");
        QTest::addColumn<TDateTime>("expected");
        // The clock keeps its own 42.345 seconds.
        QTest::addRow("three hours behind, across the new year")
            << GoodLine << -3 << EncodeDateTime(2005, 1, 1, 1, 30, 15) << EncodeDateTime(2004, 12, 31, 22, 30, 42, 345);
        QTest::addRow("same line with CR LF around")
            << "\n" + GoodLine + "\r\n"
            << -3 << EncodeDateTime(2005, 1, 1, 1, 30, 15) << EncodeDateTime(2004, 12, 31, 22, 30, 42, 345);
        QTest::addRow("no difference") << DaytimeServer::NistLine(2024, 3, 4, 13, 5, 59) << 0
                                       << EncodeDateTime(2024, 3, 4, 13, 5, 59)
                                       << EncodeDateTime(2024, 3, 4, 13, 5, 42, 345);
        // The two-digit year 99 is 2099. Adding 1 hour to 23:59 on 31 December rolls over to 00:59
        // on 1 January 2100.
        QTest::addRow("year 99 is 2099") << QByteArray("88069 99-12-31 23:59:00 00 0 0  50.0 UTC(NIST) *") << 1
                                         << EncodeDateTime(2099, 12, 31, 23, 59, 0)
                                         << EncodeDateTime(2100, 1, 1, 0, 59, 42, 345);
        // Subtracting 3 hours from 02:00 on 29 February 2024 lands at 23:00 on 28 February.
        QTest::addRow("leap day") << DaytimeServer::NistLine(2024, 2, 29, 2, 0, 0) << -3
                                  << EncodeDateTime(2024, 2, 29, 2, 0, 0)
                                  << EncodeDateTime(2024, 2, 28, 23, 0, 42, 345);
    }

    void clockTakesTheServersDateHourAndMinute()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, hourDif);
        QFETCH(TDateTime, serverTime);
        QFETCH(TDateTime, expected);
        OneServerFixture one(Mode::Answer, answer);
        QVERIFY(one.server.Ok());
        ClientFixture& f = one.f;
        f.client.SetHourDif(hourDif);
        // Set in BeforeUpdate to show that the event fires while the clock is still untouched.
        bool clockUntouchedBefore = false;
        f.client.BeforeUpdate = [&](QObject*) {
            clockUntouchedBefore = f.clock.SetLocalTimeCalls().empty() && f.clock.Now() == ClockNow;
            f.events << "before";
        };
        QCOMPARE(f.Update(), QStringLiteral("updated"));
        QVERIFY(clockUntouchedBefore);
        QCOMPARE(f.client.ServerTime(), serverTime);
        QCOMPARE(f.clock.SetLocalTimeCalls().size(), std::size_t(1));
        // Both values are compared as QDateTime.
        QCOMPARE(ToQDateTime(f.clock.SetLocalTimeCalls().front()), ToQDateTime(expected));
    }

    void readingWithoutSettingTheClock()
    {
        OneServerFixture one(Mode::Answer, GoodLine);
        QVERIFY(one.server.Ok());
        ClientFixture& f = one.f;
        // With clock setting off, ServerTime is still filled, but no event fires and the clock
        // stays put.
        f.client.SetUpdateComputerTime(false);
        QCOMPARE(f.Update(), QStringLiteral("no event"));
        QCOMPARE(f.client.ServerTime(), EncodeDateTime(2005, 1, 1, 1, 30, 15));
        QVERIFY(f.clock.SetLocalTimeCalls().empty());
        QCOMPARE(f.clock.Now(), ClockNow);
    }

    void clockThatCannotBeSetIsAFailure_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("beforeFails");
        QTest::addColumn<int>("hourDif");
        QTest::addRow("the system refuses") << true << false << 0;
        QTest::addRow("the handler before it fails") << false << true << 0;
        // 100000000 hours pushes the target date past the calendar, and this must end as a failed
        // event rather than an exception.
        QTest::addRow("difference beyond the calendar") << false << false << 100000000;
    }

    void clockThatCannotBeSetIsAFailure()
    {
        QFETCH(bool, refused);
        QFETCH(bool, beforeFails);
        QFETCH(int, hourDif);
        OneServerFixture one(Mode::Answer, GoodLine);
        QVERIFY(one.server.Ok());
        ClientFixture& f = one.f;
        f.client.SetHourDif(hourDif);
        if (refused)
            f.clock.RefuseSetLocalTime();
        if (beforeFails)
            f.client.BeforeUpdate = [&](QObject*) {
                f.events << "before";
                throw EDatabaseError(QStringLiteral("cdsAcessos: Record not found"));
            };
        QCOMPARE(f.Update(), QStringLiteral("failed"));
        QVERIFY(!f.events.contains(QStringLiteral("updated")));
        // Exactly one failed event, even when BeforeUpdate already recorded "before".
        QCOMPARE(f.events.count(QStringLiteral("failed")), 1);
        QCOMPARE(f.clock.Now(), ClockNow);
    }

    void everyServerUnreachable()
    {
        // Closed ports on nine loopback addresses: five quick refusals, one
        // failure.
        const quint16 port = DaytimeServer::ClosedPort();
        QStringList servers;
        for (int i = 2; i <= 10; ++i)
            servers << QStringLiteral("127.0.0.%1").arg(i);
        ClientFixture f(servers, port);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(f.Update(), QStringLiteral("failed"));
        QCOMPARE(f.events, QStringList{"failed"});
        QCOMPARE(f.client.Attempts(), 6); // the sixth finds the five used up
        // Refused connections return fast, so the whole run stays far below five default time-outs
        // of 3000 ms.
        QVERIFY(timer.elapsed() < 5 * 1000);
    }

    void exactlyTryNumberConnections()
    {
        DaytimeServer server(Mode::CloseAtOnce);
        QVERIFY(server.Ok());
        QStringList servers;
        // Nine entries with one address send every attempt to the same server, so its connection
        // count equals the default TryNumber of 5.
        for (int i = 0; i < 9; ++i)
            servers << QStringLiteral("127.0.0.1");
        ClientFixture f(servers, server.Port());
        QCOMPARE(f.Update(), QStringLiteral("failed"));
        QCOMPARE(server.Connections(), 5);
        QCOMPARE(f.events, QStringList{"failed"});
    }

    void aFailedServerIsFollowedByARandomPick()
    {
        // 127.0.0.1 closes at once, 127.0.0.2 answers on the same port: which
        // one the second attempt asks is the seeded generator's pick, and the
        // next update starts from it.
        DaytimeServer good(Mode::Answer, GoodLine, {QHostAddress(QStringLiteral("127.0.0.2")), 0, {}});
        QVERIFY(good.Ok());
        DaytimeServer closing(Mode::CloseAtOnce, {}, {QHostAddress(QStringLiteral("127.0.0.1")), good.Port(), {}});
        QVERIFY(closing.Ok());
        int reachedGood = 0;
        for (quint32 seed = 1; seed <= 8; ++seed) {
            ClientFixture f({QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")}, good.Port());
            f.client.SetTryNumber(2);
            f.client.SetRandomSeed(seed);
            // A generator seeded the same way as the client shows which index its second attempt
            // picks. The first attempt goes to index 0, the closing server.
            QRandomGenerator expected(seed);
            const int pick = int(expected.bounded(2));
            QCOMPARE(f.Update(), pick == 1 ? QStringLiteral("updated") : QStringLiteral("failed"));
            if (pick == 1) {
                ++reachedGood;
                QCOMPARE(f.client.ServerIPIndex(), 1);
            } else {
                // Failed twice: the index holds the second pick.
                QCOMPARE(f.client.ServerIPIndex(), int(expected.bounded(2)));
            }
        }
        QCOMPARE(good.Connections(), reachedGood);
        // Among seeds 1-8, some reach the good server and some don't, so both branches run.
        QVERIFY(reachedGood > 0 && reachedGood < 8); // both ways happen among these seeds
    }

    void abortEndsTheUpdateAtOnce()
    {
        // A silent server would hold the update for the whole minute of its
        // time-out; the abort from another thread ends it without an event.
        OneServerFixture one(Mode::Silent);
        QVERIFY(one.server.Ok());
        ClientFixture& f = one.f;
        // The 60-second time-out makes an early end clearly the abort's doing.
        f.client.SetTimeOut(60000);
        std::atomic<bool> aborted{false};
        std::thread worker([&] {
            try {
                f.client.UpdateNow();
            } catch (const EAbort&) {
                aborted = true;
            }
        });
        // Waits until the worker's connection is accepted, so Abort arrives while the update is
        // reading.
        QTRY_COMPARE(one.server.Connections(), 1);
        f.client.Abort();
        QTRY_VERIFY_WITH_TIMEOUT(aborted.load(), 5000);
        worker.join();
        // Aborted stays set after the call, which is why the later update below fails at once.
        QVERIFY(f.client.Aborted());
        QCOMPARE(f.events, QStringList());
        // Every later update ends the same way, without asking anyone.
        QCOMPARE(f.Update(), QStringLiteral("aborted"));
        QCOMPARE(one.server.Connections(), 1);
        QCOMPARE(f.events, QStringList());
    }

    void updateRunsOnTheCallersThread()
    {
        OneServerFixture one(Mode::Answer, GoodLine);
        QVERIFY(one.server.Ok());
        ClientFixture& f = one.f;
        QThread* eventThread = nullptr;
        // Replacing OnUpdateTime records the thread the event runs on instead of its name.
        f.client.OnUpdateTime = [&](QObject*) { eventThread = QThread::currentThread(); };
        QThread* workerThread = nullptr;
        std::thread worker([&] {
            workerThread = QThread::currentThread();
            f.client.UpdateNow();
        });
        worker.join();
        // The event ran on the worker thread that called UpdateNow, not on the test's main thread.
        QCOMPARE(eventThread, workerThread);
        QVERIFY(eventThread != QThread::currentThread());
        // The clock was set once, from the worker thread.
        QCOMPARE(f.clock.SetLocalTimeCalls().size(), std::size_t(1));
    }
};

QTEST_GUILESS_MAIN(TestTimeUpdate)
#include "tst_timeupdate.moc"
