#pragma once

// The dial-up networking service: the machine's active dial-up links, their
// state, and hanging them up. The program never dials; it lists links and cuts
// the ones that must not exist.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One active link as the service lists it. The handle stays the same for the
// link's whole life and is never given to another link while it exists.
struct DialUpLink {
    std::uint32_t handle = 0;
    std::string entryName;  // the connection's name (the phone-book entry)
    std::string deviceType; // "modem"
    std::string deviceName; // the device carrying the link
};

// A link's state, in the service's numbering: 0-21 while it is being set up,
// 4096-4099 while it waits for the user, 8192 connected, 8193 disconnected.
// `error` is 0 unless the link failed with that error code.
struct DialUpStatus {
    unsigned state = 0;
    unsigned error = 0;
    std::string deviceType;
    std::string deviceName;
};

// Codes shared by every backend (0 is success).
inline constexpr unsigned DialUpAccessDenied = 5;  // not allowed to act on the link
inline constexpr unsigned DialUpInvalidHandle = 6; // the handle names no link (any more)
inline constexpr unsigned DialUpStateConnecting = 2;
inline constexpr unsigned DialUpStateConnected = 8192;

class IDialUpService {
public:
    virtual ~IDialUpService() = default;

    // Makes the service usable; false when the machine has no dial-up stack.
    // Calling it again after a success does no harm.
    virtual bool Load() = 0;
    // Whether the loaded service offers the function of that name
    // ("RasEnumConnectionsA", "RasGetConnectStatusA", "RasGetErrorStringA",
    // "RasHangUpA").
    virtual bool HasFunction(const std::string& name) = 0;

    // The active links in the service's order; answers an error code and
    // leaves `links` empty when the list cannot be read.
    virtual unsigned EnumConnections(std::vector<DialUpLink>& links) = 0;
    // The link's state; DialUpInvalidHandle once the link is gone.
    virtual unsigned GetConnectStatus(std::uint32_t handle, DialUpStatus& status) = 0;
    // Asks the link to end and answers at once: 0 when the request was made.
    // The link may take a while to go; GetConnectStatus tells when it has.
    virtual unsigned HangUp(std::uint32_t handle) = 0;
    // The text of one of the service's error codes.
    virtual std::string ErrorString(unsigned code) = 0;
};

} // namespace platform
