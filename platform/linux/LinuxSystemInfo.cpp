/*
 * Answers version, release and user questions from uname, the os-release file and the user
 * database. The kernel release is read once, at the first version query, and kept as three
 * numbers; the distribution name and the user name are read afresh on each call. The free
 * functions do the parsing on plain strings, so they run without the system.
 */
#include "platform/linux/LinuxSystemInfo.h"
#include "platform/linux/ReadFile.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace platform {

namespace {

// Reads a run of decimal digits at `pos`; false when there is none or it
// does not fit an int.
bool ReadNumber(const std::string& text, std::size_t& pos, int& value)
{
    const char* begin = text.data() + pos;
    const char* end = text.data() + text.size();
    // from_chars would take a leading minus, so a digit is required here.
    if (begin == end || *begin < '0' || *begin > '9')
        return false;
    // Reads up to the first non-digit: at pos 0 of "6.1" it gives 6 and leaves pos at the dot. A
    // value outside int fails.
    const auto [next, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc())
        return false;
    pos += std::size_t(next - begin);
    return true;
}

std::string AccountName()
{
    passwd entry{};
    passwd* found = nullptr;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 1024);
    for (;;) {
        const int result = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the buffer was too small; it doubles from its start size up to 1 MiB, past
        // which an ERANGE ends the search with an empty name.
        if (result == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (result != 0 || !found || !found->pw_name)
            return {};
        return found->pw_name;
    }
}

// An os-release value as the shell would read it: unquoted, or in single or
// double quotes (where a backslash escapes the next character).
std::string UnquoteShellValue(const std::string& raw)
{
    if (raw.empty() || (raw.front() != '"' && raw.front() != '\''))
        return raw;
    const char quote = raw.front();
    std::string value;
    for (std::size_t i = 1; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == quote)
            break;
        // A backslash escapes only inside double quotes, and a lone one at the end is kept. Text
        // after the closing quote is dropped; with no closing quote the rest is kept.
        if (quote == '"' && c == '\\' && i + 1 < raw.size())
            value += raw[++i];
        else
            value += c;
    }
    return value;
}

} // namespace

bool ParseKernelRelease(const std::string& release, int& major, int& minor)
{
    major = 0;
    minor = 0;
    std::size_t pos = 0;
    int first = 0, second = 0;
    // "6.1.0-18-amd64" reads 6, then the dot, then 1; "6" or "6-rc" fail.
    if (!ReadNumber(release, pos, first) || pos >= release.size() || release[pos] != '.')
        return false;
    ++pos;
    if (!ReadNumber(release, pos, second))
        return false;
    major = first;
    minor = second;
    return true;
}

int ParseKernelPatchLevel(const std::string& release)
{
    int major = 0, minor = 0;
    if (!ParseKernelRelease(release, major, minor))
        return 0;
    // Past "<major>.<minor>", a third number follows only after another dot.
    std::size_t pos = release.find('.') + 1;
    while (pos < release.size() && release[pos] >= '0' && release[pos] <= '9')
        ++pos;
    int patch = 0;
    if (pos < release.size() && release[pos] == '.' && ReadNumber(release, ++pos, patch))
        return patch;
    return 0;
}

std::string ParseOsReleaseName(const std::string& contents)
{
    std::string prettyName, name;
    std::size_t start = 0;
    // Lines split on newlines, the last needing none; a key given twice keeps its last value.
    while (start < contents.size()) {
        std::size_t end = contents.find('\n', start);
        if (end == std::string::npos)
            end = contents.size();
        const std::string line = contents.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        if (key == "PRETTY_NAME")
            prettyName = UnquoteShellValue(line.substr(equals + 1));
        else if (key == "NAME")
            name = UnquoteShellValue(line.substr(equals + 1));
    }
    return prettyName.empty() ? name : prettyName;
}

std::string TruncateUtf8(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t cut = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the
    // character that would be split; a UTF-8 character is at most 4 bytes, so
    // more than 3 means the text is not UTF-8 and the byte cut stands.
    std::size_t steps = 0;
    // Example: maxBytes 5 on "abcdé!" (é at bytes 4 and 5): byte 5 is a continuation byte, so cut
    // moves to 4, giving "abcd". text[cut] is in range because text is longer than maxBytes.
    while (cut > 0 && steps < 4 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
        ++steps;
    }
    if (steps == 4)
        cut = maxBytes;
    return text.substr(0, cut);
}

std::string ChooseUserName(const std::string& accountName, const char* userVariable, const char* lognameVariable)
{
    std::string name = accountName;
    if (name.empty() && userVariable)
        name = userVariable;
    if (name.empty() && lognameVariable)
        name = lognameVariable;
    return TruncateUtf8(name, MaxUserNameBytes);
}

void LinuxSystemInfo::ReadRelease()
{
    // Set before uname, so a failed uname is not retried and every version then reads 0.
    if (m_releaseRead)
        return;
    m_releaseRead = true;
    utsname names{};
    if (::uname(&names) == 0) {
        ParseKernelRelease(names.release, m_major, m_minor);
        m_patch = ParseKernelPatchLevel(names.release);
    }
}

int LinuxSystemInfo::MajorVersion()
{
    ReadRelease();
    return m_major;
}

int LinuxSystemInfo::MinorVersion()
{
    ReadRelease();
    return m_minor;
}

int LinuxSystemInfo::BuildNumber()
{
    ReadRelease();
    return m_patch;
}

std::string LinuxSystemInfo::ReleaseText()
{
    // The first readable file answers even if it names nothing; only a read failure moves on to
    // the second.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::string contents;
        int error = 0;
        if (ReadWholeFile(path, contents, error))
            return ParseOsReleaseName(contents);
    }
    return {};
}

std::string LinuxSystemInfo::LoggedOnUserName()
{
    return ChooseUserName(AccountName(), std::getenv("USER"), std::getenv("LOGNAME"));
}

} // namespace platform
