// pulsim_hold_tun NAME [--pid-file PATH] [--as-pppd] [--on-term exit|linger|ignore]
//
// Run inside a test's network namespace: creates the point-to-point device
// NAME and keeps it attached (so it has a carrier, as a line pppd holds) until
// its standard input closes. The device vanishes with the process, which is
// how the line goes down; a test that plays pppd's part uses this process's
// id as the daemon's.
//
// With a pid file it writes its pid there as pppd does (the interface's name
// on a second line for a "ppp-NAME.pid" file); --as-pppd gives it pppd's
// process name. On SIGTERM it ends (exit, the default), drops the device but
// stays running (linger, like a pppd still running its scripts) or carries on
// (ignore).

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t tunFd = -1;

void DropInterface(int)
{
    if (tunFd >= 0) {
        ::close(tunFd);
        tunFd = -1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s INTERFACE [--pid-file PATH] [--as-pppd] [--on-term exit|linger|ignore]\n",
                     argv[0]);
        return 2;
    }
    const char* name = argv[1];
    const char* pidFile = nullptr;
    bool asPppd = false;
    const char* onTerm = "exit";
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pid-file") == 0 && i + 1 < argc)
            pidFile = argv[++i];
        else if (std::strcmp(argv[i], "--as-pppd") == 0)
            asPppd = true;
        else if (std::strcmp(argv[i], "--on-term") == 0 && i + 1 < argc)
            onTerm = argv[++i];
    }
    if (std::strcmp(onTerm, "ignore") == 0)
        std::signal(SIGTERM, SIG_IGN);
    if (asPppd)
        ::prctl(PR_SET_NAME, "pppd", 0, 0, 0);

    const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        std::perror("open /dev/net/tun");
        return 1;
    }
    ifreq request{};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    if (::ioctl(fd, TUNSETIFF, &request) < 0) {
        std::perror("TUNSETIFF");
        return 1;
    }
    tunFd = fd;
    if (std::strcmp(onTerm, "linger") == 0) {
        struct sigaction action {};
        action.sa_handler = DropInterface;
        ::sigaction(SIGTERM, &action, nullptr);
    }
    if (pidFile) {
        FILE* f = std::fopen(pidFile, "w");
        if (!f) {
            std::perror("pid file");
            return 1;
        }
        const char* base = std::strrchr(pidFile, '/');
        base = base ? base + 1 : pidFile;
        std::fprintf(f, "%d\n", int(::getpid()));
        if (std::strncmp(base, "ppp-", 4) == 0)
            std::fprintf(f, "%s\n", name);
        std::fclose(f);
    }
    std::puts("ready");
    std::fflush(stdout);
    char byte;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
        if (n > 0 || (n < 0 && errno == EINTR))
            continue;
        break;
    }
    DropInterface(0);
    return 0;
}
