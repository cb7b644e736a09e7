/*
 * A scripted dial-up service whose links live in a vector in the order they were added. Each link
 * carries its state, any hang-up refusal and how many status queries it survives after a hang-up.
 * HangUp only marks a link; the link actually disappears inside GetConnectStatus once its query
 * allowance runs out, unless it is set never to go. DropLink removes a link at once. Every Load,
 * status query and hang-up is counted or recorded so tests can check the calls.
 */
#include "platform/fake/FakeDialUp.h"

#include <algorithm>

namespace platform {

FakeDialUpService::FakeDialUpService()
    : m_functions{"RasEnumConnectionsA", "RasGetConnectStatusA", "RasGetErrorStringA", "RasHangUpA"}
{
}

bool FakeDialUpService::Load()
{
    ++m_loadCalls;
    return m_installed;
}

bool FakeDialUpService::HasFunction(const std::string& name)
{
    return m_functions.contains(name);
}

unsigned FakeDialUpService::EnumConnections(std::vector<DialUpLink>& links)
{
    // Cleared first, so a failing listing leaves the list empty.
    links.clear();
    if (m_enumError != 0)
        return m_enumError;
    for (const Link& l : m_links)
        links.push_back(l.link);
    return 0;
}

unsigned FakeDialUpService::GetConnectStatus(std::uint32_t handle, DialUpStatus& status)
{
    // Counts every query, including those for unknown handles.
    ++m_statusQueries;
    status = {};
    Link* link = Find(handle);
    if (!link)
        return DialUpInvalidHandle;
    // Example: SetQueriesToGo(h, 2) and then a hang-up. Queries 1 and 2 still report the link,
    // taking the allowance to 0, and query 3 removes it and answers invalid handle.
    if (link->hungUp && !link->neverGoes) {
        if (link->queriesToGo <= 0) {
            std::erase_if(m_links, [&](const Link& l) { return l.link.handle == handle; });
            return DialUpInvalidHandle;
        }
        --link->queriesToGo;
    }
    // A hung-up link that survives still reports its last state; hanging up does not change it.
    status = {link->state, link->error, link->link.deviceType, link->link.deviceName};
    return 0;
}

unsigned FakeDialUpService::HangUp(std::uint32_t handle)
{
    // Recorded before any check, so unknown and refused handles appear in HangUpCalls too.
    m_hangUps.push_back(handle);
    Link* link = Find(handle);
    if (!link)
        return DialUpInvalidHandle;
    // A refused link is not marked as hung up, so it stays.
    if (link->refusal != 0)
        return link->refusal;
    link->hungUp = true;
    return 0;
}

std::string FakeDialUpService::ErrorString(unsigned code)
{
    const auto it = m_errorTexts.find(code);
    // When no text was scripted for the code, the text is built from the number, for example "Erro
    // 5".
    return it != m_errorTexts.end() ? it->second : "Erro " + std::to_string(code);
}

std::uint32_t FakeDialUpService::AddLink(const std::string& entryName, const std::string& deviceName, unsigned state)
{
    Link link;
    // The counter only grows, so a handle is never reused even after its link is removed.
    link.link = {m_nextHandle++, entryName, "modem", deviceName};
    link.state = state;
    m_links.push_back(link);
    return link.link.handle;
}

void FakeDialUpService::SetLinkStatus(std::uint32_t handle, unsigned state, unsigned error)
{
    // The scripting setters ignore an unknown handle.
    if (Link* link = Find(handle)) {
        link->state = state;
        link->error = error;
    }
}

void FakeDialUpService::SetQueriesToGo(std::uint32_t handle, int queries)
{
    if (Link* link = Find(handle))
        link->queriesToGo = queries;
}

void FakeDialUpService::SetNeverGoes(std::uint32_t handle)
{
    if (Link* link = Find(handle))
        link->neverGoes = true;
}

void FakeDialUpService::RefuseHangUp(std::uint32_t handle, unsigned code)
{
    if (Link* link = Find(handle))
        link->refusal = code;
}

void FakeDialUpService::DropLink(std::uint32_t handle)
{
    // This removes the link at once, unlike a hang-up, which waits for status queries.
    std::erase_if(m_links, [&](const Link& l) { return l.link.handle == handle; });
}

bool FakeDialUpService::IsListed(std::uint32_t handle) const
{
    return std::any_of(m_links.begin(), m_links.end(), [&](const Link& l) { return l.link.handle == handle; });
}

FakeDialUpService::Link* FakeDialUpService::Find(std::uint32_t handle)
{
    const auto it =
        std::find_if(m_links.begin(), m_links.end(), [&](const Link& l) { return l.link.handle == handle; });
    // The pointer refers into m_links and becomes invalid once the vector grows or loses an
    // element.
    return it == m_links.end() ? nullptr : &*it;
}

} // namespace platform
