/*
 * initTestCase reads the shipped help page, from the path given by PULSIM_HELP_PAGE, once into
 * m_page, and every later slot searches that text. Each anchor from HelpTopic::All() must appear
 * as an id, and every in-page link must point to an existing id. TPhoneTax, run over three sample
 * calls, must give the pulse count, cost and savings that the page quotes.
 */
#include "ui/HelpTopic.h"

#include "components/PhoneTax.h"
#include "core/Currency.h"
#include "core/DateTime.h"
#include "platform/fake/FakeClock.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

// The help page the program ships: every section a window opens with F1 is
// there, and the worked example of the pulse tariff says what the program
// really computes.
class TestHelpPage final : public QObject {
    Q_OBJECT

    QString m_page;

private Q_SLOTS:
    void initTestCase()
    {
        QFile page(QStringLiteral(PULSIM_HELP_PAGE));
        // If the page cannot be opened, initTestCase fails, which stops the whole run, and the
        // message names the file it tried.
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
        m_page = QString::fromUtf8(page.readAll());
    }

    void everyWindowsSectionExists()
    {
        for (const QString& anchor : HelpTopic::All())
            QVERIFY2(m_page.contains(QStringLiteral("id=\"%1\"").arg(anchor)), qPrintable(anchor));
    }

    void everyLinkOfThePageLeadsToASection()
    {
        // Captures the fragment of each href that starts with '#'. A link to another page has no
        // '#' right after the quote, so it is not matched.
        const QRegularExpression link(QStringLiteral("href=\"#([^\"]+)\""));
        for (auto it = link.globalMatch(m_page); it.hasNext();) {
            const QString anchor = it.next().captured(1);
            QVERIFY2(m_page.contains(QStringLiteral("id=\"%1\"").arg(anchor)), qPrintable(anchor));
        }
    }

    // The calls of the worked example at 4 minutes per pulse and R$ 0,10534
    // a pulse, with the figures the page gives.
    void theWorkedExample_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<qint64>("pulses");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("savings");
        // Only the day, hour and minute vary between the sample calls.
        const auto at = [](int d, int h, int m) { return QDateTime(QDate(2005, 3, d), QTime(h, m)); };
        // Monday 14 March 2005, Saturday 19 and Sunday 20.
        QTest::addRow("weekday afternoon") << at(14, 15, 0) << at(14, 15, 30) << qint64(8) << "0,8424"
                                           << "0,0000";
        // The figures match 0,1053 per pulse. The full weekday call costs 8 × 0,1053 = 0,8424. On
        // Sunday only 1 pulse is charged, and the other 7 give 7 × 0,1053 = 0,7371 of savings.
        QTest::addRow("sunday") << at(20, 15, 0) << at(20, 15, 30) << qint64(1) << "0,1053"
                                << "0,7371";
        // 6 pulses are charged and the savings are worth 2 pulses: 6 × 0,1053 = 0,6318 and 2 ×
        // 0,1053 = 0,2106.
        QTest::addRow("saturday across 14h") << at(19, 13, 40) << at(19, 14, 10) << qint64(6) << "0,6318"
                                             << "0,2106";
    }

    void theWorkedExample()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(qint64, pulses);
        QFETCH(QString, cost);
        QFETCH(QString, savings);
        platform::FakeClock clock;
        TPhoneTax tax(clock);
        tax.SetMinPorPulso(4);
        tax.SetValorPulso(Currency::FromDouble(0.10534));
        tax.SetInicioConexao(FromQDateTime(start));
        tax.SetFimConexao(FromQDateTime(end));
        tax.Calculate();
        // Formats with four decimals and a comma, as the page writes amounts, so the strings can
        // be searched for in its text.
        const auto shown = [](Currency value) { return QString::number(value.ToDouble(), 'f', 4).replace('.', ','); };
        QCOMPARE(tax.Pulsos(), pulses);
        QCOMPARE(shown(tax.Custo()), cost);
        QCOMPARE(shown(tax.Economia()), savings);
        QVERIFY2(m_page.contains(QStringLiteral("R$ ") + cost), qPrintable(cost));
        // A savings of 0,0000 is exempt from the search, so only a nonzero figure must be quoted.
        QVERIFY2(savings == QLatin1String("0,0000") || m_page.contains(QStringLiteral("R$ ") + savings),
                 qPrintable(savings));
    }
};

QTEST_MAIN(TestHelpPage)
#include "tst_helppage.moc"
