/*
 * Tests the Linux ICMP echo backend at two levels. First, pure functions are checked on byte
 * buffers built by the helpers below: mapping ICMP error types and codes and send errno values to
 * statuses, building echo requests, and matching received raw or datagram packets to a request.
 * Second, live echoes run inside throwaway network namespaces whose routes fail in known ways.
 * Each namespace test skips when NetworkNamespace reports a reason, builds its Lab or RoutedLab,
 * checks its ok flag, and then probes from inside through RunInside. Addresses are std::uint32_t
 * with the first octet in the high byte, the order IpHeader writes them.
 */
#include "platform/linux/LinuxIcmp.h"
#include "tests/support/NetworkNamespace.h"

#include <QElapsedTimer>
#include <QTest>

#include <cerrno>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

using e2e::NetworkNamespace;
using e2e::RunCommand;
using platform::IcmpEchoReply;
using platform::IIcmp;
using platform::LinuxIcmp;
namespace status = platform::icmpstatus;

// Needed so the Sockets enum can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(LinuxIcmp::Sockets)

namespace {

// Host-order value, like every address here; the first octet is the most significant byte.
constexpr std::uint32_t Loopback = 0x7F000001;
constexpr std::uint32_t Silent = 0x0A630002;      // 10.99.0.2, on a link where everything vanishes
constexpr std::uint32_t NoRoute = 0x0A010203;     // 10.1.2.3
constexpr std::uint32_t Unreachable = 0x0A620001; // 10.98.0.1
constexpr std::uint32_t Prohibited = 0x0A610001;  // 10.97.0.1
constexpr std::uint32_t Blackhole = 0x0A600001;   // 10.96.0.1

// Reads SO_TYPE so a test can tell a datagram handle from a raw one; returns -1 when getsockopt
// fails, for example on a closed or invalid descriptor.
int SocketType(IIcmp::Handle handle)
{
    int type = 0;
    socklen_t length = sizeof type;
    return ::getsockopt(int(handle), SOL_SOCKET, SO_TYPE, &type, &length) == 0 ? type : -1;
}

// One echo on a fresh handle of `kind`: the reply, or nothing without a handle.
std::optional<IcmpEchoReply> Echo(LinuxIcmp::Sockets kind, std::uint32_t address, std::uint32_t timeoutMs,
                                  const std::string& payload = "Pulsim")
{
    // A new LinuxIcmp per call, so the handle and any state behind it never outlive one echo.
    LinuxIcmp icmp(kind);
    const IIcmp::Handle handle = icmp.CreateHandle();
    // Only a failed CreateHandle yields nullopt; every failure after that comes back as a reply
    // with a status.
    if (handle == IIcmp::InvalidHandle)
        return std::nullopt;
    const IcmpEchoReply reply = icmp.SendEcho(handle, address, payload, timeoutMs);
    // Closed before returning, so a reply taken from SendEcho never depends on the handle.
    icmp.CloseHandle(handle);
    return reply;
}

// A namespace with loopback, a link where 10.99.0.0/24 vanishes, and
// routes that refuse in each of the ways Linux knows; ICMP datagram sockets
// allowed for every group when asked.
struct Lab {
    NetworkNamespace ns;
    // Set only when every setup step succeeded; tests QVERIFY it before probing.
    bool ok = false;

    explicit Lab(bool datagramAllowed)
    {
        // The && chain stops at the first failing step. When datagramAllowed is false, the sysctl
        // is skipped and the namespace keeps datagram ICMP sockets off. The range 0 to 2147483647
        // opens them to every group id.
        ok = ns.Ok() && ns.AddSilentLink(QStringLiteral("t0"), QStringLiteral("10.99.0.1/24")) &&
             RunCommand({"ip", "-n", ns.Name(), "route", "add", "unreachable", "10.98.0.0/16"}) &&
             RunCommand({"ip", "-n", ns.Name(), "route", "add", "prohibit", "10.97.0.0/16"}) &&
             RunCommand({"ip", "-n", ns.Name(), "route", "add", "blackhole", "10.96.0.0/16"}) &&
             (!datagramAllowed ||
              ns.Sysctl(QStringLiteral("net.ipv4.ping_group_range"), QStringLiteral("0 2147483647")));
    }
};

// A client namespace whose default route leads through a veth pair to a
// router namespace, which answers for addresses it cannot reach with ICMP
// errors: host unreachable for 10.88.0.0/16, "filtered" for 10.55.0.0/16 and
// network unreachable for anything else it has no route to.
struct RoutedLab {
    NetworkNamespace client;
    NetworkNamespace router;
    bool ok = false;

