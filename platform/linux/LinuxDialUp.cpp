/*
 * Finds the running pppd processes through their pid files and offers them as dial-up links, with
 * each link's pid as its handle. ParsePppPidFile reads one file, and PppLinksOf merges files by
 * pid, drops pids whose process is gone or has another name, and sorts the result.
 * LinuxDialUpService rereads the run folder on every call and keeps no cache. Its only state is
 * m_hungUp: HangUp sends SIGTERM and records the link's interface, and GetConnectStatus then
 * reports the link as gone once that interface has disappeared, even while the process still
 * lingers.
 */
#include "platform/linux/LinuxDialUp.h"
#include "platform/linux/ReadFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <string_view>
#include <tuple>
#include <utility>

#include <dirent.h>
#include <net/if.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::string_view PidSuffix = ".pid";

// An all-blank or empty text gives an empty view.
std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The unit number of "pppN", or INT_MAX for any other name (sorted last).
int UnitOf(const std::string& interfaceName)
{
    const std::string_view name(interfaceName);
    int unit = 0;
    // For example "ppp10" gives 10, while "ppp", "pppx", "" and a number too large for int all
    // give INT_MAX.
    if (name.size() > 3 && name.starts_with("ppp") && AllDigits(name.substr(3))) {
        const auto [end, ec] = std::from_chars(name.data() + 3, name.data() + name.size(), unit);
        if (ec == std::errc() && end == name.data() + name.size())
            return unit;
    }
    return INT_MAX;
}

// The command name (at most 15 bytes, as the kernel keeps it) of a process
// that is running; empty when the process is gone or has ended and waits to be
// reaped (a zombie keeps its name but no longer holds any link).
std::string RunningProcessName(const std::string& procFolder, int pid)
{
    // "PID (NAME) STATE ...": the name may hold blanks and parentheses, so it
    // runs to the last closing one.
    std::string stat;
    int error = 0;
    // For "123 (pppd) S 1 ...", open is 4 and close is 9, the state 'S' is at 11, and the result
    // is "pppd".
    if (!ReadWholeFile(procFolder + "/" + std::to_string(pid) + "/stat", stat, error))
        return {};
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    // The check on close + 2 keeps the state character inside the text; shorter or malformed
    // contents mean no running process.
    if (open == std::string::npos || close == std::string::npos || close < open || close + 2 >= stat.size())
        return {};
    const char state = stat[close + 2];
    if (state == 'Z' || state == 'X' || state == 'x')
        return {};
    return stat.substr(open + 1, close - open - 1);
}

// Whether the interface exists in the process's own network namespace, which
// is the one pppd made it in (it may not be ours: NetworkManager, a
// container). Where that is hidden from us, our namespace is asked instead.
bool InterfaceExists(int pid, const std::string& interfaceName)
{
    if (interfaceName.empty())
        return false;
    std::string devices;
    int error = 0;
    // When the process's list is readable, it alone decides; our own namespace is asked only when
    // that file cannot be read.
    if (ReadWholeFile("/proc/" + std::to_string(pid) + "/net/dev", devices, error)) {
        std::string_view rest(devices);
        while (!rest.empty()) {
            auto end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            const auto colon = line.find(':');
            // Lines of the list look like "  ppp0: 1234 ...", so the name is the trimmed text
            // before the colon.
            if (colon != std::string_view::npos && Trim(line.substr(0, colon)) == interfaceName)
                return true;
        }
        return false;
    }
    return ::if_nametoindex(interfaceName.c_str()) != 0;
}

DialUpLink ToDialUpLink(const PppLink& link)
{
    // The pid is the handle; the display name is the link name when pppd was given one, and
    // otherwise the interface name.
    return {std::uint32_t(link.pid), link.linkName.empty() ? link.interfaceName : link.linkName, "modem",
            link.interfaceName};
}

} // namespace

