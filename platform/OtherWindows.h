#pragma once

// The windows of other programs on the user's desktop: finding one by its
// title and keeping it from taking input while it stays on the screen.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class IOtherWindows {
public:
    virtual ~IOtherWindows() = default;

    // The top-level windows whose title is exactly `title` (any program, any
    // kind of window), in the desktop's order; none found is not an error.
    // False, with the reason in `error`, when this desktop gives no means to
    // look at other programs' windows.
    virtual bool FindByTitle(const std::string& title, std::vector<std::uint64_t>& windows, std::string& error) = 0;
    // Makes a window found by FindByTitle take no input while it stays visible.
    // Doing it again does no harm. False, with the reason in `error`, when the
    // window is gone or the desktop gives no means to do it.
    virtual bool Disable(std::uint64_t window, std::string& error) = 0;
};

} // namespace platform
