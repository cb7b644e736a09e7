#pragma once

#include "platform/linux/LinuxSerialPorts.h"

namespace platform {

// The environment variables through which a test points the program's serial
// backend at a device folder and a lock folder of its own (a pseudo-terminal
// standing for the modem, locks nobody else sees), so that the program never
// opens a real serial port nor writes into the machine's lock folder.
inline constexpr const char* SerialDeviceFolderVariable = "PULSIM_SERIAL_DEVICE_FOLDER";
inline constexpr const char* SerialLockFolderVariable = "PULSIM_SERIAL_LOCK_FOLDER";

// Where the serial backend looks: /dev and the machine's lock folder, or the
// folders requested (the variables' values) when they are absolute paths
// and the program runs in a named network namespace, as for the dial-up run
// folder: only root makes those, so an account the modem is blocked for
// cannot move the block to an empty folder of its own.
SerialSources SerialFolders(const char* deviceFolder, const char* lockFolder);

} // namespace platform
