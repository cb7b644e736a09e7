/*
 * Maps the names COM1 to COM6 to device nodes and holds a chosen port exclusively. The map is
 * rebuilt from the device folder on every Find, IsHeld and PortMap call, so a port plugged in or
 * removed is seen at once. OpenExclusive takes the UUCP lock, then opens and reserves the device,
 * and records the descriptor with its lock path in m_held. Release and the destructor undo both
 * through that map, so only descriptors returned by OpenExclusive can be released.
 */
#include "platform/linux/LinuxSerialPorts.h"
#include "platform/linux/UucpLock.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

// Entry i pairs with ttyS<i> in MapSerialPorts.
constexpr const char* PortNames[] = {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6"};

// A device counts when its node (or what a link there points to) exists.
bool DeviceExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The number after `prefix` in a name made of the prefix and digits only.
bool UnitNumber(std::string_view name, std::string_view prefix, int& unit)
{
    if (!name.starts_with(prefix) || name.size() == prefix.size())
        return false;
    const std::string_view digits = name.substr(prefix.size());
    // from_chars would take a leading minus, so the digits are checked first: "ttyUSB-1" and
    // "ttyUSB1a" are refused.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), unit);
    return ec == std::errc() && end == digits.data() + digits.size();
}

// The USB modem devices of the folder in the order COM5 and COM6 take them.
std::vector<std::string> UsbModems(const std::string& deviceFolder)
{
    std::vector<std::pair<int, int>> found; // (kind, unit): ttyACM before ttyUSB
    if (DIR* folder = ::opendir(deviceFolder.c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
            int unit = 0;
            if (UnitNumber(entry->d_name, "ttyACM", unit))
                found.emplace_back(0, unit);
            else if (UnitNumber(entry->d_name, "ttyUSB", unit))
                found.emplace_back(1, unit);
        }
        ::closedir(folder);
    }
    // Pairs sort by kind, then by unit as a number: ttyACM2 comes before ttyACM10, and both before
    // ttyUSB0.
    std::sort(found.begin(), found.end());
    std::vector<std::string> devices;
    for (const auto& [kind, unit] : found) {
        const std::string path = deviceFolder + (kind == 0 ? "/ttyACM" : "/ttyUSB") + std::to_string(unit);
        // An entry whose node is gone, or whose link points nowhere, is dropped.
        if (DeviceExists(path))
            devices.push_back(path);
    }
    return devices;
}

} // namespace

std::vector<SerialPortInfo> MapSerialPorts(const std::string& deviceFolder)
{
    std::vector<SerialPortInfo> ports;
    const std::vector<std::string> usb = UsbModems(deviceFolder);
    std::size_t nextUsb = 0;
    // Example: ttyS0 to ttyS3 present, ttyS4 and ttyS5 absent, ttyACM0 and ttyUSB0 present gives
    // COM5 ttyACM0 and COM6 ttyUSB0.
    for (int i = 0; i < 6; ++i) {
        SerialPortInfo port{PortNames[i], deviceFolder + "/ttyS" + std::to_string(i), false};
        port.exists = DeviceExists(port.device);
        // Only COM5 and COM6 fall back, and only when their ttyS node is missing; each USB modem
        // is used once.
        if (i >= 4 && !port.exists && nextUsb < usb.size()) {
            port.device = usb[nextUsb++];
            port.exists = true;
        }
        ports.push_back(port);
    }
    return ports;
}

LinuxSerialPorts::LinuxSerialPorts(SerialSources sources)
    : m_deviceFolder(std::move(sources.deviceFolder))
    , m_lockFolder(sources.lockFolder.empty() ? DefaultLockFolder() : std::move(sources.lockFolder))
{
}

LinuxSerialPorts::~LinuxSerialPorts()
{
    // Release erases the entry it is given, so the loop ends after every held port is given back.
    while (!m_held.empty())
        Release(m_held.begin()->first);
}

bool LinuxSerialPorts::Find(const std::string& name, SerialPortInfo& info)
{
    for (const SerialPortInfo& port : MapSerialPorts(m_deviceFolder)) {
        if (port.name == name) {
            info = port;
            return true;
        }
    }
    return false;
}

int LinuxSerialPorts::OpenExclusive(const std::string& name, std::string& error)
{
    error.clear();
    SerialPortInfo port;
    if (!Find(name, port)) {
        error = "A porta " + name + " não é uma das portas COM1 a COM6.";
        return -1;
    }
    if (!port.exists) {
        error = "A porta " + name + " (" + port.device + ") não existe.";
        return -1;
    }
    // Lock first, then open: a dialler that checks the lock never gets as far
    // as opening the device while we are taking it.
    const std::string lock = UucpLockPath(m_lockFolder, port.device);
    std::string lockError;
    if (!AcquireUucpLock(lock, lockError)) {
        error = name + ": " + lockError;
        return -1;
    }
    // Read-only is enough as nothing is transferred; O_NONBLOCK keeps open from waiting for a
    // carrier, O_NOCTTY keeps the port from becoming our controlling terminal.
    const int fd = ::open(port.device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int openError = errno;
        ReleaseUucpLock(lock);
        error = openError == EBUSY ? "A porta " + name + " (" + port.device + ") está em uso."
                                   : "Não foi possível abrir a porta " + name + " (" + port.device +
                                         "): " + std::strerror(openError) + ".";
        return -1;
    }
    // If the reservation fails, the descriptor is closed and the lock removed, so nothing stays
    // half-held.
    if (::ioctl(fd, TIOCEXCL) != 0) {
        const int exclError = errno;
        ::close(fd);
        ReleaseUucpLock(lock);
        error =
            "Não foi possível reservar a porta " + name + " (" + port.device + "): " + std::strerror(exclError) + ".";
        return -1;
    }
    m_held[fd] = lock;
    return fd;
}

void LinuxSerialPorts::Release(int handle)
{
    const auto it = m_held.find(handle);
    // A handle not in m_held, including one already released, does nothing.
    if (it == m_held.end())
        return;
    // The exclusive mode belongs to the device, not to our descriptor: clear it
    // so that the next program may open the port.
    ::ioctl(handle, TIOCNXCL);
    ::close(handle);
    // ReleaseUucpLock deletes the file only while it still names this process.
    ReleaseUucpLock(it->second);
    m_held.erase(it);
}

bool LinuxSerialPorts::IsHeld(const std::string& name)
{
    SerialPortInfo port;
    if (!Find(name, port))
        return false;
    const std::string lock = UucpLockPath(m_lockFolder, port.device);
    // True when a live process owns the lock file or this object holds a descriptor under that
    // lock path; a lock left by a dead process does not count.
    return LiveLockOwner(lock) != 0 ||
           std::any_of(m_held.begin(), m_held.end(), [&](const auto& held) { return held.second == lock; });
}

std::vector<SerialPortInfo> LinuxSerialPorts::PortMap()
{
    return MapSerialPorts(m_deviceFolder);
}

} // namespace platform
