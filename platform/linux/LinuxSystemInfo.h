#pragma once

#include "platform/Platform.h"

#include <cstddef>
#include <string>

namespace platform {

// The longest user name reported, in bytes.
inline constexpr std::size_t MaxUserNameBytes = 127;

// Major and minor numbers from a kernel release ("6.1.0-18-amd64" gives 6 and
// 1). Answers false, with both 0, when the release does not start with
// "<major>.<minor>".
bool ParseKernelRelease(const std::string& release, int& major, int& minor);

// The patch level of a kernel release, its third number ("6.1.76-1" gives
// 76, "6.1.0-18-amd64" gives 0); 0 too when the release has none ("6.8-rc3").
int ParseKernelPatchLevel(const std::string& release);

// The distribution's name for itself in an os-release file: PRETTY_NAME, else
// NAME, unquoted; empty when the file has neither.
std::string ParseOsReleaseName(const std::string& contents);

// The longest prefix of `text` of at most `maxBytes` bytes that does not end
// in the middle of a UTF-8 character.
std::string TruncateUtf8(const std::string& text, std::size_t maxBytes);

// The user name to report: the account's name when known, else $USER, else
// $LOGNAME (null or empty meaning unknown), cut to MaxUserNameBytes.
std::string ChooseUserName(const std::string& accountName, const char* userVariable, const char* lognameVariable);

class LinuxSystemInfo final : public ISystemInfo {
public:
    int MajorVersion() override;
    int MinorVersion() override;
    int PlatformId() override { return 2; }
    // The kernel's patch level, and the distribution's name from
    // /etc/os-release (or /usr/lib/os-release).
    int BuildNumber() override;
    std::string ReleaseText() override;
    // The account the process runs as (its effective user).
    std::string LoggedOnUserName() override;

private:
    void ReadRelease();

    bool m_releaseRead = false;
    int m_major = 0;
    int m_minor = 0;
    int m_patch = 0;
};

} // namespace platform