    RoutedLab()
    {
        const QString c = client.Name();
        const QString r = router.Name();
        // Forwarding makes the router route packets not addressed to it, so it is the one sending
        // the ICMP errors. A rate limit of 0 keeps those errors from being suppressed when tests
        // run back to back. Only the client, where the probes run, opens datagram ICMP sockets.
        ok = client.Ok() && router.Ok() &&
             RunCommand({"ip", "-n", c, "link", "add", "c0", "type", "veth", "peer", "name", "r0", "netns", r}) &&
             RunCommand({"ip", "-n", c, "addr", "add", "10.77.0.1/24", "dev", "c0"}) &&
             RunCommand({"ip", "-n", r, "addr", "add", "10.77.0.2/24", "dev", "r0"}) &&
             RunCommand({"ip", "-n", c, "link", "set", "c0", "up"}) &&
             RunCommand({"ip", "-n", r, "link", "set", "r0", "up"}) &&
             RunCommand({"ip", "-n", c, "route", "add", "default", "via", "10.77.0.2"}) &&
             RunCommand({"ip", "-n", r, "route", "add", "unreachable", "10.88.0.0/16"}) &&
             RunCommand({"ip", "-n", r, "route", "add", "prohibit", "10.55.0.0/16"}) &&
             router.Sysctl(QStringLiteral("net.ipv4.ip_forward"), QStringLiteral("1")) &&
             router.Sysctl(QStringLiteral("net.ipv4.icmp_ratelimit"), QStringLiteral("0")) &&
             client.Sysctl(QStringLiteral("net.ipv4.ping_group_range"), QStringLiteral("0 2147483647"));
    }
};

// Builds an IPv4 header (20 bytes) carrying ICMP from `source` to `destination`.
QByteArray IpHeader(std::uint32_t source, std::uint32_t destination, int payloadSize)
{
    // The checksum in bytes 10 and 11 is left zero. The "our reply" row still expects a match, so
    // the matcher must accept such headers.
    QByteArray h(20, '\0');
    // 0x45 is version 4 with a header length of 5 words, which is the 20 bytes built here.
    h[0] = char(0x45);
    // Total length is big-endian. For example, an 8-byte ICMP message gives 28, written as 0x00 in
    // byte 2 and 0x1C in byte 3.
    const int total = 20 + payloadSize;
    h[2] = char(total >> 8);
    h[3] = char(total & 0xFF);
    h[8] = char(64);
    h[9] = char(1); // ICMP
    // Writes each address most significant byte first. Us, 0x0A000001, becomes the bytes 0x0A 0x00
    // 0x00 0x01 at offsets 12 to 15.
    for (int i = 0; i < 4; ++i) {
        h[12 + i] = char(source >> (24 - 8 * i));
        h[16 + i] = char(destination >> (24 - 8 * i));
    }
    return h;
}

// Builds an ICMP header with identifier and sequence big-endian in bytes 4 to 7. The checksum in
// bytes 2 and 3 stays zero, so these buffers test matching, not checksum checks.
QByteArray Icmp(int type, int code, std::uint16_t id, std::uint16_t sequence, const QByteArray& body)
{
    QByteArray m(8, '\0');
    m[0] = char(type);
    m[1] = char(code);
    m[4] = char(id >> 8);
    m[5] = char(id & 0xFF);
    m[6] = char(sequence >> 8);
    m[7] = char(sequence & 0xFF);
    return m + body;
}

constexpr std::uint32_t Far = 0xC8000001; // 200.0.0.1, the host asked
constexpr std::uint32_t Us = 0x0A000001;  // 10.0.0.1
constexpr std::uint16_t Id = 0x1234;
constexpr std::uint16_t Seq = 77;

// An ICMP error from a router about a request with this id and sequence to `to`.
QByteArray ErrorAbout(int type, int code, std::uint32_t to, std::uint16_t id, std::uint16_t sequence)
{
    // The quoted request has only its 8-byte header. That is all the matcher needs to see
    // identifier and sequence, and it gives an error of 20 + 8 + 20 + 8 = 56 bytes.
    const QByteArray quotedIcmp = Icmp(8, 0, id, sequence, QByteArray());
    const QByteArray quoted = IpHeader(Us, to, quotedIcmp.size()) + quotedIcmp;
    const QByteArray message = Icmp(type, code, 0, 0, quoted);
    // The outer header comes from another address than `to`, so a match has to rest on the quoted
    // request and not on the sender.
    return IpHeader(0x0A000002, Us, message.size()) + message;
}

QByteArray Reply(std::uint32_t from, std::uint16_t id, std::uint16_t sequence, const QByteArray& payload)
{
    const QByteArray message = Icmp(0, 0, id, sequence, payload);
    return IpHeader(from, Us, message.size()) + message;
}

} // namespace

