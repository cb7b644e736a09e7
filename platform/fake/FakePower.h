#pragma once

#include "platform/Power.h"

#include <string>

namespace platform {

// A power switch that never switches anything off: it answers what the test
// chose (the request accepted unless told otherwise) and counts the requests.
class FakePower final : public IPower {
public:
    PowerOffResult PowerOff() override
    {
        ++m_requests;
        return m_result;
    }

    void SetOutcome(PowerOffOutcome outcome, std::string detail = {}) { m_result = {outcome, std::move(detail)}; }
    int Requests() const { return m_requests; }

private:
    PowerOffResult m_result;
    int m_requests = 0;
};

} // namespace platform
