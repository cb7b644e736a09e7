/*
 * Tests how month periods and billing cycles are derived from a closing day. MonthPeriod(year,
 * month, closingDay) and BillingCycleOf(instant, closingDay) each return a TPeriod whose Inicio is
 * midnight of the first day and whose Fim is midnight after the last day, so a period is
 * half-open. The data rows fix the calendar rules: closing day 0 acts as 20, February closes on
 * its 28th even in a leap year, and a closing day a month lacks moves that month's close to its
 * last day. monthsTileTheCalendar checks every closing day from 0 to 31 over ten years, requiring
 * consecutive months to meet with no gap or overlap. It also requires BillingCycleOf to pick, for
 * every day, the month period that holds it.
 */
#include "data/Periods.h"

#include <QTest>

#include <vector>

class TestPeriods final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows give the closing day, the year and month asked for, and the inclusive first and last
    // dates expected; for example closing day 20 and March 2005 cover 21 February to 20 March.
    void monthPeriod_data()
    {
        QTest::addColumn<int>("closingDay");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addRow("20, March 2005") << 20 << 2005 << 3 << QDate(2005, 2, 21) << QDate(2005, 3, 20);
        QTest::addRow("0 means 20") << 0 << 2005 << 3 << QDate(2005, 2, 21) << QDate(2005, 3, 20);
        QTest::addRow("20, January crosses the year") << 20 << 2005 << 1 << QDate(2004, 12, 21) << QDate(2005, 1, 20);
        // February starts the day after January's closing day, not a month
        // before its own (capped) one: 29 and 30 January are January's only.
        QTest::addRow("30, February 2005") << 30 << 2005 << 2 << QDate(2005, 1, 31) << QDate(2005, 2, 28);
        // January 2005 runs to its 30th, so 30 and 29 January are January's, and 31 January opens
        // February's period.
        QTest::addRow("30, January 2005") << 30 << 2005 << 1 << QDate(2004, 12, 31) << QDate(2005, 1, 30);
        // February 2005 closes on the 28th, so March's period starts on 1 March rather than on 31
        // March's counterpart in February.
        QTest::addRow("30, March 2005") << 30 << 2005 << 3 << QDate(2005, 3, 1) << QDate(2005, 3, 30);
        QTest::addRow("30, February 2004 (leap)") << 30 << 2004 << 2 << QDate(2004, 1, 31) << QDate(2004, 2, 28);
        // February closes on the 28th in a leap year too; its 29th is March's.
        QTest::addRow("30, March 2004 (leap)") << 30 << 2004 << 3 << QDate(2004, 2, 29) << QDate(2004, 3, 30);
        // Closing day 29 in leap February still closes February on the 28th, which leaves 29
        // February to March, as the next row expects.
        QTest::addRow("29, February 2004 (leap)") << 29 << 2004 << 2 << QDate(2004, 1, 30) << QDate(2004, 2, 28);
        QTest::addRow("29, March 2004 (leap)") << 29 << 2004 << 3 << QDate(2004, 2, 29) << QDate(2004, 3, 29);
        // Without a 29 February, March 2005 starts the day after February's 28th close.
        QTest::addRow("29, March 2005") << 29 << 2005 << 3 << QDate(2005, 3, 1) << QDate(2005, 3, 29);
        // Closing day 28 puts February's close on the 28th in both years, so March starts on 29
        // February 2004 but on 1 March 2005.
        QTest::addRow("28, March 2004") << 28 << 2004 << 3 << QDate(2004, 2, 29) << QDate(2004, 3, 28);
        QTest::addRow("28, March 2005") << 28 << 2005 << 3 << QDate(2005, 3, 1) << QDate(2005, 3, 28);
        // With closing day 1, March's period is 2 February to 1 March: each period starts the day
        // after the previous month's closing day.
        QTest::addRow("1, March 2005") << 1 << 2005 << 3 << QDate(2005, 2, 2) << QDate(2005, 3, 1);
        // A day no month setting offers (the file edited by hand): each month
        // closes on its last day.
        QTest::addRow("31 in a 30-day month") << 31 << 2005 << 4 << QDate(2005, 4, 1) << QDate(2005, 4, 30);
        // Closing day 31 in leap 2004 still closes February on the 28th, so March begins on 29
        // February and ends on its own 31st.
        QTest::addRow("31, March 2004 (leap)") << 31 << 2004 << 3 << QDate(2004, 2, 29) << QDate(2004, 3, 31);
    }

    // Each period is checked at both ends, so an off-by-one at either the start or the end fails
    // the row.
    void monthPeriod()
    {
        QFETCH(int, closingDay);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        // Periods are asked for by year and month, while the closing day decides where each month
        // starts and ends.
        const TPeriod p = MonthPeriod(year, month, closingDay);
        QCOMPARE(ToQDateTime(p.Inicio), QDateTime(first, QTime(0, 0)));
        // Fim is compared with midnight of the day after the last date, so the expected end is
        // exclusive.
        QCOMPARE(ToQDateTime(p.Fim), QDateTime(last.addDays(1), QTime(0, 0)));
    }

    // Every day of 2003 to 2012 lies in exactly one month, whatever the
    // closing day: each month's period ends where the next one's begins, and
    // the billing cycle of a day is the month period that holds it.
    void monthsTileTheCalendar_data()
    {
        QTest::addColumn<int>("closingDay");
        // The range includes 0, which acts as 20, and 31, which no month setting offers, so every
        // possible closing day is tried.
        for (int day = 0; day <= 31; ++day)
            QTest::addRow("closing day %d", day) << day;
    }

    void monthsTileTheCalendar()
    {
        QFETCH(int, closingDay);
        // Ten years of twelve months give 120 periods in calendar order, across the leap years
        // 2004 and 2008.
        std::vector<TPeriod> months;
        for (int year = 2003; year <= 2012; ++year)
            for (int month = 1; month <= 12; ++month)
                months.push_back(MonthPeriod(year, month, closingDay));
        for (size_t i = 0; i < months.size(); ++i) {
            // A period whose start is not before its end would hold no day.
            QVERIFY2(months[i].Inicio < months[i].Fim, qPrintable(QStringLiteral("month %1 is empty").arg(i)));
            // Equality of one end with the next start proves that no day is skipped or counted
            // twice between neighbouring months.
            if (i + 1 < months.size())
                QVERIFY2(months[i].Fim == months[i + 1].Inicio,
                         qPrintable(QStringLiteral("%1 ends on %2, %3 begins on %4")
                                        .arg(i)
                                        .arg(ToQDateTime(months[i].Fim).toString(Qt::ISODate))
                                        .arg(i + 1)
                                        .arg(ToQDateTime(months[i + 1].Inicio).toString(Qt::ISODate))));
        }

        // Index of the month that holds the day being walked; it only moves forward because the
        // months are ordered and contiguous.
        size_t month = 0;
        // The walk covers every day from the first month's start to the last month's end, one
        // whole day per step.
        for (TDateTime day = months.front().Inicio; day < months.back().Fim; day += 1) {
            // When the day reaches a month's exclusive end it belongs to the next month; the loop
            // advances until the holding month is found.
            while (day >= months[month].Fim)
                ++month;
            // Asking at three quarters of the way into the day makes sure the cycle is chosen by
            // the date, not by an instant sitting exactly on a boundary.
            const TPeriod cycle = BillingCycleOf(day + 0.75, closingDay);
            QVERIFY2(cycle.Inicio == months[month].Inicio && cycle.Fim == months[month].Fim,
                     qPrintable(ToQDateTime(day).toString(Qt::ISODate)));
        }
    }

    // Rows give the closing day, an instant inside a cycle and the inclusive first and last dates
    // expected for that cycle.
    void billingCycle_data()
    {
        QTest::addColumn<int>("closingDay");
        QTest::addColumn<QDateTime>("today");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        const QTime noon(12, 0);
        QTest::addRow("before the closing day")
            << 20 << QDateTime(QDate(2005, 3, 15), noon) << QDate(2005, 2, 21) << QDate(2005, 3, 20);
        // A minute before midnight on the closing day still belongs to the cycle that closes that
        // day.
        QTest::addRow("on the closing day")
            << 20 << QDateTime(QDate(2005, 3, 20), QTime(23, 59)) << QDate(2005, 2, 21) << QDate(2005, 3, 20);
        // Midnight right after the closing day already starts the next cycle, because Inicio is
        // inclusive and Fim exclusive.
        QTest::addRow("the day after") << 20 << QDateTime(QDate(2005, 3, 21), QTime(0, 0)) << QDate(2005, 3, 21)
                                       << QDate(2005, 4, 20);
        // Closing day 0 resolves the same instant to the same cycle as closing day 20.
        QTest::addRow("0 means 20") << 0 << QDateTime(QDate(2005, 3, 21), noon) << QDate(2005, 3, 21)
                                    << QDate(2005, 4, 20);
        // A cycle started in December ends in January of the next year.
        QTest::addRow("across the year") << 20 << QDateTime(QDate(2004, 12, 25), noon) << QDate(2004, 12, 21)
                                         << QDate(2005, 1, 20);
        // With closing day 30, 31 January falls after January's close, so it opens a cycle that
        // ends with February's capped close on the 28th.
        QTest::addRow("30, end of January")
            << 30 << QDateTime(QDate(2005, 1, 31), noon) << QDate(2005, 1, 31) << QDate(2005, 2, 28);
        QTest::addRow("30, 29 January") << 30 << QDateTime(QDate(2005, 1, 29), noon) << QDate(2004, 12, 31)
                                        << QDate(2005, 1, 30);
        // February 2005 closed on the 28th, so 1 March starts March's cycle.
        QTest::addRow("30, first of March")
            << 30 << QDateTime(QDate(2005, 3, 1), noon) << QDate(2005, 3, 1) << QDate(2005, 3, 30);
        // In 2004 February closes on the 28th, so the leap day is the first day of March's cycle.
        QTest::addRow("30, leap day belongs to March's bill")
            << 30 << QDateTime(QDate(2004, 2, 29), noon) << QDate(2004, 2, 29) << QDate(2004, 3, 30);
    }

    void billingCycle()
    {
        QFETCH(int, closingDay);
        QFETCH(QDateTime, today);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        // The instant is converted into the engine's date-time value before the cycle is asked
        // for.
        const TPeriod p = BillingCycleOf(FromQDateTime(today), closingDay);
        QCOMPARE(ToQDateTime(p.Inicio), QDateTime(first, QTime(0, 0)));
        QCOMPARE(ToQDateTime(p.Fim), QDateTime(last.addDays(1), QTime(0, 0)));
    }
};

QTEST_GUILESS_MAIN(TestPeriods)
#include "tst_periods.moc"
