/*
 * Sends IPv4 ICMP echo requests and waits for the matching answer, using either an unprivileged
 * datagram ICMP socket or a raw one, as chosen in CreateHandle. SendEcho builds the request with
 * EchoRequest, using a 16-bit identifier taken from the pid and a per-process sequence number. It
 * sends it and polls until the deadline, dropping every packet that is not about this request.
 * Replies are checked by MatchRawPacket or MatchDatagramPacket. ICMP errors come from the error
 * queue on datagram sockets and from quoted headers on raw ones; StatusFromIcmpError and
 * StatusFromSendError turn both into icmpstatus codes.
 */
#include "platform/linux/LinuxIcmp.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr unsigned char EchoReplyType = 0;
constexpr unsigned char UnreachableType = 3;
constexpr unsigned char SourceQuenchType = 4;
constexpr unsigned char EchoRequestType = 8;
constexpr unsigned char TimeExceededType = 11;
constexpr unsigned char ParameterProblemType = 12;
constexpr std::size_t IcmpHeaderSize = 8;

// Network byte order: the bytes 0x12 0x34 give 0x1234.
std::uint16_t Read16(const unsigned char* p)
{
    return std::uint16_t((p[0] << 8) | p[1]);
}

std::uint32_t Read32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

bool IsIcmpError(unsigned char type)
{
    return type == UnreachableType || type == SourceQuenchType || type == TimeExceededType ||
           type == ParameterProblemType;
}

// The IP header at `packet`: its length when it is a whole IPv4 header that
// carries ICMP and fits in `size`.
std::size_t IcmpOffset(const unsigned char* packet, std::size_t size)
{
    // Returns 0 for anything unusable, since a valid header is at least 20 bytes. A first byte of
    // 0x45 means version 4 and 5 words, giving 20; byte 9 holds the protocol.
    if (size < 20 || (packet[0] >> 4) != 4)
        return 0;
    const std::size_t headerSize = std::size_t(packet[0] & 0x0F) * 4;
    if (headerSize < 20 || headerSize > size || packet[9] != IPPROTO_ICMP)
        return 0;
    return headerSize;
}

bool PayloadIs(const unsigned char* data, std::size_t size, const std::string& payload)
{
    // A reply with more or fewer bytes than were sent does not match.
    return size == payload.size() && std::memcmp(data, payload.data(), size) == 0;
}

// A different sequence number for every request of the process, so that
// requests sent at the same time from several threads never take each
// other's replies.
std::uint16_t NextSequence()
{
    static std::atomic<std::uint16_t> counter{std::uint16_t(::getpid() * 7919u)};
    // The 16-bit atomic counter wraps from 65535 to 0.
    return ++counter;
}

bool IsRaw(int fd)
{
    int type = 0;
    socklen_t length = sizeof type;
    // If getsockopt fails, the socket is treated as a datagram one.
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_RAW;
}

sockaddr_in SocketAddress(std::uint32_t address)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(address);
    return target;
}

// Reads one message of the error queue of a datagram socket: the status of an
// ICMP error about our request, or of a local error, or nothing when it is
// about another request.
std::optional<std::uint32_t> ReadQueuedError(int fd, const LinuxIcmp::Request& request)
{
    // The queued message holds the copy of our sent ICMP packet, and msg_name holds the address it
    // was sent to.
    unsigned char data[576];
    unsigned char control[512];
    sockaddr_in original{};
    iovec io{data, sizeof data};
    msghdr message{};
    message.msg_name = &original;
    message.msg_namelen = sizeof original;
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // Reading removes the message from the queue, so an error about another request is used up
    // here and SendEcho keeps waiting.
    const ssize_t got = ::recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
    if (got < 0)
        return std::nullopt;
    // Only the first IP_RECVERR message decides the result.
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_IP || c->cmsg_type != IP_RECVERR)
            continue;
        sock_extended_err error{};
        std::memcpy(&error, CMSG_DATA(c), sizeof error);
        // A local error, such as one the kernel raised before the packet left, is mapped like a
        // failed send.
        if (error.ee_origin == SO_EE_ORIGIN_LOCAL)
            return LinuxIcmp::StatusFromSendError(int(error.ee_errno));
        if (error.ee_origin != SO_EE_ORIGIN_ICMP)
            return std::nullopt;
        // The queued copy is the request the error is about.
        if (message.msg_namelen >= sizeof original && ntohl(original.sin_addr.s_addr) != request.address)
            return std::nullopt;
        // Only the sequence is compared, because on a datagram ICMP socket the kernel sets the
        // identifier itself.
        if (std::size_t(got) >= IcmpHeaderSize && Read16(data + 6) != request.sequence)
            return std::nullopt;
        return LinuxIcmp::StatusFromIcmpError(error.ee_type, error.ee_code);
    }
    return std::nullopt;
}

} // namespace

