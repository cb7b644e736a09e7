#pragma once

#include "platform/Icmp.h"

#include <QString>

#include <cstdint>

// The reachability probe: one ICMP echo request to a host, as the sign that
// the connection really carries traffic before the program asks the Internet
// for anything. It keeps no state and may run on any thread.

// How long ServerReachable waits for the echo reply.
inline constexpr std::uint32_t ServerReachableTimeout = 2000;

// Sends one echo request carrying `data` to `address` (dotted decimal) and
// waits up to `timeout` milliseconds; the outcome is `reply`'s status. Throws
// Exception when the address is not one, or when no echo handle can be opened.
// The handle is closed on every path.
void PingHost(platform::IIcmp& icmp, const QString& address, const QString& data, platform::IcmpEchoReply& reply,
              std::uint32_t timeout);

// The name of an echo status ("IP_SUCCESS", "IP_REQ_TIMED_OUT", ...), or
// "<unknown>".
QString IcmpStatusName(std::uint32_t code);

// Whether the host at `address` answered one echo request within 2000 ms. A
// probe that could not even be sent tells the user so; a host that does not
// answer is simply false.
bool ServerReachable(platform::IIcmp& icmp, const QString& address);