bool ParsePppPidFile(const std::string& fileName, const std::string& contents, PppPidFile& result)
{
    result = {};
    std::string_view name(fileName);
    if (!name.starts_with("ppp") || !name.ends_with(PidSuffix))
        return false;
    // "ppp0.pid" gives middle "0" and interfaceName "ppp0"; "ppp-isp.pid" gives linkName "isp";
    // "ppp.pid" and "ppp-.pid" are rejected.
    const std::string_view middle = name.substr(3, name.size() - 3 - PidSuffix.size());
    if (AllDigits(middle))
        result.interfaceName = fileName.substr(0, fileName.size() - PidSuffix.size());
    else if (middle.size() > 1 && middle.front() == '-')
        result.linkName = std::string(middle.substr(1));
    else
        return false;

    std::string_view text(contents);
    const auto newline = text.find('\n');
    const std::string_view firstLine = Trim(text.substr(0, newline));
    int pid = 0;
    const auto [end, ec] = std::from_chars(firstLine.data(), firstLine.data() + firstLine.size(), pid);
    // Rejects a line with a sign, blanks or trailing text, an int overflow, and pid 0 or 1.
    if (!AllDigits(firstLine) || ec != std::errc() || end != firstLine.data() + firstLine.size() || pid <= 1)
        return false;
    result.pid = pid;
    // The second line is read only for named links; a pppN file takes its interface from the file
    // name.
    if (!result.linkName.empty() && newline != std::string_view::npos) {
        const std::string_view rest = text.substr(newline + 1);
        result.interfaceName = std::string(Trim(rest.substr(0, rest.find('\n'))));
    }
    return true;
}

std::vector<PppLink> PppLinksOf(const std::vector<PppPidFile>& files, const std::string& procFolder,
                                const std::string& processName)
{
    std::vector<PppLink> links;
    for (const PppPidFile& file : files) {
        // Files of one pppd are merged: ppp0.pid and ppp-isp.pid both holding 1234 become the
        // single link {1234, "isp", "ppp0"}. A later file's non-empty field replaces an earlier
        // one.
        auto it = std::find_if(links.begin(), links.end(), [&](const PppLink& l) { return l.pid == file.pid; });
        if (it == links.end()) {
            links.push_back({file.pid, {}, {}});
            it = std::prev(links.end());
        }
        if (!file.linkName.empty())
            it->linkName = file.linkName;
        if (!file.interfaceName.empty())
            it->interfaceName = file.interfaceName;
    }
    const int self = int(::getpid());
    std::erase_if(links, [&](const PppLink& l) {
        // Reads <procFolder>/<pid>/stat once for each remaining link.
        return l.pid <= 1 || l.pid == self || RunningProcessName(procFolder, l.pid) != processName;
    });
    std::sort(links.begin(), links.end(), [](const PppLink& a, const PppLink& b) {
        // Sorting by unit number puts ppp2 before ppp10, which plain string order would not. Links
        // with no known interface share INT_MAX and fall last, ordered by name and then pid.
        return std::tuple(UnitOf(a.interfaceName), a.interfaceName, a.pid) <
               std::tuple(UnitOf(b.interfaceName), b.interfaceName, b.pid);
    });
    return links;
}

LinuxDialUpService::LinuxDialUpService(DialUpSources sources)
    : m_sources(std::move(sources))
{
}

bool LinuxDialUpService::Load()
{
    // pppd is installed setuid root and executable by group "dip" only, so an
    // ordinary user sees it without being able to run it: existing is enough.
    return std::any_of(m_sources.pppdPaths.begin(), m_sources.pppdPaths.end(), [](const std::string& path) {
        // Only a regular file counts, so a folder at one of the paths does not.
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    });
}

bool LinuxDialUpService::HasFunction(const std::string& name)
{
    // Exactly four fixed names are reported as supported; every other name gives false.
    return name == "RasEnumConnectionsA" || name == "RasGetConnectStatusA" || name == "RasGetErrorStringA" ||
           name == "RasHangUpA";
}

