/*
 * Tests the ping helpers: IcmpStatusName's mapping from status codes to names, PingHost's request
 * and the errors it throws, and ServerReachable's yes/no result and its user notice. Most cases
 * run against FakeIcmp, which records each request and counts the handles it created, the ones
 * still open and the bad closes. This lets every test also check that no handle is left open,
 * whichever path PingHost took. DialogRecorder captures notices and log entries, so
 * ServerReachable's failure reporting can be compared without a screen. The last cases probe with
 * LinuxIcmp for real, and skip when the process may open no ICMP socket or no network namespace
 * can be made.
 */
#include "components/ping_funcs.h"
#include "core/Errors.h"
#include "platform/fake/FakeIcmp.h"
#include "platform/linux/LinuxIcmp.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/NetworkNamespace.h"

#include <QElapsedTimer>
#include <QTest>

using platform::FakeIcmp;
using platform::LinuxIcmp;
namespace status = platform::icmpstatus;

// Registered so that LinuxIcmp::Sockets can serve as a QTest data column in realProbe_data.
Q_DECLARE_METATYPE(LinuxIcmp::Sockets)

namespace {

// These texts are compared literally, so any change to the wording of PingHost's errors or
// ServerReachable's notice must be copied here.
const QString InvalidAddress = QStringLiteral("Function call inet_addr failed.  The IP address is probably invalid.");
const QString NoHandle = QStringLiteral("Function call IcmpCreateFile failed.");
const QString PingNotice = QStringLiteral("Ocorreu um erro (Ping) ao tentar se comunicar com o servidor.");

// The message PingHost threw, or empty.
QString PingError(FakeIcmp& icmp, const QString& address, platform::IcmpEchoReply& reply)
{
    // Both exception families are caught so that a std::exception thrown by the fake's send
    // (ThrowOnSend) is compared by its text, just like the component's own Exception.
    try {
        // The payload and the 1500 ms timeout are fixed here; only the address and the fake's
        // setup change between rows.
        PingHost(icmp, address, QStringLiteral("Pulsim"), reply, 1500);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
    return {};
}

} // namespace

class TestPingFuncs final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void statusNames_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("name");
        // Each code is paired with the name IcmpStatusName must return. Codes outside the named
        // set must give "<unknown>", including the gaps right beside it (11000, 11023), 1 and the
        // largest quint32.
        const QList<std::pair<quint32, const char*>> names = {
            {0, "IP_SUCCESS"},
            {11001, "IP_BUF_TOO_SMALL"},
            {11002, "IP_DEST_NET_UNREACHABLE"},
            {11003, "IP_DEST_HOST_UNREACHABLE"},
            {11004, "IP_DEST_PROT_UNREACHABLE"},
            {11005, "IP_DEST_PORT_UNREACHABLE"},
            {11006, "IP_NO_RESOURCES"},
            {11007, "IP_BAD_OPTION"},
            {11008, "IP_HW_ERROR"},
            {11009, "IP_PACKET_TOO_BIG"},
            {11010, "IP_REQ_TIMED_OUT"},
            {11011, "IP_BAD_REQ"},
            {11012, "IP_BAD_ROUTE"},
            {11013, "IP_TTL_EXPIRED_TRANSIT"},
            {11014, "IP_TTL_EXPIRED_REASSEM"},
            {11015, "IP_PARAM_PROBLEM"},
            {11016, "IP_SOURCE_QUENCH"},
            {11017, "IP_OPTION_TOO_BIG"},
            {11018, "IP_BAD_DESTINATION"},
            {11019, "IP_ADDR_DELETED"},
            {11020, "IP_SPEC_MTU_CHANGE"},
            {11021, "IP_MTU_CHANGE"},
            {11022, "IP_UNLOAD"},
            {11050, "IP_GENERAL_FAILURE"},
            {11023, "<unknown>"},
            {11000, "<unknown>"},
            {1, "<unknown>"},
            {0xFFFFFFFFu, "<unknown>"},
        };
        // Each row is named by its code in decimal, for example "11010", so a failing row is easy
        // to spot.
        for (const auto& [code, name] : names)
            QTest::addRow("%u", code) << code << QString::fromLatin1(name);
    }

    void statusNames()
    {
        QFETCH(quint32, code);
        QFETCH(QString, name);
        QCOMPARE(IcmpStatusName(code), name);
    }

    void pingHostSendsOneRequestAndClosesItsHandle()
    {
        FakeIcmp icmp;
        // The fake answers Success only for this numeric address, and the request is then checked
        // against the same value. That pins how PingHost converts the dotted text it is given.
        icmp.SetStatus(0xC8000001, status::Success);
        platform::IcmpEchoReply reply;
        PingHost(icmp, QStringLiteral("200.0.0.1"), QStringLiteral("Pulsim"), reply, 1500);
        QCOMPARE(reply.Status, status::Success);
        // Exactly one request per call, with the payload and timeout passed through unchanged.
        QCOMPARE(icmp.Requests().size(), std::size_t(1));
        QCOMPARE(icmp.Requests().front().address, 0xC8000001u);
        QCOMPARE(icmp.Requests().front().payload, std::string("Pulsim"));
        QCOMPARE(icmp.Requests().front().timeoutMs, 1500u);
        // One handle was created and closed exactly once: none remain open and no close was bad.
        QCOMPARE(icmp.HandlesCreated(), 1);
        QCOMPARE(icmp.OpenHandles(), 0);
        QCOMPARE(icmp.BadCloses(), 0);
    }

    void pingHostErrors_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("refuseHandles");
        QTest::addColumn<QString>("failingSend");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("handles");
        // Every address row fails while parsing, before any handle exists, hence 0 handles. The
        // broadcast address is rejected like the malformed ones.
        QTest::addRow("number above 255") << "300.1.1.1" << false << "" << InvalidAddress << 0;
        QTest::addRow("short form") << "127.1" << false << "" << InvalidAddress << 0;
        QTest::addRow("host name") << "update.pulsim.local" << false << "" << InvalidAddress << 0;
        QTest::addRow("empty") << "" << false << "" << InvalidAddress << 0;
        QTest::addRow("broadcast") << "255.255.255.255" << false << "" << InvalidAddress << 0;
        // When the fake refuses handles, nothing is counted as created and the handle error is
        // thrown instead.
        QTest::addRow("no echo handle") << "200.0.0.1" << true << "" << NoHandle << 0;
        // The send fails after a handle exists. The fake's message reaches the caller unchanged,
        // and the handle must still be closed.
        QTest::addRow("send fails") << "200.0.0.1" << false << "sem memória"
                                    << "sem memória" << 1;
    }

    void pingHostErrors()
    {
        QFETCH(QString, address);
        QFETCH(bool, refuseHandles);
        QFETCH(QString, failingSend);
        QFETCH(QString, expected);
        QFETCH(int, handles);
        FakeIcmp icmp;
        icmp.RefuseHandles(refuseHandles);
        // An empty failingSend means the send succeeds.
        if (!failingSend.isEmpty())
            icmp.ThrowOnSend(failingSend.toStdString());
        platform::IcmpEchoReply reply;
        QCOMPARE(PingError(icmp, address, reply), expected);
        QCOMPARE(icmp.HandlesCreated(), handles);
        // Whatever happened, nothing is left open.
        QCOMPARE(icmp.OpenHandles(), 0);
        QCOMPARE(icmp.BadCloses(), 0);
    }

    void serverReachable_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<quint32>("status");
        QTest::addColumn<bool>("refuseHandles");
        QTest::addColumn<bool>("failingSend");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<bool>("notice");
        // ServerReachable is true only for Success. Any other reply status, even an unknown one,
        // gives false without a notice; a notice appears only when PingHost throws.
        QTest::addRow("answers") << "1.1.1.1" << status::Success << false << false << true << false;
        QTest::addRow("no reply in time") << "1.1.1.1" << status::ReqTimedOut << false << false << false << false;
        QTest::addRow("host unreachable")
            << "1.1.1.1" << status::DestHostUnreachable << false << false << false << false;
        QTest::addRow("ttl expired") << "1.1.1.1" << status::TtlExpiredTransit << false << false << false << false;
        QTest::addRow("unknown status") << "1.1.1.1" << 11023u << false << false << false << false;
        QTest::addRow("invalid address") << "300.1.1.1" << status::Success << false << false << false << true;
        QTest::addRow("no echo handle") << "1.1.1.1" << status::Success << true << false << false << true;
        QTest::addRow("send fails") << "1.1.1.1" << status::Success << false << true << false << true;
    }

    void serverReachable()
    {
        QFETCH(QString, address);
        QFETCH(quint32, status);
        QFETCH(bool, refuseHandles);
        QFETCH(bool, failingSend);
        QFETCH(bool, expected);
        QFETCH(bool, notice);
        DialogRecorder recorder;
        FakeIcmp icmp;
        // Every row's status is set for the address the rows use; rows that never send leave it
        // unused.
        icmp.SetStatus(0x01010101, status);
        icmp.RefuseHandles(refuseHandles);
        if (failingSend)
            icmp.ThrowOnSend("falha simulada");
        QCOMPARE(ServerReachable(icmp, address), expected);
        // Each failure gives exactly one notice and one log entry.
        QCOMPARE(recorder.Notices(), notice ? QStringList{PingNotice} : QStringList());
        QCOMPARE(recorder.Log().size(), notice ? 1 : 0);
        // ServerReachable sends the same payload but with a 2000 ms timeout. The loop does nothing
        // when no request went out (invalid address, refused handle).
        for (const FakeIcmp::Request& r : icmp.Requests()) {
            QCOMPARE(r.payload, std::string("Pulsim"));
            QCOMPARE(r.timeoutMs, 2000u);
        }
        QCOMPARE(icmp.OpenHandles(), 0);
    }

    // The real probe. Anything but the loopback is asked inside a network
    // namespace of the test's own, so nothing leaves the machine.
    void realLoopbackAnswers()
    {
        DialogRecorder recorder;
        LinuxIcmp icmp;
        // A handle is opened and closed only to learn whether this process may open ICMP sockets
        // at all; ServerReachable opens its own.
        const platform::IIcmp::Handle probe = icmp.CreateHandle();
        if (probe == platform::IIcmp::InvalidHandle)
            QSKIP("this process may open neither an ICMP datagram socket nor a raw one");
        icmp.CloseHandle(probe);
        QVERIFY(ServerReachable(icmp, QStringLiteral("127.0.0.1")));
        QVERIFY(recorder.Log().isEmpty());
    }

    void realProbe_data()
    {
        QTest::addColumn<LinuxIcmp::Sockets>("kind");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<int>("minimumMs");
        for (const auto& [name, kind] :
             {std::pair{"datagram", LinuxIcmp::Sockets::DatagramOnly}, std::pair{"raw", LinuxIcmp::Sockets::RawOnly}}) {
            QTest::addRow("%s: loopback", name) << kind << "127.0.0.1" << true << false << 0;
            QTest::addRow("%s: host that never answers", name) << kind << "10.99.0.2" << false << false << 2000;
        }
        // An invalid address never reaches a socket, so Any is enough; the point of this row is
        // the notice.
        QTest::addRow("300.1.1.1, from a worker thread")
            << LinuxIcmp::Sockets::Any << "300.1.1.1" << false << true << 0;
    }

    void realProbe()
    {
        QFETCH(LinuxIcmp::Sockets, kind);
        QFETCH(QString, address);
        QFETCH(bool, expected);
        QFETCH(bool, notice);
        QFETCH(int, minimumMs);
        // Missing() gives the reason namespaces can't be made here, or empty when they can.
        if (const QString reason = e2e::NetworkNamespace::Missing(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        e2e::NetworkNamespace ns;
        QVERIFY(ns.Ok());
        QVERIFY(ns.AddSilentLink(QStringLiteral("t0"), QStringLiteral("10.99.0.1/24")));
        // Widening net.ipv4.ping_group_range inside the namespace lets every group open ICMP
        // datagram sockets, which the datagram-only rows need.
        QVERIFY(ns.Sysctl(QStringLiteral("net.ipv4.ping_group_range"), QStringLiteral("0 2147483647")));
        DialogRecorder recorder;
        // Starts at the opposite of expected, so a lambda that never ran fails the comparison.
        bool reachable = !expected;
        qint64 elapsed = 0;
        QVERIFY(ns.RunInside([&] {
            LinuxIcmp icmp(kind);
            QElapsedTimer timer;
            timer.start();
            reachable = ServerReachable(icmp, address);
            elapsed = timer.elapsed();
        }));
        QCOMPARE(reachable, expected);
        // The time window is at least minimumMs and less than one second beyond it. For example,
        // the silent host must take 2000 to 2999 ms.
        QVERIFY2(elapsed >= minimumMs && elapsed < minimumMs + 1000, qPrintable(QString::number(elapsed)));
        // A notice from the probe's thread reaches the main thread.
        if (notice)
            QTRY_COMPARE(recorder.Notices(), QStringList{PingNotice});
        // Drains any queued event, so that a stray notice on a row that expects none shows up in
        // the next comparison.
        QCoreApplication::processEvents();
        QCOMPARE(recorder.Notices(), notice ? QStringList{PingNotice} : QStringList());
    }
};

QTEST_GUILESS_MAIN(TestPingFuncs)
#include "tst_pingfuncs.moc"
