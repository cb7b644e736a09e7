/*
 * Reads the four numbers of a dotted-decimal address one pass at a time, shifting each into the
 * result and demanding a dot between them; trailing text or the all-ones address gives nothing.
 */
#include "core/IPv4Address.h"

std::optional<std::uint32_t> ParseIPv4Address(const QString& text)
{
    std::uint32_t address = 0;
    int parts = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (parts < 4) {
        // One number: one to three digits, no leading zero unless it is 0.
        const qsizetype start = i;
        unsigned value = 0;
        // The three-digit cap makes "1234.0.0.1" fail at the dot check, since '4' follows "123".
        while (i < n && i - start < 3 && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'))
            value = value * 10 + unsigned(text.at(i++).unicode() - '0');
        const qsizetype digits = i - start;
        if (digits == 0 || value > 255 || (digits > 1 && text.at(start) == QLatin1Char('0')))
            return std::nullopt;
        address = (address << 8) | value;
        ++parts;
        if (parts < 4) {
            if (i >= n || text.at(i) != QLatin1Char('.'))
                return std::nullopt;
            ++i;
        }
    }
    if (i != n || address == 0xFFFFFFFFu)
        return std::nullopt;
    return address;
}
