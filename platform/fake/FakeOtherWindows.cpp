/*
 * Simulates other programs' windows as a list of ids and titles. It records every search and
 * disable attempt and marks the windows it has disabled. A scripted "unsupported" reason overrides
 * everything else, a scripted disable failure comes next, and only then is the window's existence
 * checked.
 */
#include "platform/fake/FakeOtherWindows.h"

#include <algorithm>

namespace platform {

bool FakeOtherWindows::FindByTitle(const std::string& title, std::vector<std::uint64_t>& windows, std::string& error)
{
    // Recorded before any failure, so unsupported searches appear too.
    m_searches.push_back(title);
    windows.clear();
    error.clear();
    if (!m_unsupported.empty()) {
        error = m_unsupported;
        return false;
    }
    for (const Window& w : m_windows) {
        // Titles must match exactly; ids come back in the order their windows were opened.
        if (w.title == title)
            windows.push_back(w.id);
    }
    return true;
}

bool FakeOtherWindows::Disable(std::uint64_t window, std::string& error)
{
    m_disableCalls.push_back(window);
    error.clear();
    if (!m_unsupported.empty()) {
        error = m_unsupported;
        return false;
    }
    if (!m_disableFailure.empty()) {
        error = m_disableFailure;
        return false;
    }
    // A window that has been closed can no longer be disabled.
    if (std::none_of(m_windows.begin(), m_windows.end(), [&](const Window& w) { return w.id == window; })) {
        error = "A janela não existe mais.";
        return false;
    }
    // A set, so disabling the same window twice leaves one entry.
    m_disabled.insert(window);
    return true;
}

std::uint64_t FakeOtherWindows::Open(const std::string& title)
{
    m_windows.push_back({m_nextId, title});
    return m_nextId++;
}

void FakeOtherWindows::Close(std::uint64_t window)
{
    std::erase_if(m_windows, [&](const Window& w) { return w.id == window; });
    // A closed window stops counting as disabled, so a later id cannot inherit the mark.
    m_disabled.erase(window);
}

} // namespace platform
