#pragma once

#include "platform/DialUpService.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform {

// What a pppd pid file in the run-time folder says. pppd writes "pppN.pid"
// (its pid) once its interface pppN exists, and "ppp-NAME.pid" for a link
// named with `linkname` (its pid, then the interface's name once known).
struct PppPidFile {
    int pid = 0;
    std::string linkName;      // NAME of ppp-NAME.pid, empty for pppN.pid
    std::string interfaceName; // pppN, or the second line of ppp-NAME.pid
};

// Reads one run-folder entry; false when the name is not one of the two forms
// or the contents do not start with a pid above 1.
bool ParsePppPidFile(const std::string& fileName, const std::string& contents, PppPidFile& result);

// One running pppd and what its pid files tell of it.
struct PppLink {
    int pid = 0;
    std::string linkName;
    std::string interfaceName;
};

// The links the pid files name, one per pppd, in a stable order: by interface
// unit (ppp0, ppp1, ..., ppp10), links without a known interface last, then by
// pid. A pid whose process is gone (or ended and not yet reaped) or is not
// called `processName` in <procFolder>/<pid>/stat is dropped, and so is this
// process's own pid.
std::vector<PppLink> PppLinksOf(const std::vector<PppPidFile>& files, const std::string& procFolder,
                                const std::string& processName = "pppd");

// Where the backend looks; tests point it at folders of their own.
struct DialUpSources {
    std::string runFolder = "/run";
    // The dial-up stack counts as installed when any of these exists.
    std::vector<std::string> pppdPaths = {"/usr/sbin/pppd", "/sbin/pppd", "/usr/local/sbin/pppd", "/usr/bin/pppd"};
};

// Codes of this backend besides the shared ones.
inline constexpr unsigned DialUpReadFailure = 31; // the run-time folder cannot be read

// The dial-up links of a Linux machine are its running pppd processes, found
// through their pid files (NetworkManager's pppd writes them too). A link is
// hung up with SIGTERM, which pppd answers by ending the link and exiting.
// Only processes named by a pid file in the run folder given here, and called
// "pppd", are ever signalled.
class LinuxDialUpService final : public IDialUpService {
public:
    explicit LinuxDialUpService(DialUpSources sources = {});

    bool Load() override;
    bool HasFunction(const std::string& name) override;
    unsigned EnumConnections(std::vector<DialUpLink>& links) override;
    // Connected while the link's interface exists, connecting before that.
    // Gone once the pppd has ended or left the run folder, or once a link this
    // backend hung up has lost its interface (pppd may linger a moment to run
    // its scripts, but the line is already down).
    unsigned GetConnectStatus(std::uint32_t handle, DialUpStatus& status) override;
    unsigned HangUp(std::uint32_t handle) override;
    std::string ErrorString(unsigned code) override;

private:
    // The links now; false with a code when the run folder cannot be read.
    bool ReadLinks(std::vector<PppLink>& links, unsigned& code) const;
    bool FindLink(std::uint32_t handle, PppLink& link) const;

    DialUpSources m_sources;
    // Links this backend has signalled, with the interface they had then.
    std::map<std::uint32_t, std::string> m_hungUp;
};

} // namespace platform