class TestLinuxIcmp final : public QObject {
    Q_OBJECT

private:
    // QTest::qSkip called from a helper does not leave the test function. Callers must return when
    // this returns false.
    bool NeedsNamespaces()
    {
        const QString reason = NetworkNamespace::Missing();
        if (reason.isEmpty())
            return true;
        QTest::qSkip(qPrintable(reason), __FILE__, __LINE__);
        return false;
    }

private Q_SLOTS:
    void icmpErrorsMapToStatuses_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<quint32>("expected");
        // Code 6 (net unknown) maps like code 0, code 7 like code 1, and code 13 (administratively
        // filtered) like host unreachable.
        QTest::addRow("net unreachable") << 3 << 0 << status::DestNetUnreachable;
        QTest::addRow("host unreachable") << 3 << 1 << status::DestHostUnreachable;
        QTest::addRow("protocol unreachable") << 3 << 2 << status::DestProtUnreachable;
        QTest::addRow("port unreachable") << 3 << 3 << status::DestPortUnreachable;
        QTest::addRow("fragmentation needed") << 3 << 4 << status::PacketTooBig;
        QTest::addRow("source route failed") << 3 << 5 << status::BadRoute;
        QTest::addRow("net unknown") << 3 << 6 << status::DestNetUnreachable;
        QTest::addRow("host unknown") << 3 << 7 << status::DestHostUnreachable;
        QTest::addRow("filtered") << 3 << 13 << status::DestHostUnreachable;
        QTest::addRow("source quench") << 4 << 0 << status::SourceQuench;
        QTest::addRow("ttl expired in transit") << 11 << 0 << status::TtlExpiredTransit;
        QTest::addRow("reassembly time exceeded") << 11 << 1 << status::TtlExpiredReassem;
        QTest::addRow("parameter problem") << 12 << 0 << status::ParamProblem;
    }

    void icmpErrorsMapToStatuses()
    {
        QFETCH(int, type);
        QFETCH(int, code);
        QFETCH(quint32, expected);
        QCOMPARE(LinuxIcmp::StatusFromIcmpError(type, code), expected);
    }

    void sendErrorsMapToStatuses_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<quint32>("expected");
        QTest::addRow("ENETUNREACH") << ENETUNREACH << status::DestNetUnreachable;
        QTest::addRow("EHOSTUNREACH") << EHOSTUNREACH << status::DestHostUnreachable;
        // EACCES gets the same status as EHOSTUNREACH, matching the "prohibited route" rows below,
        // which expect host unreachable.
        QTest::addRow("EACCES") << EACCES << status::DestHostUnreachable;
        QTest::addRow("EMSGSIZE") << EMSGSIZE << status::PacketTooBig;
        QTest::addRow("ENOBUFS") << ENOBUFS << status::NoResources;
        QTest::addRow("EINVAL") << EINVAL << status::BadDestination;
        QTest::addRow("EIO") << EIO << status::GeneralFailure;
    }

    void sendErrorsMapToStatuses()
    {
        QFETCH(int, error);
        QFETCH(quint32, expected);
        QCOMPARE(LinuxIcmp::StatusFromSendError(error), expected);
    }

    void echoRequestIsWellFormed()
    {
        // The three payloads cover an even length, an odd length that leaves a trailing byte for
        // the checksum, and an empty payload that gives an 8-byte packet.
        for (const std::string payload : {"Pulsim", "odd", ""}) {
            const std::string packet = LinuxIcmp::EchoRequest({Far, Id, Seq, payload});
            QCOMPARE(packet.size(), 8 + payload.size());
            QCOMPARE(int(quint8(packet[0])), 8);
            QCOMPARE(int(quint8(packet[1])), 0);
            QCOMPARE((quint8(packet[4]) << 8) | quint8(packet[5]), int(Id));
            QCOMPARE((quint8(packet[6]) << 8) | quint8(packet[7]), int(Seq));
            QCOMPARE(packet.substr(8), payload);
            // The checksum makes the whole message sum to all ones.
            quint32 sum = 0;
            // One's-complement sum over big-endian 16-bit words; the odd last byte is padded with
            // a zero low byte. For "odd", the 11-byte packet sums its last byte as 0xXX00.
            for (std::size_t i = 0; i < packet.size(); i += 2)
                sum += (quint8(packet[i]) << 8) | (i + 1 < packet.size() ? quint8(packet[i + 1]) : 0);
            // Folds carries back into the low 16 bits until none remain. A correct checksum leaves
            // 0xFFFF.
            while (sum >> 16)
                sum = (sum & 0xFFFF) + (sum >> 16);
            QCOMPARE(sum, 0xFFFFu);
        }
    }

    void rawPacketsAreMatchedToTheRequest_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("expected"); // -1: not an answer to our request
        const QByteArray payload("Pulsim");
        // The expected value 0 is what the match returns for a reply that is ours; any other value
        // is a status from an ICMP error.
        QTest::addRow("our reply") << Reply(Far, Id, Seq, payload) << 0;
        QTest::addRow("reply of another process") << Reply(Far, Id + 1, Seq, payload) << -1;
        QTest::addRow("reply to another request") << Reply(Far, Id, Seq + 1, payload) << -1;
        QTest::addRow("reply from another host") << Reply(Far + 1, Id, Seq, payload) << -1;
        // The payload must match byte for byte: a single changed letter or a shorter echo is
        // rejected.
        QTest::addRow("other payload") << Reply(Far, Id, Seq, "Pulsin") << -1;
        QTest::addRow("payload cut short") << Reply(Far, Id, Seq, "Puls") << -1;
        const QByteArray ownRequest = Icmp(8, 0, Id, Seq, payload);
        // A raw socket can read our own outgoing request. It carries the same identifier and
        // sequence, but it is type 8, not a reply.
        QTest::addRow("our own request seen on loopback") << IpHeader(Us, Far, ownRequest.size()) + ownRequest << -1;
        QTest::addRow("host unreachable about it")
            << ErrorAbout(3, 1, Far, Id, Seq) << int(status::DestHostUnreachable);
        QTest::addRow("ttl expired about it") << ErrorAbout(11, 0, Far, Id, Seq) << int(status::TtlExpiredTransit);
        QTest::addRow("error about another request") << ErrorAbout(3, 1, Far, Id, Seq + 1) << -1;
        QTest::addRow("error about another host") << ErrorAbout(3, 1, Far + 1, Id, Seq) << -1;
        // Type 5 quotes the request like an error, yet it is not taken as an answer.
        QTest::addRow("redirect") << ErrorAbout(5, 1, Far, Id, Seq) << -1;
        // Keeps 52 of the 56 bytes: the quoted ICMP header loses its identifier and sequence, so
        // nothing can be matched.
        QTest::addRow("error cut short") << ErrorAbout(3, 1, Far, Id, Seq).left(20 + 8 + 20 + 4) << -1;
        QTest::addRow("header only") << IpHeader(Far, Us, 0) << -1;
        QTest::addRow("empty") << QByteArray() << -1;
        QByteArray udp = Reply(Far, Id, Seq, payload);
        // Byte 9 is the protocol field; 17 marks the packet as UDP.
        udp[9] = char(17);
        QTest::addRow("not ICMP") << udp << -1;
        QByteArray ipv6 = Reply(Far, Id, Seq, payload);
        // 0x65 keeps the header length at 5 words but sets version 6.
        ipv6[0] = char(0x65);
        QTest::addRow("not IPv4") << ipv6 << -1;
    }

    void rawPacketsAreMatchedToTheRequest()
    {
        QFETCH(QByteArray, packet);
        QFETCH(int, expected);
        const auto result = LinuxIcmp::MatchRawPacket(reinterpret_cast<const unsigned char*>(packet.constData()),
                                                      std::size_t(packet.size()), {Far, Id, Seq, "Pulsim"});
        QCOMPARE(result ? int(*result) : -1, expected);
    }

    void datagramRepliesAreMatchedToTheRequest_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<bool>("ours");
        // The kernel writes its own identifier into datagram replies.
        QTest::addRow("our reply, kernel's identifier") << Icmp(0, 0, 0x9999, Seq, "Pulsim") << true;
        QTest::addRow("another sequence") << Icmp(0, 0, Id, Seq + 1, "Pulsim") << false;
        QTest::addRow("other payload") << Icmp(0, 0, Id, Seq, "pulsim") << false;
        QTest::addRow("a request") << Icmp(8, 0, Id, Seq, "Pulsim") << false;
        // Six bytes end before the sequence field, so the packet is rejected instead of being read
        // past its end.
        QTest::addRow("cut short") << Icmp(0, 0, Id, Seq, "Pulsim").left(6) << false;
    }

    void datagramRepliesAreMatchedToTheRequest()
    {
        QFETCH(QByteArray, packet);
        QFETCH(bool, ours);
        const auto result = LinuxIcmp::MatchDatagramPacket(reinterpret_cast<const unsigned char*>(packet.constData()),
                                                           std::size_t(packet.size()), {Far, Id, Seq, "Pulsim"});
        QCOMPARE(result.has_value(), ours);
        if (ours)
            QCOMPARE(*result, status::Success);
    }

    void socketKindFollowsWhatTheSystemAllows_data()
    {
        QTest::addColumn<LinuxIcmp::Sockets>("allowed");
        QTest::addColumn<bool>("pingGroupOpen");
        QTest::addColumn<int>("expected"); // socket type, -1: no handle
        QTest::addRow("any, datagram allowed") << LinuxIcmp::Sockets::Any << true << int(SOCK_DGRAM);
        // Any falls back to a raw socket when datagram sockets are refused. This row expects
        // SOCK_RAW, which holds only when the tests run as root.
        QTest::addRow("any, datagram refused: raw as root") << LinuxIcmp::Sockets::Any << false << int(SOCK_RAW);
        QTest::addRow("datagram only, refused") << LinuxIcmp::Sockets::DatagramOnly << false << -1;
        QTest::addRow("datagram only, allowed") << LinuxIcmp::Sockets::DatagramOnly << true << int(SOCK_DGRAM);
        QTest::addRow("raw only") << LinuxIcmp::Sockets::RawOnly << true << int(SOCK_RAW);
    }

    void socketKindFollowsWhatTheSystemAllows()
    {
        QFETCH(LinuxIcmp::Sockets, allowed);
        QFETCH(bool, pingGroupOpen);
        QFETCH(int, expected);
        if (!NeedsNamespaces())
            return;
        // A fresh namespace starts with datagram ICMP sockets off ("1 0").
        Lab lab(pingGroupOpen);
        QVERIFY(lab.ok);
        // -2 marks that the lambda never ran, distinct from -1 for "no handle".
        int type = -2;
        QVERIFY(lab.ns.RunInside([&] {
            LinuxIcmp icmp(allowed);
            const IIcmp::Handle handle = icmp.CreateHandle();
            type = handle == IIcmp::InvalidHandle ? -1 : SocketType(handle);
            // Also called with InvalidHandle; invalidHandleIsAFailureNotACrash shows that is
            // tolerated.
            icmp.CloseHandle(handle);
        }));
        QCOMPARE(type, expected);
    }

    void echoOverEachSocketKind_data()
    {
        QTest::addColumn<LinuxIcmp::Sockets>("kind");
        QTest::addColumn<quint32>("address");
        QTest::addColumn<quint32>("expected");
        QTest::addColumn<bool>("waitsTheTimeOut");
        for (const auto& [name, kind] :
             {std::pair{"datagram", LinuxIcmp::Sockets::DatagramOnly}, std::pair{"raw", LinuxIcmp::Sockets::RawOnly}}) {
            QTest::addRow("%s: loopback answers", name) << kind << Loopback << status::Success << false;
            // Nothing answers on the silent link, so only this row waits for the timeout.
            QTest::addRow("%s: silent host", name) << kind << Silent << status::ReqTimedOut << true;
            // The no-route, unreachable, prohibited and blackhole rows fail when sending. Their
            // statuses follow the send-error table above (blackhole pairs with EINVAL and
            // BadDestination), and they must come back before the timeout.
            QTest::addRow("%s: no route", name) << kind << NoRoute << status::DestNetUnreachable << false;
            QTest::addRow("%s: unreachable route", name) << kind << Unreachable << status::DestHostUnreachable << false;
            QTest::addRow("%s: prohibited route", name) << kind << Prohibited << status::DestHostUnreachable << false;
            QTest::addRow("%s: blackhole route", name) << kind << Blackhole << status::BadDestination << false;
        }
    }

    void echoOverEachSocketKind()
    {
        QFETCH(LinuxIcmp::Sockets, kind);
        QFETCH(quint32, address);
        QFETCH(quint32, expected);
        QFETCH(bool, waitsTheTimeOut);
        if (!NeedsNamespaces())
            return;
        Lab lab(true);
        QVERIFY(lab.ok);
        // 400 ms bounds the wait. The silent row must take at least this long and at most one
        // second more; failure rows must finish in less.
        constexpr std::uint32_t timeout = 400;
        std::optional<IcmpEchoReply> reply;
        qint64 elapsed = 0;
        QVERIFY(lab.ns.RunInside([&] {
            QElapsedTimer timer;
            timer.start();
            reply = Echo(kind, address, timeout);
            elapsed = timer.elapsed();
        }));
        QVERIFY(reply);
        QCOMPARE(reply->Status, expected);
        if (expected == status::Success) {
            QCOMPARE(reply->Address, address);
            // The round trip must be within the timeout, showing it was measured and is not the
            // timeout value.
            QVERIFY(reply->RoundTripTime < timeout);
        }
        if (waitsTheTimeOut)
            QVERIFY2(elapsed >= timeout && elapsed < timeout + 1000, qPrintable(QString::number(elapsed)));
        else
            QVERIFY2(elapsed < timeout, qPrintable(QString::number(elapsed)));
    }

    void replyToAnotherRequestIsNotTaken()
    {
        // A raw socket sees every echo reply of the namespace: the probe of a
        // silent host must not take the loopback's reply to a probe running
        // at the same time.
        if (!NeedsNamespaces())
            return;
        // Datagram sockets are left off; both probes use raw sockets, which see every echo reply
        // in the namespace.
        Lab lab(false);
        QVERIFY(lab.ok);
        std::optional<IcmpEchoReply> silent, loopback;
        QVERIFY(lab.ns.RunInside([&] {
            // The second thread enters the namespace itself before probing. Its five loopback
            // echoes overlap the silent probe's 400 ms wait, and only the last result is kept.
            std::thread other([&] {
                if (e2e::EnterNetworkNamespace(lab.ns.Name()))
                    for (int i = 0; i < 5; ++i)
                        loopback = Echo(LinuxIcmp::Sockets::RawOnly, Loopback, 400);
            });
            silent = Echo(LinuxIcmp::Sockets::RawOnly, Silent, 400);
            other.join();
        }));
        // Both must have run. The loopback echo succeeds, while the silent probe still times out
        // instead of taking a loopback reply.
        QVERIFY(silent && loopback);
        QCOMPARE(loopback->Status, status::Success);
        QCOMPARE(silent->Status, status::ReqTimedOut);
    }

    void errorsFromARouterAreOurs_data()
    {
        QTest::addColumn<LinuxIcmp::Sockets>("kind");
        QTest::addColumn<quint32>("address");
        QTest::addColumn<quint32>("expected");
        for (const auto& [name, kind] :
             {std::pair{"datagram", LinuxIcmp::Sockets::DatagramOnly}, std::pair{"raw", LinuxIcmp::Sockets::RawOnly}}) {
            // Each address falls into one of the router's cases described above RoutedLab:
            // answered directly, refused by an unreachable or prohibit route, or with no route at
            // all.
            QTest::addRow("%s: router answers", name) << kind << 0x0A4D0002u << status::Success;
            QTest::addRow("%s: host unreachable", name) << kind << 0x0A580001u << status::DestHostUnreachable;
            QTest::addRow("%s: filtered", name) << kind << 0x0A370001u << status::DestHostUnreachable;
            QTest::addRow("%s: net unreachable", name) << kind << 0x0B000001u << status::DestNetUnreachable;
        }
    }

    void errorsFromARouterAreOurs()
    {
        QFETCH(LinuxIcmp::Sockets, kind);
        QFETCH(quint32, address);
        QFETCH(quint32, expected);
        if (!NeedsNamespaces())
            return;
        RoutedLab lab;
        QVERIFY(lab.ok);
        std::optional<IcmpEchoReply> reply;
        // The 2000 ms timeout leaves time for the router's ICMP error to come back across the veth
        // pair.
        QVERIFY(lab.client.RunInside([&] { reply = Echo(kind, address, 2000); }));
        QVERIFY(reply);
        QCOMPARE(reply->Status, expected);
    }

    void invalidHandleIsAFailureNotACrash()
    {
        // Default construction is used; no handle is ever created.
        LinuxIcmp icmp;
        // Sending on InvalidHandle has to return GeneralFailure as a status rather than fail in
        // another way.
        QCOMPARE(icmp.SendEcho(IIcmp::InvalidHandle, Loopback, "Pulsim", 100).Status, status::GeneralFailure);
        icmp.CloseHandle(IIcmp::InvalidHandle);
    }
};

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestLinuxIcmp)
#include "tst_linuxicmp.moc"
