/*
 * Constructs the Linux backend: each non-default constructor hands test sources to the registry,
 * dial-up or serial member and leaves every other member default-built, and Get bundles the
 * members' addresses, not copies, into a Platform.
 */
#include "platform/linux/LinuxPlatform.h"

namespace platform {

LinuxPlatform::LinuxPlatform() = default;

LinuxPlatform::LinuxPlatform(const QString& registryPath)
    : m_registry(registryPath)
{
}

LinuxPlatform::LinuxPlatform(DialUpSources dialUpSources)
    : m_dialUp(std::move(dialUpSources))
{
}

LinuxPlatform::LinuxPlatform(DialUpSources dialUpSources, SerialSources serialSources)
    : m_dialUp(std::move(dialUpSources))
    , m_serialPorts(std::move(serialSources))
{
}

Platform LinuxPlatform::Get()
{
    return Platform{&m_connectivity, &m_clock, &m_systemInfo, &m_registry,    &m_dialUp,
                    &m_serialPorts,  &m_icmp,  &m_power,      &m_otherWindows};
}

} // namespace platform
