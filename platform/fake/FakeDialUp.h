#pragma once

#include "platform/DialUpService.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace platform {

// A dial-up service whose links the test sets up. A link that is hung up goes
// away at the next status query unless told to take more queries, to never go
// or to refuse the hang-up. Handles start at 0x1000 and are never reused.
class FakeDialUpService final : public IDialUpService {
public:
    FakeDialUpService();

    bool Load() override;
    bool HasFunction(const std::string& name) override;
    unsigned EnumConnections(std::vector<DialUpLink>& links) override;
    unsigned GetConnectStatus(std::uint32_t handle, DialUpStatus& status) override;
    unsigned HangUp(std::uint32_t handle) override;
    std::string ErrorString(unsigned code) override;

    // ---- Scripting ----
    // Without a dial-up stack, Load fails.
    void SetInstalled(bool installed) { m_installed = installed; }
    void RemoveFunction(const std::string& name) { m_functions.erase(name); }
    // Adds a link at the end of the service's order; answers its handle.
    std::uint32_t AddLink(const std::string& entryName, const std::string& deviceName = "ppp0",
                          unsigned state = DialUpStateConnected);
    void SetLinkStatus(std::uint32_t handle, unsigned state, unsigned error);
    // Status queries the link survives after being hung up (0: gone at the first).
    void SetQueriesToGo(std::uint32_t handle, int queries);
    // The hang-up is accepted but the link stays forever.
    void SetNeverGoes(std::uint32_t handle);
    // The hang-up request is refused with `code`.
    void RefuseHangUp(std::uint32_t handle, unsigned code);
    // The line drops by itself (hung up elsewhere, or cut by the provider).
    void DropLink(std::uint32_t handle);
    // The listing fails with `code` (0 lists again).
    void FailEnumeration(unsigned code) { m_enumError = code; }
    void SetErrorString(unsigned code, const std::string& text) { m_errorTexts[code] = text; }

    // ---- What happened ----
    bool IsListed(std::uint32_t handle) const;
    const std::vector<std::uint32_t>& HangUpCalls() const { return m_hangUps; }
    int StatusQueries() const { return m_statusQueries; }
    int LoadCalls() const { return m_loadCalls; }

private:
    struct Link {
        DialUpLink link;
        unsigned state = DialUpStateConnected;
        unsigned error = 0;
        int queriesToGo = 0;
        bool neverGoes = false;
        unsigned refusal = 0;
        bool hungUp = false;
    };
    Link* Find(std::uint32_t handle);

    bool m_installed = true;
    std::set<std::string> m_functions;
    std::vector<Link> m_links;
    std::uint32_t m_nextHandle = 0x1000;
    unsigned m_enumError = 0;
    std::map<unsigned, std::string> m_errorTexts;
    std::vector<std::uint32_t> m_hangUps;
    int m_statusQueries = 0;
    int m_loadCalls = 0;
};

} // namespace platform
