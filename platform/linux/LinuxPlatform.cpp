#include "platform/linux/LinuxPlatform.h"

namespace platform {

LinuxPlatform::LinuxPlatform() = default;

LinuxPlatform::LinuxPlatform(const QString& registryPath) : m_registry(registryPath) {}

Platform LinuxPlatform::Get()
{
    Platform platform{&m_connectivity, &m_clock, &m_systemInfo, &m_registry};
    platform.icmp = &m_icmp;
    return platform;
}

} // namespace platform
