#pragma once

// Switching the machine off. The program only ever asks for a power-off after
// a scheduled hang-up the user chose, and tells the user which step stopped it
// when the machine stays on.

#include <string>

namespace platform {

// How far a power-off request got.
enum class PowerOffOutcome {
    Started,          // the system accepted the request and is switching off
    NoSessionManager, // nobody who could switch the machine off could be reached
    NotAvailable,     // the system says it cannot be switched off from here at all
    NotPermitted,     // the system says this user may not switch it off
    Refused,          // the request itself was refused (by the user, a policy or a program holding it up)
};

struct PowerOffResult {
    PowerOffOutcome outcome = PowerOffOutcome::Started;
    std::string detail; // the system's own words when a step failed, for the curious
};

class IPower {
public:
    virtual ~IPower() = default;
    // Asks for the machine to be switched off, closing the other programs
    // without asking them. When the system wants the user to prove the right
    // to do it, it may ask for a password before answering.
    virtual PowerOffResult PowerOff() = 0;
};

} // namespace platform
