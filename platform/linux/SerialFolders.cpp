/*
 * Chooses the serial backend's folders from a test's requests.
 */
#include "platform/linux/SerialFolders.h"

#include "platform/linux/DialUpRunFolder.h"

namespace platform {

SerialSources SerialFolders(const char* deviceFolder, const char* lockFolder)
{
    SerialSources sources;
    const auto wanted = [](const char* folder) { return folder && folder[0] == '/'; };
    // Both requests are ignored unless one is absolute and the namespace is named; a relative or
    // null one then keeps its default.
    if ((!wanted(deviceFolder) && !wanted(lockFolder)) || !InNamedNetworkNamespace())
        return sources;
    if (wanted(deviceFolder))
        sources.deviceFolder = deviceFolder;
    if (wanted(lockFolder))
        sources.lockFolder = lockFolder;
    return sources;
}

} // namespace platform