LinuxIcmp::LinuxIcmp(Sockets allowed)
    : m_allowed(allowed)
{
}

IIcmp::Handle LinuxIcmp::CreateHandle()
{
    // The datagram socket is tried first unless raw sockets are required; failures fall through to
    // the raw one.
    if (m_allowed != Sockets::RawOnly) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd >= 0) {
            // ICMP errors about our requests arrive on the error queue.
            const int on = 1;
            ::setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof on);
            return fd;
        }
    }
    if (m_allowed != Sockets::DatagramOnly) {
        const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd >= 0)
            return fd;
    }
    return InvalidHandle;
}

void LinuxIcmp::CloseHandle(Handle handle)
{
    // A negative handle, such as InvalidHandle, is ignored.
    if (handle >= 0)
        ::close(int(handle));
}

IcmpEchoReply LinuxIcmp::SendEcho(Handle handle, std::uint32_t address, const std::string& payload,
                                  std::uint32_t timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    IcmpEchoReply reply;
    // Stays GeneralFailure when the handle is invalid.
    reply.Status = icmpstatus::GeneralFailure;
    if (handle < 0)
        return reply;
    const int fd = int(handle);
    const bool raw = IsRaw(fd);
    // The identifier is the pid cut to 16 bits. Datagram replies are matched without it.
    Request request{address, std::uint16_t(::getpid()), NextSequence(), payload};
    const std::string packet = EchoRequest(request);
    const sockaddr_in target = SocketAddress(address);

    // The deadline and the round-trip time both count from before sendto.
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    if (::sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target) < 0) {
        reply.Status = StatusFromSendError(errno);
        return reply;
    }

    // Large enough for any IPv4 datagram, so a reply is never cut short.
    unsigned char buffer[65536];
    for (;;) {
        // Rounded up, so the wait never ends before the time-out has passed.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // A time-out of 0 still sends the request, then reports ReqTimedOut without waiting.
        if (left <= 0)
            break;
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, int(left));
        // A wait cut short by a signal is retried with the time that is left.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        // Stays empty for packets about other requests or hosts, and the loop then goes on
        // waiting.
        std::optional<std::uint32_t> status;
        if (wait.revents & POLLERR) {
            status = ReadQueuedError(fd, request);
        } else if (wait.revents & POLLIN) {
            sockaddr_in from{};
            socklen_t fromSize = sizeof from;
            const ssize_t got =
                ::recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromSize);
            if (got < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                    continue;
                reply.Status = StatusFromSendError(errno);
                return reply;
            }
            if (raw)
                status = MatchRawPacket(buffer, std::size_t(got), request);
            else if (ntohl(from.sin_addr.s_addr) == address)
                status = MatchDatagramPacket(buffer, std::size_t(got), request);
        }
        if (status) {
            reply.Status = *status;
            if (*status == icmpstatus::Success) {
                reply.Address = address;
                // Whole milliseconds, truncated: a 0.8 ms answer reports 0.
                reply.RoundTripTime =
                    std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
            }
            return reply;
        }
    }
    reply.Status = icmpstatus::ReqTimedOut;
    return reply;
}

std::uint32_t LinuxIcmp::StatusFromIcmpError(int type, int code)
{
    // Known type and code numbers of ICMP; a type not listed here gives GeneralFailure.
    switch (type) {
    case UnreachableType:
        switch (code) {
        case 0:  // network
        case 6:  // network unknown
        case 9:  // network administratively prohibited
        case 11: // network unreachable for the type of service
            return icmpstatus::DestNetUnreachable;
        case 2: return icmpstatus::DestProtUnreachable;
        case 3: return icmpstatus::DestPortUnreachable;
        case 4: return icmpstatus::PacketTooBig;
        case 5: return icmpstatus::BadRoute;
        default: // host, host unknown, host prohibited, filtered, precedence...
            return icmpstatus::DestHostUnreachable;
        }
    case SourceQuenchType: return icmpstatus::SourceQuench;
    // Code 1 means the fragments could not be reassembled in time; any other code means the TTL
    // ran out on the way.
    case TimeExceededType: return code == 1 ? icmpstatus::TtlExpiredReassem : icmpstatus::TtlExpiredTransit;
    case ParameterProblemType: return icmpstatus::ParamProblem;
    default: return icmpstatus::GeneralFailure;
    }
}

