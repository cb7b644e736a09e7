/*
 * Answers the system-information queries from fields that tests set; each getter returns its
 * field, and the defaults hold until a setter changes them.
 */
#pragma once

#include "platform/Platform.h"

#include <string>
#include <utility>

namespace platform {

// System facts chosen by the test: version 5.1 build 2600, platform 2, no
// release text, user "usuario" unless told otherwise.
class FakeSystemInfo final : public ISystemInfo {
public:
    int MajorVersion() override { return m_major; }
    int MinorVersion() override { return m_minor; }
    int PlatformId() override { return m_platformId; }
    int BuildNumber() override { return m_build; }
    std::string ReleaseText() override { return m_releaseText; }
    std::string LoggedOnUserName() override { return m_userName; }

    void SetVersion(int major, int minor)
    {
        m_major = major;
        m_minor = minor;
    }
    void SetPlatformId(int platformId) { m_platformId = platformId; }
    // The build number and its release text are set together, so a test that changes the build
    // also states the text that goes with it; an empty string gives no release text, as by
    // default.
    void SetBuild(int build, std::string releaseText)
    {
        m_build = build;
        m_releaseText = std::move(releaseText);
    }
    void SetLoggedOnUserName(std::string name) { m_userName = std::move(name); }

private:
    int m_major = 5;
    int m_minor = 1;
    int m_platformId = 2;
    int m_build = 2600;
    std::string m_releaseText;
    std::string m_userName = "usuario";
};

} // namespace platform
