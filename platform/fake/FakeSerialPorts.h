#pragma once

#include "platform/SerialPorts.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace platform {

// Serial ports chosen by the test: COM1 to COM6 exist (as /dev/ttyS0 to
// /dev/ttyS5) and are free unless told otherwise. Another program can be made
// to hold a port; handles start at 100 and are never reused.
class FakeSerialPorts final : public ISerialPorts {
public:
    FakeSerialPorts();

    int OpenExclusive(const std::string& name, std::string& error) override;
    void Release(int handle) override;
    bool IsHeld(const std::string& name) override;
    std::vector<SerialPortInfo> PortMap() override { return m_ports; }

    // ---- Scripting ----
    void SetExists(const std::string& name, bool exists);
    // Another program takes (or gives back) the port.
    void HoldElsewhere(const std::string& name, bool held = true);

    // ---- What happened ----
    bool HeldByUs(const std::string& name) const;
    const std::vector<std::string>& OpenCalls() const { return m_opens; }
    int ReleaseCalls() const { return m_releases; }

private:
    SerialPortInfo* Find(const std::string& name);

    std::vector<SerialPortInfo> m_ports;
    std::set<std::string> m_heldElsewhere;
    std::map<int, std::string> m_held;
    int m_nextHandle = 100;
    std::vector<std::string> m_opens;
    int m_releases = 0;
};

} // namespace platform
