// The clock interposer, preloaded into programs under test (LD_PRELOAD): every
// request to set or step the system clock is appended as one line to the file
// named by PULSIM_CLOCK_LOG and answered with success, without ever reaching
// the kernel. Tests run as root, where such a call would really move this
// machine's clock; they also drop CAP_SYS_TIME, so a call that slips past
// this library (a raw system call) fails instead.
//
// A line reads "SECONDS.NANOSECONDS CLOCK_ID CALL": the absolute time asked
// for by clock_settime and settimeofday, the step asked for by adjtimex,
// ntp_adjtime and clock_adjtime (ADJ_SETOFFSET; 0.000000000 for other
// adjustments).
//
// Plain C interfaces only: nothing here may depend on the program's own
// libraries, and it must not be built with the sanitizers (a preloaded
// library would come before their runtime).

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/timex.h>
#include <unistd.h>

namespace {

void Record(long long seconds, long nanoseconds, int clockId, const char* call)
{
    const char* path = std::getenv("PULSIM_CLOCK_LOG");
    if (!path || !*path)
        return;
    // A negative step is written with its sign on the whole value.
    const bool negative = seconds < 0 || nanoseconds < 0;
    if (seconds < 0 && nanoseconds > 0) {
        seconds += 1;
        nanoseconds = 1000000000L - nanoseconds;
    }
    char line[128];
    const int length =
        std::snprintf(line, sizeof line, "%s%lld.%09ld %d %s\n", negative ? "-" : "", seconds < 0 ? -seconds : seconds,
                      nanoseconds < 0 ? -nanoseconds : nanoseconds, clockId, call);
    if (length <= 0)
        return;
    const int saved = errno;
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        // One write per line: lines of several threads never interleave.
        [[maybe_unused]] const ssize_t written = ::write(fd, line, size_t(length));
        ::close(fd);
    }
    errno = saved;
}

// Answers an adjustment as the kernel would after a successful one: the
// structure filled with the clock's current state (a read, which needs no
// privilege and changes nothing), the clock state as the result.
int AnswerAdjustment(int clockId, timex* request, const char* call)
{
    if (!request) {
        errno = EFAULT;
        return -1;
    }
    if (request->modes == 0) // a plain read: harmless, so it is real
        return int(::syscall(SYS_clock_adjtime, clockId, request));
    long long seconds = 0;
    long nanoseconds = 0;
    if (request->modes & ADJ_SETOFFSET) {
        seconds = request->time.tv_sec;
        nanoseconds = (request->modes & ADJ_NANO) ? request->time.tv_usec : request->time.tv_usec * 1000L;
    }
    Record(seconds, nanoseconds, clockId, call);
    *request = timex{}; // modes 0: read the state back
    const long state = ::syscall(SYS_clock_adjtime, clockId, request);
    return state < 0 ? TIME_OK : int(state);
}

} // namespace

extern "C" {

// glibc declares `value` never null.
int clock_settime(clockid_t clockId, const struct timespec* value) noexcept
{
    Record(value->tv_sec, value->tv_nsec, int(clockId), "clock_settime");
    return 0;
}

int settimeofday(const struct timeval* value, const struct timezone* zone) noexcept
{
    (void)zone;
    if (value)
        Record(value->tv_sec, value->tv_usec * 1000L, CLOCK_REALTIME, "settimeofday");
    return 0;
}

int adjtimex(struct timex* request) noexcept
{
    return AnswerAdjustment(CLOCK_REALTIME, request, "adjtimex");
}

int ntp_adjtime(struct timex* request) noexcept
{
    return AnswerAdjustment(CLOCK_REALTIME, request, "ntp_adjtime");
}

int clock_adjtime(clockid_t clockId, struct timex* request) noexcept
{
    return AnswerAdjustment(int(clockId), request, "clock_adjtime");
}

} // extern "C"
