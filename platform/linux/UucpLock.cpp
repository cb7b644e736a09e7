#include "platform/linux/UucpLock.h"
#include "platform/linux/ReadFile.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A lock with contents we cannot read may be one that another program has
// just created and not yet written (not every dialler writes atomically):
// it counts as in use until it has been left like that for this long.
constexpr std::time_t UnreadableLockGraceSeconds = 10;

bool IsAlive(int pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

std::string LockText(int pid)
{
    char text[32];
    std::snprintf(text, sizeof text, "%10d\n", pid);
    return text;
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

std::string Reason(const std::string& what, int error)
{
    return what + " (" + std::strerror(error) + ")";
}

enum class Holder { None, Live, Stale, Unreadable };

// Who holds the lock at `path` now; `pid` is the owner's when one is named.
Holder Examine(const std::string& path, int& pid)
{
    pid = 0;
    std::string contents;
    int error = 0;
    if (!ReadWholeFile(path, contents, error))
        return error == ENOENT ? Holder::None : Holder::Unreadable;
    pid = LockPidOf(contents);
    if (pid == 0) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0)
            return Holder::None;
        return std::time(nullptr) - info.st_mtime < UnreadableLockGraceSeconds ? Holder::Unreadable : Holder::Stale;
    }
    return IsAlive(pid) ? Holder::Live : Holder::Stale;
}

// Writes our lock text to a new file beside the lock, ready to be linked in.
bool WriteTemporary(const std::string& folder, std::string& temporary, std::string& error)
{
    temporary = folder + "/LTMP.XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = Reason("Não foi possível criar a trava da porta em " + folder, errno);
        return false;
    }
    // Every dialler, whoever runs it, must be able to read who holds the port.
    const bool ok = ::fchmod(fd, 0644) == 0 && WriteAll(fd, LockText(int(::getpid())));
    const int writeError = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(temporary.c_str());
        error = Reason("Não foi possível gravar a trava da porta em " + folder, writeError);
        return false;
    }
    return true;
}

// Places the lock where linking is not supported: created exclusively and
// written at once (the short unwritten moment reads as "in use").
bool CreateExclusively(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, 0644) == 0 && WriteAll(fd, LockText(int(::getpid())));
    ::close(fd);
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

} // namespace

std::string DefaultLockFolder(const std::string& varLock, const std::string& runLock)
{
    struct stat info {};
    if (::stat(varLock.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return varLock;
    return runLock;
}

std::string UucpLockPath(const std::string& folder, const std::string& device)
{
    const auto slash = device.rfind('/');
    return folder + "/LCK.." + (slash == std::string::npos ? device : device.substr(slash + 1));
}

int LockPidOf(const std::string& contents)
{
    std::string_view text(contents);
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of("\r\n");
    if (first != std::string_view::npos && last != std::string_view::npos && first <= last) {
        text = text.substr(first, last - first + 1);
        int pid = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), pid);
        if (ec == std::errc() && end == text.data() + text.size())
            return pid > 0 ? pid : 0;
    }
    if (contents.size() == sizeof(std::int32_t)) {
        // The binary form some old programs write: a native 32-bit pid.
        std::int32_t pid = 0;
        std::memcpy(&pid, contents.data(), sizeof pid);
        return pid > 0 ? pid : 0;
    }
    return 0;
}

int LiveLockOwner(const std::string& path)
{
    int pid = 0;
    return Examine(path, pid) == Holder::Live ? pid : 0;
}

bool AcquireUucpLock(const std::string& path, std::string& error)
{
    error.clear();
    const std::string folder = path.substr(0, path.rfind('/'));
    std::string temporary;
    if (!WriteTemporary(folder, temporary, error))
        return false;
    bool linkable = true;
    // Two rounds: the second follows the removal of a stale lock. Losing the
    // race for it to another program just means the port is in use.
    for (int round = 0; round < 2; ++round) {
        if (linkable && ::link(temporary.c_str(), path.c_str()) == 0) {
            ::unlink(temporary.c_str());
            return true;
        }
        if (linkable && errno != EEXIST) {
            if (errno != EPERM && errno != EOPNOTSUPP) {
                error = Reason("Não foi possível criar a trava " + path, errno);
                ::unlink(temporary.c_str());
                return false;
            }
            linkable = false; // a file system without hard links
        }
        if (!linkable && CreateExclusively(path)) {
            ::unlink(temporary.c_str());
            return true;
        }
        int pid = 0;
        const Holder holder = Examine(path, pid);
        if (holder == Holder::Live || holder == Holder::Unreadable) {
            error = pid > 0 ? "A porta está em uso pelo processo " + std::to_string(pid) + "."
                            : "A porta está em uso (trava " + path + ").";
            ::unlink(temporary.c_str());
            return false;
        }
        if (holder == Holder::Stale && ::unlink(path.c_str()) != 0 && errno != ENOENT) {
            error = Reason("Não foi possível remover a trava antiga " + path, errno);
            ::unlink(temporary.c_str());
            return false;
        }
    }
    ::unlink(temporary.c_str());
    error = "A porta está em uso (trava " + path + ").";
    return false;
}

void ReleaseUucpLock(const std::string& path)
{
    std::string contents;
    int error = 0;
    if (ReadWholeFile(path, contents, error) && LockPidOf(contents) == int(::getpid()))
        ::unlink(path.c_str());
}

} // namespace platform
