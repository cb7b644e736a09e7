#pragma once

#include <string>

namespace platform {

// The UUCP lock files that pppd, wvdial, minicom and the other diallers honour
// before they open a serial device: "LCK..<device>" in the shared lock folder,
// holding the owner's pid as ten characters and a line break ("%10d\n"). The
// lock is what keeps out a dialler running as root, which the kernel's
// exclusive mode (TIOCEXCL) does not stop.

// /var/lock, or /run/lock where /var/lock does not exist.
std::string DefaultLockFolder(const std::string& varLock = "/var/lock", const std::string& runLock = "/run/lock");

// The lock file of a device ("/dev/ttyS1" gives "<folder>/LCK..ttyS1").
std::string UucpLockPath(const std::string& folder, const std::string& device);

// The pid a lock file's contents name: the ten-character text form (blanks
// before the digits allowed) or the old four-byte binary form; 0 when the
// contents name no pid.
int LockPidOf(const std::string& contents);

// The pid of the live process that holds the lock, or 0 when there is no lock
// or its owner has ended.
int LiveLockOwner(const std::string& path);

// Creates the lock for this process, atomically (the complete file is linked
// into place, so nobody ever reads half of it). A lock left by a process that
// has ended is taken over; a lock of a live process, this one included, means
// the device is in use and the answer is false with the reason in `error`.
bool AcquireUucpLock(const std::string& path, std::string& error);

// Removes the lock if it is still this process's own.
void ReleaseUucpLock(const std::string& path);

} // namespace platform
