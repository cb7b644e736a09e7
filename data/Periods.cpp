#include "data/Periods.h"

#include <algorithm>
#include <cmath>

namespace {

TDateTime ClosingOf(int year, int month, int diaFechaConta)
{
    return EncodeDate(year, month, ClosingDay(diaFechaConta, year, month));
}

void StepMonth(int& year, int& month, int by)
{
    const int total = year * 12 + (month - 1) + by;
    year = total / 12;
    month = total % 12 + 1;
}

} // namespace

int ClosingDay(int diaFechaConta, int year, int month)
{
    int day = diaFechaConta <= 0 ? 20 : diaFechaConta;
    if (month == 2 && day > 28)
        day = 28;
    return std::min(day, DaysInMonth(year, month));
}

TPeriod MonthPeriod(int year, int month, int diaFechaConta)
{
    // From the day after the previous month's own closing day, so that every
    // day lies in exactly one month: with the bill closing on the 30th, 31
    // January opens February, and in a leap year 29 February (after a
    // February closed on the 28th) opens March.
    int previousYear = year, previousMonth = month;
    StepMonth(previousYear, previousMonth, -1);
    return {ClosingOf(previousYear, previousMonth, diaFechaConta) + 1, ClosingOf(year, month, diaFechaConta) + 1};
}

TPeriod BillingCycleOf(TDateTime today, int diaFechaConta)
{
    const TDateTime date = std::trunc(today);
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    if (date > ClosingOf(year, month, diaFechaConta))
        StepMonth(year, month, 1);
    return MonthPeriod(year, month, diaFechaConta);
}
