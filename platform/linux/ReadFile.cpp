/*
 * Reads a file in 8 KiB chunks, appending each to `contents`, until read returns 0 at its end.
 */
#include "platform/linux/ReadFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool ReadWholeFile(const std::string& path, std::string& contents, int& error)
{
    // A failed read can leave part of the file in `contents`.
    contents.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A read cut short by a signal is retried, not reported.
            if (errno == EINTR)
                continue;
            error = errno;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        contents.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return true;
}

} // namespace platform
