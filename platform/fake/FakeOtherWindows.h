#pragma once

#include "platform/OtherWindows.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace platform {

// Other programs' windows chosen by the test. The desktop allows finding and
// disabling them unless told otherwise; ids start at 0x400001.
class FakeOtherWindows final : public IOtherWindows {
public:
    bool FindByTitle(const std::string& title, std::vector<std::uint64_t>& windows, std::string& error) override;
    bool Disable(std::uint64_t window, std::string& error) override;

    // ---- Scripting ----
    // Another program opens a window; answers its id.
    std::uint64_t Open(const std::string& title);
    void Close(std::uint64_t window);
    // The desktop gives no means to look at other windows (empty: it does again).
    void SetUnsupported(std::string reason) { m_unsupported = std::move(reason); }
    // Disabling fails with this reason (empty: it works again).
    void FailDisable(std::string reason) { m_disableFailure = std::move(reason); }

    // ---- What happened ----
    bool IsDisabled(std::uint64_t window) const { return m_disabled.contains(window); }
    const std::vector<std::string>& Searches() const { return m_searches; }
    const std::vector<std::uint64_t>& DisableCalls() const { return m_disableCalls; }

private:
    struct Window {
        std::uint64_t id;
        std::string title;
    };
    std::vector<Window> m_windows;
    std::uint64_t m_nextId = 0x400001;
    std::string m_unsupported;
    std::string m_disableFailure;
    std::set<std::uint64_t> m_disabled;
    std::vector<std::string> m_searches;
    std::vector<std::uint64_t> m_disableCalls;
};

} // namespace platform
