#include "platform/fake/FakePlatform.h"

namespace platform {

Platform FakePlatform::Get()
{
    Platform platform{&m_connectivity, &m_clock, &m_systemInfo, &m_registry};
    platform.icmp = &m_icmp;
    return platform;
}

} // namespace platform
