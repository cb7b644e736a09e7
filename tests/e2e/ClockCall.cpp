// pulsim_clock_call CALL SECONDS NANOSECONDS: asks for the system clock to be
// set to (clock_settime, settimeofday) or stepped by (adjtimex, ntp_adjtime,
// clock_adjtime) the value given, and prints "ok" or "errno N".
//
// It checks first that it does not hold CAP_SYS_TIME and refuses to call
// anything if it does (exit 3), so the test of the clock guard can never set
// this machine's clock, even when the interposer failed to load.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <sys/time.h>
#include <sys/timex.h>

namespace {

constexpr unsigned long long SysTime = 1ull << 25; // CAP_SYS_TIME

bool HoldsClockCapability()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return true; // cannot tell: assume the worst
    char line[256];
    bool holds = false;
    int seen = 0;
    while (std::fgets(line, sizeof line, status)) {
        for (const char* set : {"CapInh:", "CapPrm:", "CapEff:", "CapBnd:", "CapAmb:"}) {
            if (std::strncmp(line, set, std::strlen(set)) == 0) {
                ++seen;
                if (std::strtoull(line + std::strlen(set), nullptr, 16) & SysTime)
                    holds = true;
            }
        }
    }
    std::fclose(status);
    return holds || seen != 5;
}

timex Step(long long seconds, long nanoseconds)
{
    timex request{};
    request.modes = ADJ_SETOFFSET | ADJ_NANO;
    request.time.tv_sec = time_t(seconds);
    request.time.tv_usec = nanoseconds;
    return request;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s CALL SECONDS NANOSECONDS\n", argv[0]);
        return 2;
    }
    if (HoldsClockCapability()) {
        std::puts("refused: this process may set the clock");
        return 3;
    }
    const char* call = argv[1];
    const long long seconds = std::atoll(argv[2]);
    const long nanoseconds = std::atol(argv[3]);

    int result = -1;
    if (std::strcmp(call, "clock_settime") == 0) {
        const timespec value{time_t(seconds), nanoseconds};
        result = ::clock_settime(CLOCK_REALTIME, &value);
    } else if (std::strcmp(call, "settimeofday") == 0) {
        const timeval value{time_t(seconds), nanoseconds / 1000};
        result = ::settimeofday(&value, nullptr);
    } else if (std::strcmp(call, "adjtimex") == 0) {
        timex request = Step(seconds, nanoseconds);
        result = ::adjtimex(&request);
    } else if (std::strcmp(call, "ntp_adjtime") == 0) {
        timex request = Step(seconds, nanoseconds);
        result = ::ntp_adjtime(&request);
    } else if (std::strcmp(call, "clock_adjtime") == 0) {
        timex request = Step(seconds, nanoseconds);
        result = ::clock_adjtime(CLOCK_REALTIME, &request);
    } else {
        std::fprintf(stderr, "unknown call %s\n", call);
        return 2;
    }
    if (result < 0) {
        std::printf("errno %d\n", errno);
        return 1;
    }
    std::puts("ok");
    return 0;
}
