#pragma once

#include "platform/Platform.h"
#include "platform/linux/FileRegistry.h"
#include "platform/linux/LinuxClock.h"
#include "platform/linux/LinuxConnectivity.h"
#include "platform/linux/LinuxDialUp.h"
#include "platform/linux/LinuxIcmp.h"
#include "platform/linux/LinuxPower.h"
#include "platform/linux/LinuxSerialPorts.h"
#include "platform/linux/LinuxSystemInfo.h"
#include "platform/linux/X11OtherWindows.h"

#include <QString>

namespace platform {

// The real backend: owns one implementation of each interface and hands them
// out as a Platform, which stays valid while this object lives.
class LinuxPlatform final {
public:
    LinuxPlatform();
    // The registry at `registryPath` instead of the user's config folder.
    explicit LinuxPlatform(const QString& registryPath);
    // The dial-up backend looking where `dialUpSources` say.
    explicit LinuxPlatform(DialUpSources dialUpSources);
    // And the serial backend where `serialSources` say.
    LinuxPlatform(DialUpSources dialUpSources, SerialSources serialSources);

    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    Platform Get();

    LinuxConnectivity& Connectivity() { return m_connectivity; }
    LinuxClock& Clock() { return m_clock; }
    LinuxSystemInfo& SystemInfo() { return m_systemInfo; }
    FileRegistry& Registry() { return m_registry; }
    LinuxDialUpService& DialUp() { return m_dialUp; }
    LinuxSerialPorts& SerialPorts() { return m_serialPorts; }
    LinuxIcmp& Icmp() { return m_icmp; }
    LinuxPower& Power() { return m_power; }
    X11OtherWindows& OtherWindows() { return m_otherWindows; }

private:
    LinuxConnectivity m_connectivity;
    LinuxClock m_clock;
    LinuxSystemInfo m_systemInfo;
    FileRegistry m_registry;
    LinuxDialUpService m_dialUp;
    LinuxSerialPorts m_serialPorts;
    LinuxIcmp m_icmp;
    LinuxPower m_power;
    X11OtherWindows m_otherWindows;
};

} // namespace platform
