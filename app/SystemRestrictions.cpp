#include "app/SystemRestrictions.h"

#include "core/Errors.h"

#include <cstdint>
#include <string>

const char* const DosPromptPolicyKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\WinOldApp";
const char* const SystemPolicyKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

namespace {

using Root = platform::IRegistry::Root;

// A policy value as the system reads it: a whole number, 1 or 0. One of
// another type or another number (a hand edit) is put right as well.
void WritePolicyFlag(platform::IRegistry& registry, const char* key, const char* name, bool on)
{
    const platform::IRegistry::Value wanted = std::int64_t(on ? 1 : 0);
    if (registry.ReadValue(Root::CurrentUser, key, name) == wanted)
        return;
    std::string error;
    if (!registry.WriteValue(Root::CurrentUser, key, name, wanted, error))
        throw Exception(QString::fromStdString(error));
}

} // namespace

bool IsOldWindows(platform::ISystemInfo& systemInfo)
{
    // In hundredths, so that 4.95 itself counts without a rounding doubt.
    return systemInfo.MajorVersion() * 100 + systemInfo.MinorVersion() <= 495;
}

void SetDosPromptBlocked(platform::IRegistry& registry, bool blocked)
{
    WritePolicyFlag(registry, DosPromptPolicyKey, "Disabled", blocked);
}

void SetTaskManagerDisabled(platform::IRegistry& registry, bool disabled)
{
    WritePolicyFlag(registry, SystemPolicyKey, "DisableTaskMgr", disabled);
}

bool SetServiceProcess(bool hide)
{
    Q_UNUSED(hide);
    return false;
}

void ApplyHideOption(platform::IRegistry& registry, platform::ISystemInfo& systemInfo, bool hide)
{
    if (IsOldWindows(systemInfo))
        SetServiceProcess(hide);
    else
        SetTaskManagerDisabled(registry, hide);
}
