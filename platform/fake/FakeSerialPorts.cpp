/*
 * Keeps a test double of serial ports: a fixed port list, a set of names held by other programs,
 * and a map from the handles this object gave out to port names. OpenExclusive refuses a port that
 * is absent or held by either side. Release counts each call and erases the handle, and an unknown
 * handle changes nothing else.
 */
#include "platform/fake/FakeSerialPorts.h"

#include <algorithm>

namespace platform {

FakeSerialPorts::FakeSerialPorts()
{
    // Builds COM1 to COM6 paired with /dev/ttyS0 to /dev/ttyS5: i = 0 gives COM1 and /dev/ttyS0,
    // so the device index is one less than the COM number.
    for (int i = 0; i < 6; ++i)
        m_ports.push_back({"COM" + std::to_string(i + 1), "/dev/ttyS" + std::to_string(i), true});
}

int FakeSerialPorts::OpenExclusive(const std::string& name, std::string& error)
{
    // Logged before any check, so refused opens also show in OpenCalls.
    m_opens.push_back(name);
    error.clear();
    const SerialPortInfo* port = Find(name);
    if (!port || !port->exists) {
        error = "A porta " + name + " não existe.";
        return -1;
    }
    if (IsHeld(name)) {
        error = "A porta " + name + " está em uso.";
        return -1;
    }
    const int handle = m_nextHandle++;
    m_held[handle] = name;
    return handle;
}

void FakeSerialPorts::Release(int handle)
{
    ++m_releases;
    m_held.erase(handle);
}

bool FakeSerialPorts::IsHeld(const std::string& name)
{
    return m_heldElsewhere.contains(name) || HeldByUs(name);
}

void FakeSerialPorts::SetExists(const std::string& name, bool exists)
{
    if (SerialPortInfo* port = Find(name))
        port->exists = exists;
}

void FakeSerialPorts::HoldElsewhere(const std::string& name, bool held)
{
    if (held)
        m_heldElsewhere.insert(name);
    else
        m_heldElsewhere.erase(name);
}

bool FakeSerialPorts::HeldByUs(const std::string& name) const
{
    return std::any_of(m_held.begin(), m_held.end(), [&](const auto& held) { return held.second == name; });
}

SerialPortInfo* FakeSerialPorts::Find(const std::string& name)
{
    const auto it =
        std::find_if(m_ports.begin(), m_ports.end(), [&](const SerialPortInfo& p) { return p.name == name; });
    return it == m_ports.end() ? nullptr : &*it;
}

} // namespace platform