bool LinuxDialUpService::ReadLinks(std::vector<PppLink>& links, unsigned& code) const
{
    links.clear();
    code = 0;
    DIR* folder = ::opendir(m_sources.runFolder.c_str());
    if (!folder) {
        // errno is read right after opendir, before any other call can change it.
        if (errno == ENOENT)
            return true; // no run folder, no pppd
        code = (errno == EACCES || errno == EPERM) ? DialUpAccessDenied : DialUpReadFailure;
        return false;
    }
    std::vector<PppPidFile> files;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        // ParsePppPidFile repeats this name check; testing the name here first skips reading
        // unrelated files in the folder.
        if (!name.starts_with("ppp") || !name.ends_with(PidSuffix))
            continue;
        std::string contents;
        int error = 0;
        PppPidFile file;
        // pppd removes its files as it ends: one that vanished is simply not a link.
        if (ReadWholeFile(m_sources.runFolder + "/" + name, contents, error) && ParsePppPidFile(name, contents, file))
            files.push_back(file);
    }
    ::closedir(folder);
    // Liveness is always checked against "/proc" with the default process name, whatever run
    // folder is configured.
    links = PppLinksOf(files, "/proc");
    return true;
}

bool LinuxDialUpService::FindLink(std::uint32_t handle, PppLink& link) const
{
    std::vector<PppLink> links;
    unsigned code = 0;
    // False both when the folder cannot be read and when no live link has this pid; the read code
    // is dropped.
    if (!ReadLinks(links, code))
        return false;
    const auto it =
        std::find_if(links.begin(), links.end(), [&](const PppLink& l) { return std::uint32_t(l.pid) == handle; });
    if (it == links.end())
        return false;
    link = *it;
    return true;
}

unsigned LinuxDialUpService::EnumConnections(std::vector<DialUpLink>& links)
{
    links.clear();
    std::vector<PppLink> found;
    unsigned code = 0;
    // Gives DialUpAccessDenied or DialUpReadFailure from ReadLinks; a missing run folder gives 0
    // and no links.
    if (!ReadLinks(found, code))
        return code;
    for (const PppLink& link : found)
        links.push_back(ToDialUpLink(link));
    return 0;
}

unsigned LinuxDialUpService::GetConnectStatus(std::uint32_t handle, DialUpStatus& status)
{
    status = {};
    PppLink link;
    if (!FindLink(handle, link)) {
        // Forgetting the hang-up mark here means a later process that reuses the pid starts
        // unmarked.
        m_hungUp.erase(handle);
        return DialUpInvalidHandle;
    }
    const bool present = InterfaceExists(link.pid, link.interfaceName);
    if (const auto it = m_hungUp.find(handle); it != m_hungUp.end()) {
        // Uses the interface recorded at hang-up, or the current one when none was known then;
        // with neither, the mark has no effect.
        const std::string& hadInterface = it->second.empty() ? link.interfaceName : it->second;
        if (!hadInterface.empty() && !InterfaceExists(link.pid, hadInterface))
            return DialUpInvalidHandle;
    }
    // A live pppd without its interface yet is reported as still connecting.
    status.state = present ? DialUpStateConnected : DialUpStateConnecting;
    status.deviceType = "modem";
    status.deviceName = link.interfaceName;
    return 0;
}

unsigned LinuxDialUpService::HangUp(std::uint32_t handle)
{
    PppLink link;
    if (!FindLink(handle, link))
        return DialUpInvalidHandle;
    // SIGTERM goes only to a pid that FindLink just confirmed is a running pppd. EPERM means
    // access denied, and any other failure, such as the process having just ended, means an
    // invalid handle.
    if (::kill(pid_t(link.pid), SIGTERM) != 0)
        return errno == EPERM ? DialUpAccessDenied : DialUpInvalidHandle;
    // Records the interface even when it is empty; GetConnectStatus then falls back to the
    // interface the link has later.
    m_hungUp[handle] = link.interfaceName;
    return 0;
}

std::string LinuxDialUpService::ErrorString(unsigned code)
{
    // Code 0 gives an empty text, each known code gives its own fixed message, and any other code
    // gives a generic message holding its number.
    switch (code) {
    case 0: return {};
    case DialUpAccessDenied: return "Sem permissão para encerrar a conexão discada.";
    case DialUpInvalidHandle: return "A conexão discada não existe mais.";
    case DialUpReadFailure: return "Não foi possível ler as conexões discadas ativas.";
    default: return "Erro " + std::to_string(code) + " do serviço de conexão discada.";
    }
}

} // namespace platform
