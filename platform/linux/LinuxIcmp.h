#pragma once

#include "platform/Icmp.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// ICMP echo on Linux. A handle is an ICMP socket of the calling thread's
// network namespace: first an unprivileged datagram socket (allowed where
// net.ipv4.ping_group_range covers one of the process's groups, as Debian
// desktops set it), else a raw socket (root, or CAP_NET_RAW). When neither
// may be opened there is no handle.
//
// Statuses, from what Linux reports (ICMP type/code of a message about our
// request, or the error of the send):
//
//   echo reply with our sequence and payload    0      IP_SUCCESS
//   nothing that matches within the time-out    11010  IP_REQ_TIMED_OUT
//   unreachable (type 3) code 0, 6, 9, 11       11002  IP_DEST_NET_UNREACHABLE
//     code 1, 7, 10, 12, 13, 14, 15, others     11003  IP_DEST_HOST_UNREACHABLE
//     code 2 (protocol)                         11004  IP_DEST_PROT_UNREACHABLE
//     code 3 (port)                             11005  IP_DEST_PORT_UNREACHABLE
//     code 4 (fragmentation needed)             11009  IP_PACKET_TOO_BIG
//     code 5 (source route failed)              11012  IP_BAD_ROUTE
//   source quench (type 4)                      11016  IP_SOURCE_QUENCH
//   time exceeded (type 11) code 0 / code 1     11013 / 11014  IP_TTL_EXPIRED_TRANSIT / _REASSEM
//   parameter problem (type 12)                 11015  IP_PARAM_PROBLEM
//   send: ENETUNREACH                           11002
//         EHOSTUNREACH, EHOSTDOWN, EACCES, EPERM 11003 (no route to it, or refused by a rule)
//         EMSGSIZE                              11009
//         ENOBUFS, ENOMEM                       11006  IP_NO_RESOURCES
//         EINVAL, EDESTADDRREQ                  11018  IP_BAD_DESTINATION
//         anything else                         11050  IP_GENERAL_FAILURE
//
// Redirects and messages about other packets are not answers: the wait goes on.
class LinuxIcmp final : public IIcmp {
public:
    // Which sockets CreateHandle may open (tests pin one kind; the program
    // takes whichever the system allows).
    enum class Sockets { Any, DatagramOnly, RawOnly };

    explicit LinuxIcmp(Sockets allowed = Sockets::Any);

    Handle CreateHandle() override;
    IcmpEchoReply SendEcho(Handle handle, std::uint32_t address, const std::string& payload,
                           std::uint32_t timeoutMs) override;
    void CloseHandle(Handle handle) override;

    // The tables above.
    static std::uint32_t StatusFromIcmpError(int type, int code);
    static std::uint32_t StatusFromSendError(int error);

    // Whether a packet read from a socket answers our request, and with which
    // status. A raw socket sees every ICMP packet of the namespace with its IP
    // header: an echo reply from `address` with our identifier, sequence and
    // payload, or an error message quoting our request to `address`. A
    // datagram socket sees only echo replies, without the IP header; the
    // kernel has put its own identifier in them, so only the sequence and the
    // payload are ours to compare.
    struct Request {
        std::uint32_t address = 0; // host byte order
        std::uint16_t identifier = 0;
        std::uint16_t sequence = 0;
        std::string payload;
    };
    static std::optional<std::uint32_t> MatchRawPacket(const unsigned char* packet, std::size_t size,
                                                       const Request& request);
    static std::optional<std::uint32_t> MatchDatagramPacket(const unsigned char* packet, std::size_t size,
                                                            const Request& request);
    // The echo request as sent (header with checksum, then the payload).
    static std::string EchoRequest(const Request& request);

private:
    Sockets m_allowed;
};

} // namespace platform
