/*
 * A scripted ICMP service that hands out handles numbered upward from 100 and keeps track of which
 * are open. It answers each echo with the status set for its address and records every request. A
 * handle sent on after closing, or closed twice, is caught by a thrown exception or a counter.
 */
#include "platform/fake/FakeIcmp.h"

#include <algorithm>
#include <utility>

namespace platform {

IIcmp::Handle FakeIcmp::CreateHandle()
{
    // A refused handle is not counted as created.
    if (m_refuse)
        return InvalidHandle;
    ++m_created;
    m_open.push_back(m_next);
    return m_next++;
}

IcmpEchoReply FakeIcmp::SendEcho(Handle handle, std::uint32_t address, const std::string& payload,
                                 std::uint32_t timeoutMs)
{
    // Sending on a closed or unknown handle is a test failure, so it throws instead of answering.
    if (std::find(m_open.begin(), m_open.end(), handle) == m_open.end())
        throw std::logic_error("FakeIcmp::SendEcho: handle not open");
    m_requests.push_back({address, payload, timeoutMs});
    if (!m_throw.empty()) {
        // The exchange makes the throw one-shot; the request has already been recorded.
        const std::string message = std::exchange(m_throw, std::string());
        throw std::runtime_error(message);
    }
    IcmpEchoReply reply;
    const auto it = m_statuses.find(address);
    reply.Status = it == m_statuses.end() ? icmpstatus::ReqTimedOut : it->second;
    // The reply address is filled in only on success; other replies keep the default.
    if (reply.Status == icmpstatus::Success)
        reply.Address = address;
    return reply;
}

void FakeIcmp::CloseHandle(Handle handle)
{
    const auto it = std::find(m_open.begin(), m_open.end(), handle);
    // Closing twice, or closing a handle that was never opened, is counted instead of failing.
    if (it == m_open.end()) {
        ++m_badCloses;
        return;
    }
    m_open.erase(it);
}

} // namespace platform
