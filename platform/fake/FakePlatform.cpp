/*
 * Hands out this object's doubles as the interfaces the program is given.
 */
#include "platform/fake/FakePlatform.h"

namespace platform {

Platform FakePlatform::Get()
{
    // Positional, so the order must match the order of Platform's fields.
    return Platform{&m_connectivity, &m_clock, &m_systemInfo, &m_registry,    &m_dialUp,
                    &m_serialPorts,  &m_icmp,  &m_power,      &m_otherWindows};
}

} // namespace platform
