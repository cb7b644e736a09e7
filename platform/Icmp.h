#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Outcomes of one echo request, with the numbers the program's status names
// are written against (IP_SUCCESS, IP_DEST_NET_UNREACHABLE, ...).
namespace icmpstatus {
inline constexpr std::uint32_t Success = 0;
inline constexpr std::uint32_t BufTooSmall = 11001;
inline constexpr std::uint32_t DestNetUnreachable = 11002;
inline constexpr std::uint32_t DestHostUnreachable = 11003;
inline constexpr std::uint32_t DestProtUnreachable = 11004;
inline constexpr std::uint32_t DestPortUnreachable = 11005;
inline constexpr std::uint32_t NoResources = 11006;
inline constexpr std::uint32_t BadOption = 11007;
inline constexpr std::uint32_t HwError = 11008;
inline constexpr std::uint32_t PacketTooBig = 11009;
inline constexpr std::uint32_t ReqTimedOut = 11010;
inline constexpr std::uint32_t BadReq = 11011;
inline constexpr std::uint32_t BadRoute = 11012;
inline constexpr std::uint32_t TtlExpiredTransit = 11013;
inline constexpr std::uint32_t TtlExpiredReassem = 11014;
inline constexpr std::uint32_t ParamProblem = 11015;
inline constexpr std::uint32_t SourceQuench = 11016;
inline constexpr std::uint32_t OptionTooBig = 11017;
inline constexpr std::uint32_t BadDestination = 11018;
inline constexpr std::uint32_t AddrDeleted = 11019;
inline constexpr std::uint32_t SpecMtuChange = 11020;
inline constexpr std::uint32_t MtuChange = 11021;
inline constexpr std::uint32_t Unload = 11022;
inline constexpr std::uint32_t GeneralFailure = 11050;
} // namespace icmpstatus

// What came back for one echo request: the status above, and for a reply the
// host that sent it and how long it took.
struct IcmpEchoReply {
    std::uint32_t Address = 0; // host byte order, first number in the highest byte
    std::uint32_t Status = icmpstatus::ReqTimedOut;
    std::uint32_t RoundTripTime = 0; // milliseconds
};

// Sending one ICMP echo request and waiting for its answer. A handle is opened
// for the requests, used, and closed again; every handle opened is closed.
class IIcmp {
public:
    using Handle = std::intptr_t;
    static constexpr Handle InvalidHandle = -1;

    virtual ~IIcmp() = default;
    // A handle for echo requests, or InvalidHandle when this process may not
    // send them.
    virtual Handle CreateHandle() = 0;
    // Sends one echo request carrying `payload` to `address` (host byte order)
    // and waits at most `timeoutMs` for the reply that matches it. Never
    // throws for network conditions: they are statuses.
    virtual IcmpEchoReply SendEcho(Handle handle, std::uint32_t address, const std::string& payload,
                                   std::uint32_t timeoutMs) = 0;
    virtual void CloseHandle(Handle handle) = 0;
};

} // namespace platform
