#pragma once

#include "platform/Platform.h"

// The restrictions the security options put on the rest of the system: the
// MS-DOS prompt and Task Manager policies (two values of the current user's
// registry, 1 for on and 0 for off; a value switched off is written as 0, not
// deleted) and hiding the program from the Ctrl+Alt+Del list.
//
// On Linux these values are kept for the program's own reads and for a user
// who looks them up, but no part of the system reads them: there is no MS-DOS
// prompt, no Task Manager policy and no process list to hide from.
//
// The values are written only when the store holds something else, so the
// security tick, which re-applies them every second, costs a read and leaves
// the disk alone until somebody changes a value by hand.
//
// A value that cannot be written throws Exception with the store's reason.

// True on the old Windows family: the version's major number plus its minor
// number divided by 100 is at most 4.95 (95, 98, Me and also NT 4.0).
bool IsOldWindows(platform::ISystemInfo& systemInfo);

// "Disabled" under the MS-DOS prompt policy key.
void SetDosPromptBlocked(platform::IRegistry& registry, bool blocked);
// "DisableTaskMgr" under the system policy key.
void SetTaskManagerDisabled(platform::IRegistry& registry, bool disabled);
// Hides the program from (or shows it again in) the list of the
// Ctrl+Alt+Del dialog; true when the system did it. No system this program
// runs on offers it: the answer is false and nothing happens.
bool SetServiceProcess(bool hide);
// Hides the program from the Ctrl+Alt+Del list on old Windows; disables the
// Task Manager on the others.
void ApplyHideOption(platform::IRegistry& registry, platform::ISystemInfo& systemInfo, bool hide);

// Where the two values live (keys of the current user's registry).
extern const char* const DosPromptPolicyKey;
extern const char* const SystemPolicyKey;
