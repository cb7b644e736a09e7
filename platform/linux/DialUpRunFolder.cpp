/*
 * Picks the pid-file folder for the dial-up backend: the requested absolute folder inside a named
 * network namespace, else /run.
 */
#include "platform/linux/DialUpRunFolder.h"

#include <string>

#include <dirent.h>
#include <sys/stat.h>

namespace platform {

bool InNamedNetworkNamespace()
{
    struct stat own {};
    // The namespace is identified by the device and inode behind the thread's /proc link; a
    // /run/netns entry with the same pair, dot-names aside, makes it named, and any failure to
    // stat or open answers false.
    if (::stat("/proc/thread-self/ns/net", &own) != 0)
        return false;
    DIR* folder = ::opendir("/run/netns");
    if (!folder)
        return false;
    bool named = false;
    while (const dirent* entry = ::readdir(folder)) {
        struct stat candidate {};
        const std::string path = std::string("/run/netns/") + entry->d_name;
        if (entry->d_name[0] != '.' && ::stat(path.c_str(), &candidate) == 0 && candidate.st_dev == own.st_dev &&
            candidate.st_ino == own.st_ino) {
            named = true;
            break;
        }
    }
    ::closedir(folder);
    return named;
}

std::string DialUpRunFolder(const char* requested)
{
    const std::string standard = "/run";
    if (!requested || requested[0] != '/' || !InNamedNetworkNamespace())
        return standard;
    return requested;
}

} // namespace platform
