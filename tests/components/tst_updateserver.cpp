#include "components/UpdateServer.h"
#include "platform/fake/FakeRegistry.h"

#include <QTest>

Q_DECLARE_METATYPE(platform::IRegistry::Value)

namespace {

// Collects the program's warnings while it lives.
class WarningLog final {
public:
    WarningLog()
    {
        s_log = this;
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                s_log->lines << text;
        });
    }
    ~WarningLog()
    {
        qInstallMessageHandler(m_previous);
        s_log = nullptr;
    }
    QStringList lines;

private:
    static inline WarningLog* s_log = nullptr;
    QtMessageHandler m_previous;
};

constexpr auto Root = platform::IRegistry::Root::LocalMachine;

void Store(platform::FakeRegistry& registry, const char* name, const platform::IRegistry::Value& value)
{
    std::string error;
    QVERIFY(registry.WriteValue(Root, "\\Software\\Pulsim", name, value, error));
}

} // namespace

class TestUpdateServer final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void builtInDefaults()
    {
        platform::FakeRegistry registry;
        TUpdateServer server(registry);
        QCOMPARE(server.ProbeAddress(), QStringLiteral("1.1.1.1"));
        QVERIFY(server.TariffFileUrl().isEmpty()); // no update server configured yet
    }

    void probeAddress_data()
    {
        QTest::addColumn<platform::IRegistry::Value>("stored");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("reported");
        using V = platform::IRegistry::Value;
        QTest::addRow("an address") << V(std::string("200.155.3.22")) << "200.155.3.22" << false;
        QTest::addRow("number above 255") << V(std::string("300.1.1.1")) << "1.1.1.1" << true;
        QTest::addRow("short form") << V(std::string("127.1")) << "1.1.1.1" << true;
        QTest::addRow("host name") << V(std::string("atualiza.pulsim.com.br")) << "1.1.1.1" << true;
        QTest::addRow("blank around") << V(std::string(" 8.8.8.8")) << "1.1.1.1" << true;
        QTest::addRow("empty text") << V(std::string()) << "1.1.1.1" << true;
        QTest::addRow("a number") << V(std::int64_t(16843009)) << "1.1.1.1" << true;
        QTest::addRow("a switch") << V(true) << "1.1.1.1" << true;
    }

    void probeAddress()
    {
        QFETCH(platform::IRegistry::Value, stored);
        QFETCH(QString, expected);
        QFETCH(bool, reported);
        platform::FakeRegistry registry;
        Store(registry, "ServidorAtualizacao", stored);
        WarningLog log;
        TUpdateServer server(registry);
        QCOMPARE(server.ProbeAddress(), expected);
        QCOMPARE(server.ProbeAddress(), expected);
        // Reported once, however often it is read.
        QCOMPARE(log.lines.size(), reported ? 1 : 0);
        if (reported)
            QVERIFY2(log.lines.at(0).contains(QLatin1String("ServidorAtualizacao")), qPrintable(log.lines.at(0)));
        QVERIFY(server.TariffFileUrl().isEmpty());
    }

    void tariffFileUrl_data()
    {
        QTest::addColumn<platform::IRegistry::Value>("stored");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("reported");
        using V = platform::IRegistry::Value;
        const std::string good = "http://tarifas.exemplo.com.br/pulsim/pulsimtax.zip";
        QTest::addRow("http") << V(good) << QString::fromStdString(good) << false;
        QTest::addRow("https with a port")
            << V(std::string("https://exemplo.com.br:8443/pulsimtax.zip")) << "https://exemplo.com.br:8443/pulsimtax.zip"
            << false;
        QTest::addRow("empty: no server") << V(std::string()) << "" << false;
        QTest::addRow("another file") << V(std::string("http://exemplo.com.br/tarifas.zip")) << "" << true;
        QTest::addRow("a folder") << V(std::string("http://exemplo.com.br/pulsimtax.zip/")) << "" << true;
        QTest::addRow("ftp") << V(std::string("ftp://exemplo.com.br/pulsimtax.zip")) << "" << true;
        QTest::addRow("no host") << V(std::string("http:///pulsimtax.zip")) << "" << true;
        QTest::addRow("credentials") << V(std::string("http://eu:senha@exemplo.com.br/pulsimtax.zip")) << "" << true;
        QTest::addRow("just the name") << V(std::string("pulsimtax.zip")) << "" << true;
        QTest::addRow("a number") << V(std::int64_t(1)) << "" << true;
    }

    void tariffFileUrl()
    {
        QFETCH(platform::IRegistry::Value, stored);
        QFETCH(QString, expected);
        QFETCH(bool, reported);
        platform::FakeRegistry registry;
        Store(registry, "UrlTarifas", stored);
        WarningLog log;
        TUpdateServer server(registry);
        QCOMPARE(server.TariffFileUrl(), expected);
        QCOMPARE(server.TariffFileUrl(), expected);
        QCOMPARE(log.lines.size(), reported ? 1 : 0);
        QCOMPARE(server.ProbeAddress(), QStringLiteral("1.1.1.1"));
    }

    void valuesAreReadAfresh()
    {
        // An installation may change the values while the program runs.
        platform::FakeRegistry registry;
        TUpdateServer server(registry);
        QCOMPARE(server.ProbeAddress(), QStringLiteral("1.1.1.1"));
        Store(registry, "ServidorAtualizacao", std::string("9.9.9.9"));
        QCOMPARE(server.ProbeAddress(), QStringLiteral("9.9.9.9"));
    }
};

QTEST_GUILESS_MAIN(TestUpdateServer)
#include "tst_updateserver.moc"
