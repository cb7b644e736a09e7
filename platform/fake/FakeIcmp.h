#pragma once

#include "platform/Icmp.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// Echo requests answered from a script: each address gets the status it was
// given (no reply in time when none was), handles can be refused, and a send
// can be made to throw to show that the handle is still closed. Records every
// request and counts the handles left open.
class FakeIcmp final : public IIcmp {
public:
    struct Request {
        std::uint32_t address;
        std::string payload;
        std::uint32_t timeoutMs;
    };

    Handle CreateHandle() override;
    IcmpEchoReply SendEcho(Handle handle, std::uint32_t address, const std::string& payload,
                           std::uint32_t timeoutMs) override;
    void CloseHandle(Handle handle) override;

    void SetStatus(std::uint32_t address, std::uint32_t status) { m_statuses[address] = status; }
    void RefuseHandles(bool refuse) { m_refuse = refuse; }
    // The next send throws this error instead of answering.
    void ThrowOnSend(std::string message) { m_throw = std::move(message); }

    const std::vector<Request>& Requests() const { return m_requests; }
    int HandlesCreated() const { return m_created; }
    int OpenHandles() const { return int(m_open.size()); }
    // Handles closed twice or never opened.
    int BadCloses() const { return m_badCloses; }

private:
    std::map<std::uint32_t, std::uint32_t> m_statuses;
    std::vector<Request> m_requests;
    std::vector<Handle> m_open;
    std::string m_throw;
    bool m_refuse = false;
    int m_created = 0;
    int m_badCloses = 0;
    Handle m_next = 100;
};

} // namespace platform
