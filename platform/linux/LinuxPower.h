#pragma once

#include "platform/Power.h"

#include <string>

namespace platform {

// Where the session manager is found; tests point it at a bus of their own.
struct PowerSources {
    std::string busAddress;                         // empty: the system bus
    std::string service = "org.freedesktop.login1"; // the bus name of systemd-logind
};

// Switches the machine off through systemd-logind: it first asks whether this
// user may (CanPowerOff) and then asks for it (PowerOff), so that a refusal is
// told apart from a missing session manager. "challenge" means the system
// asks the user for a password; the request is then interactive and waits for
// the user's answer, up to two minutes.
class LinuxPower final : public IPower {
public:
    explicit LinuxPower(PowerSources sources = {});

    PowerOffResult PowerOff() override;

private:
    PowerSources m_sources;
};

} // namespace platform
