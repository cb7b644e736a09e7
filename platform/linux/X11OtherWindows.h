#pragma once

#include "platform/OtherWindows.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace platform {

// A window's title from the bytes of one of its name properties and the name
// of that property's type: UTF8_STRING as it is; STRING, and COMPOUND_TEXT
// without escape sequences (whose characters are then ISO 8859-1 too), turned
// from ISO 8859-1 into UTF-8. Nothing for any other type or for compound text
// that switches character sets, which never equals a title we look for.
std::optional<std::string> DecodeWindowName(const std::string& typeName, const std::string& bytes);

// Other programs' windows on an X11 display, the session's own or an
// XWayland display on a Wayland desktop (where only the programs that run
// through XWayland can be seen).
//
// The top-level windows are the window manager's client list (EWMH
// _NET_CLIENT_LIST) when it keeps one. A window manager without it still marks
// every window it manages with WM_STATE (ICCCM), often inside a frame of its
// own, and with no window manager at all the top-level windows are the root's
// mapped children; both are found by walking the root's children, so a bare X
// server or an old window manager is no reason to give up.
// A title is the UTF-8 _NET_WM_NAME when the window has one, else WM_NAME.
//
// Disabling gives the window an empty input region (the SHAPE extension), so
// the pointer goes through it to what lies beneath, and takes the keyboard
// away from it: the window asks never to be given the focus (WM_HINTS input
// false and no WM_TAKE_FOCUS), and the focus leaves it if it has it. The
// window manager's frame around it is left alone, so the user can still move
// or close it.
class X11OtherWindows final : public IOtherWindows {
public:
    // `displayName` empty: the session's $DISPLAY.
    explicit X11OtherWindows(std::string displayName = {});
    ~X11OtherWindows() override;
    X11OtherWindows(const X11OtherWindows&) = delete;
    X11OtherWindows& operator=(const X11OtherWindows&) = delete;

    bool FindByTitle(const std::string& title, std::vector<std::uint64_t>& windows, std::string& error) override;
    bool Disable(std::uint64_t window, std::string& error) override;

private:
    bool Connect(std::string& error);
    void Disconnect();
    std::uint32_t Atom(const char* name);
    std::vector<std::uint32_t> TopLevelWindows();
    std::vector<std::uint32_t> ManagedOrMappedChildren();
    std::vector<std::optional<std::string>> Titles(const std::vector<std::uint32_t>& windows);
    bool KeepFocusAway(std::uint32_t window, std::string& error);
    bool HasFocusWithin(std::uint32_t window);

    std::string m_displayName;
    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    bool m_inputShapes = false; // the server can give a window its own input region
    std::map<std::string, std::uint32_t> m_atoms;
};

} // namespace platform
