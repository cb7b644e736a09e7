/*
 * Checks ParseIPv4Address against a table of inputs. A dotted quad of four decimal numbers up to
 * 255 is accepted and packed with the first number in the high byte. Short forms, hex, leading
 * zeros, extra or empty parts, surrounding blanks or text, signs, host names and non-ASCII digits
 * are refused, and so is 255.255.255.255. A refused row expects an empty optional, and its
 * expected column is not read.
 */
#include "core/IPv4Address.h"

#include <QTest>

class TestIPv4Address final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<quint32>("expected");
        // 127 goes into the top byte and the final 1 into the lowest byte, which gives 0x7F000001.
        QTest::addRow("loopback") << "127.0.0.1" << true << 0x7F000001u;
        QTest::addRow("public host") << "200.155.3.22" << true << 0xC89B0316u;
        QTest::addRow("all zero") << "0.0.0.0" << true << 0u;
        QTest::addRow("largest numbers") << "255.255.255.254" << true << 0xFFFFFFFEu;
        QTest::addRow("number above 255") << "300.1.1.1" << false << 0u;
        QTest::addRow("256") << "1.1.1.256" << false << 0u;
        QTest::addRow("broadcast") << "255.255.255.255" << false << 0u;
        QTest::addRow("short form") << "127.1" << false << 0u;
        QTest::addRow("three parts") << "10.0.1" << false << 0u;
        QTest::addRow("five parts") << "1.2.3.4.5" << false << 0u;
        QTest::addRow("hex") << "0x7f.0.0.1" << false << 0u;
        QTest::addRow("leading zero") << "010.1.1.1" << false << 0u;
        QTest::addRow("four digits") << "1234.1.1.1" << false << 0u;
        QTest::addRow("empty part") << "1..1.1" << false << 0u;
        QTest::addRow("trailing dot") << "1.1.1.1." << false << 0u;
        QTest::addRow("blank around") << " 1.1.1.1" << false << 0u;
        QTest::addRow("trailing text") << "1.1.1.1x" << false << 0u;
        QTest::addRow("sign") << "+1.1.1.1" << false << 0u;
        QTest::addRow("host name") << "time.nist.gov" << false << 0u;
        QTest::addRow("empty") << "" << false << 0u;
        // A digit from another script does not count as a digit here.
        QTest::addRow("arabic-indic digits") << QStringLiteral("\u0661.1.1.1") << false << 0u;
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(quint32, expected);
        const auto address = ParseIPv4Address(text);
        QCOMPARE(address.has_value(), valid);
        // The value is read only for valid rows, because dereferencing an empty optional is
        // undefined.
        if (valid)
            QCOMPARE(*address, expected);
    }
};

QTEST_APPLESS_MAIN(TestIPv4Address)
#include "tst_ipv4address.moc"
