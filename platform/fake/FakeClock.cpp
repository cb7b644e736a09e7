/*
 * A test clock that holds "now" as a UTC QDateTime. Tests set it or move it forward in whole
 * milliseconds. SetLocalTime either applies a requested time and records it, or fails with a
 * refusal the test has chosen.
 */
#include "platform/fake/FakeClock.h"

#include "core/DateTime.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace platform {

namespace {

QDateTime ToFakeTime(double value)
{
    const QDate date = ToQDate(value);
    const QTime time = ToQTime(value);
    // A value that either converter rejects yields an invalid QDateTime, which callers treat as
    // "not a date-time".
    if (!date.isValid() || !time.isValid())
        return {};
    // UTC is used so that adding milliseconds never meets a daylight-saving jump.
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

FakeClock::FakeClock()
    : FakeClock(EncodeDateTime(2024, 3, 4, 10, 0, 0))
{
}

FakeClock::FakeClock(double now)
{
    SetNow(now);
}

double FakeClock::Now()
{
    return FromQDateTime(m_now);
}

void FakeClock::SetNow(double now)
{
    const QDateTime value = ToFakeTime(now);
    // Throws, so a constructor given such a value fails too.
    if (!value.isValid())
        throw std::invalid_argument("FakeClock::SetNow: not a date-time");
    m_now = value;
}

void FakeClock::AdvanceMilliseconds(qint64 msecs)
{
    m_now = m_now.addMSecs(msecs);
}

void FakeClock::AdvanceSeconds(double seconds)
{
    // Rounds to the nearest millisecond: 1.0005 s is 1000.5 ms, which becomes 1001.
    AdvanceMilliseconds(std::llround(seconds * 1000.0));
}

void FakeClock::AdvanceMinutes(double minutes)
{
    AdvanceMilliseconds(std::llround(minutes * 60000.0));
}

void FakeClock::AdvanceHours(double hours)
{
    AdvanceMilliseconds(std::llround(hours * 3600000.0));
}

void FakeClock::AdvanceDays(double days)
{
    AdvanceMilliseconds(std::llround(days * MSecsPerDay));
}

bool FakeClock::SetLocalTime(double value, std::string& error)
{
    error.clear();
    // A refusal is checked before the value, so even an invalid time reports the refusal text.
    if (!m_refusal.empty()) {
        error = m_refusal;
        return false;
    }
    const QDateTime target = ToFakeTime(value);
    if (!std::isfinite(value) || !target.isValid()) {
        error = "Data e hora inválidas para acertar o relógio do sistema.";
        return false;
    }
    // Only accepted times are recorded, and they move Now() as well.
    m_setCalls.push_back(value);
    m_now = target;
    return true;
}

void FakeClock::RefuseSetLocalTime(std::string error)
{
    // An empty reason is replaced so that the refusal still takes effect, since a non-empty
    // m_refusal is what turns it on.
    m_refusal = error.empty() ? std::string("Sem permissão para acertar o relógio do sistema.") : std::move(error);
}

} // namespace platform
