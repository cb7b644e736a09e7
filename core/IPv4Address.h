#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// IPv4 addresses as the program stores and shows them: dotted decimal, exactly
// four numbers from 0 to 255 ("200.155.3.22"). The shorter and octal or hex
// forms an old address parser also takes ("127.1", "0x7f.0.0.1", "010.1.1.1")
// are refused: an address read from a setting must mean what it says, and
// "010" would silently be 8 there.
//
// The address as a 32-bit number, the first number in the highest byte, or
// nothing for text that is no such address. 255.255.255.255 is refused too:
// the broadcast address is never a host to talk to.
std::optional<std::uint32_t> ParseIPv4Address(const QString& text);
