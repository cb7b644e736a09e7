#pragma once

#include "platform/SerialPorts.h"

#include <map>
#include <string>
#include <vector>

namespace platform {

// Which device each of the six port names stands for, given the device
// folder: COM1 to COM4 are ttyS0 to ttyS3. COM5 and COM6 are ttyS4 and ttyS5
// where those exist; otherwise they stand for the USB modems, which is where
// most modems are today: the first and second of ttyACM0, ttyACM1, ..., then
// ttyUSB0, ttyUSB1, ... (numeric order, CDC modems first). A name with no
// device left keeps its ttyS path and reads as missing.
std::vector<SerialPortInfo> MapSerialPorts(const std::string& deviceFolder);

struct SerialSources {
    std::string deviceFolder = "/dev";
    std::string lockFolder; // empty: /var/lock, or /run/lock without it
};

// Holds a port the way Linux diallers respect: the UUCP lock file (which even
// a dialler running as root honours) and the open device in exclusive mode
// (TIOCEXCL, which refuses every further open by anyone but root). The device
// is opened without becoming our controlling terminal and without waiting for
// a carrier; nothing is read or written. Ports still held when this object
// ends are given back, so no lock of ours outlives the program.
class LinuxSerialPorts final : public ISerialPorts {
public:
    explicit LinuxSerialPorts(SerialSources sources = {});
    ~LinuxSerialPorts() override;
    LinuxSerialPorts(const LinuxSerialPorts&) = delete;
    LinuxSerialPorts& operator=(const LinuxSerialPorts&) = delete;

    // The handle is the open file descriptor.
    int OpenExclusive(const std::string& name, std::string& error) override;
    void Release(int handle) override;
    bool IsHeld(const std::string& name) override;
    std::vector<SerialPortInfo> PortMap() override;

    const std::string& LockFolder() const { return m_lockFolder; }

private:
    bool Find(const std::string& name, SerialPortInfo& info);

    std::string m_deviceFolder;
    std::string m_lockFolder;
    std::map<int, std::string> m_held; // descriptor -> lock file
};

} // namespace platform
