#pragma once

// The machine's serial ports under the six names the program offers ("COM1"
// to "COM6"), held exclusively so that no dialler can use the modem meanwhile.

#include <string>
#include <vector>

namespace platform {

// Which device a port name stands for on this machine.
struct SerialPortInfo {
    std::string name;   // "COM1" ... "COM6"
    std::string device; // e.g. "/dev/ttyS1", "/dev/ttyACM0"
    bool exists = false;
};

class ISerialPorts {
public:
    virtual ~ISerialPorts() = default;

    // Takes the port (a name of the six, upper case) for this program alone and
    // answers a handle >= 0; -1 with the reason in `error` when the port does
    // not exist, is in use or cannot be taken.
    virtual int OpenExclusive(const std::string& name, std::string& error) = 0;
    // Gives a held port back; an unknown handle is ignored.
    virtual void Release(int handle) = 0;
    // Whether anybody (this program or another) holds the port now.
    virtual bool IsHeld(const std::string& name) = 0;
    // The six names in order with the device each stands for.
    virtual std::vector<SerialPortInfo> PortMap() = 0;
};

} // namespace platform
