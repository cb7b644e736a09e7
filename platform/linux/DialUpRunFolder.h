#pragma once

#include <string>

namespace platform {

// The environment variable through which a test points the program's dial-up
// backend at a run-time folder of its own (where it plays pppd with a pid
// file), so that the program never looks at, let alone signals, the pppd of
// a real line on the machine that runs the test.
inline constexpr const char* DialUpRunFolderVariable = "PULSIM_DIALUP_RUN_FOLDER";

// Whether the calling thread runs in a named network namespace, one that root
// made with `ip netns add` (listed in /run/netns). The machine's own
// namespace is never one of them.
bool InNamedNetworkNamespace();

// The run-time folder in which the dial-up backend looks for pppd's pid
// files: "/run", or `requested` (the variable's value) when it is an absolute
// path and the program runs in a named network namespace. Only root makes
// those, and inside one the machine's own lines are out of sight anyway, so
// nobody dodges a parent's setting by setting the variable; and whatever the
// folder, only processes that its pid files name and that are called "pppd"
// are ever signalled.
std::string DialUpRunFolder(const char* requested);

} // namespace platform