std::uint32_t LinuxIcmp::StatusFromSendError(int error)
{
    // Maps errno values from sending, receiving or local queued errors; an unknown errno gives
    // GeneralFailure.
    switch (error) {
    case ENETUNREACH: return icmpstatus::DestNetUnreachable;
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case EACCES:
    case EPERM: return icmpstatus::DestHostUnreachable;
    case EMSGSIZE: return icmpstatus::PacketTooBig;
    case ENOBUFS:
    case ENOMEM: return icmpstatus::NoResources;
    case EINVAL:
    case EDESTADDRREQ: return icmpstatus::BadDestination;
    default: return icmpstatus::GeneralFailure;
    }
}

std::optional<std::uint32_t> LinuxIcmp::MatchRawPacket(const unsigned char* packet, std::size_t size,
                                                       const Request& request)
{
    // A raw socket receives every ICMP packet of the host, with its IP header, so each field is
    // checked against the request.
    const std::size_t offset = IcmpOffset(packet, size);
    if (offset == 0 || size - offset < IcmpHeaderSize)
        return std::nullopt;
    const unsigned char* icmp = packet + offset;
    const std::size_t icmpSize = size - offset;
    const unsigned char type = icmp[0];
    if (type == EchoReplyType) {
        // Bytes 12 to 15 of the IP header are the sender, which must be the host that was pinged.
        if (Read32(packet + 12) != request.address || Read16(icmp + 4) != request.identifier ||
            Read16(icmp + 6) != request.sequence ||
            !PayloadIs(icmp + IcmpHeaderSize, icmpSize - IcmpHeaderSize, request.payload))
            return std::nullopt;
        return icmpstatus::Success;
    }
    // Echo requests and other non-error types, such as our own outgoing packets when pinging this
    // host, are ignored.
    if (!IsIcmpError(type))
        return std::nullopt;
    // The message quotes the IP header of our request and its first 8 bytes.
    const unsigned char* quoted = icmp + IcmpHeaderSize;
    const std::size_t quotedSize = icmpSize - IcmpHeaderSize;
    const std::size_t quotedOffset = IcmpOffset(quoted, quotedSize);
    if (quotedOffset == 0 || quotedSize - quotedOffset < IcmpHeaderSize)
        return std::nullopt;
    const unsigned char* original = quoted + quotedOffset;
    // Bytes 16 to 19 of the quoted header are its destination, so an error counts only when it
    // quotes our echo request to our target. Who sent the error is not checked.
    if (Read32(quoted + 16) != request.address || original[0] != EchoRequestType ||
        Read16(original + 4) != request.identifier || Read16(original + 6) != request.sequence)
        return std::nullopt;
    return StatusFromIcmpError(type, icmp[1]);
}

std::optional<std::uint32_t> LinuxIcmp::MatchDatagramPacket(const unsigned char* packet, std::size_t size,
                                                            const Request& request)
{
    // A datagram socket has already stripped the IP header, so the packet starts at the ICMP type.
    if (size < IcmpHeaderSize || packet[0] != EchoReplyType || Read16(packet + 6) != request.sequence ||
        !PayloadIs(packet + IcmpHeaderSize, size - IcmpHeaderSize, request.payload))
        return std::nullopt;
    return icmpstatus::Success;
}

std::string LinuxIcmp::EchoRequest(const Request& request)
{
    // Starts zeroed, so the checksum field is 0 while the sum is taken.
    std::string packet(IcmpHeaderSize, '\0');
    packet[0] = char(EchoRequestType);
    packet[4] = char(request.identifier >> 8);
    packet[5] = char(request.identifier & 0xFF);
    packet[6] = char(request.sequence >> 8);
    packet[7] = char(request.sequence & 0xFF);
    // For example type 8 with identifier 1, sequence 1 and no payload gives the words 0x0800,
    // 0x0000, 0x0001 and 0x0001. Their sum is 0x0802, and its complement gives the checksum
    // 0xF7FD.
    packet += request.payload;
    // The Internet checksum: the ones' complement of the ones' complement sum
    // of the 16-bit words (an odd last byte padded with zero).
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < packet.size(); i += 2) {
        const unsigned high = static_cast<unsigned char>(packet[i]);
        const unsigned low = i + 1 < packet.size() ? static_cast<unsigned char>(packet[i + 1]) : 0;
        sum += (high << 8) | low;
    }
    // Folds the carries back in until they are gone, since one fold can carry again: 0x1FFFE
    // becomes 0xFFFF.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    const std::uint16_t checksum = std::uint16_t(~sum);
    packet[2] = char(checksum >> 8);
    packet[3] = char(checksum & 0xFF);
    return packet;
}

} // namespace platform
