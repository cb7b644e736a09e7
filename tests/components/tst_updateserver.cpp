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

// False (with the registry's reason) when the value could not be stored: the
// caller's QVERIFY ends the test.
[[nodiscard]] bool Store(platform::FakeRegistry& registry, const char* name, const platform::IRegistry::Value& value)
{
    std::string error;
    if (registry.WriteValue(Root, "\\Software\\Pulsim", name, value, error))
        return true;
    qWarning("cannot store %s: %s", name, error.c_str());
    return false;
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

    void storedValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<platform::IRegistry::Value>("stored");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("reported");
        using V = platform::IRegistry::Value;
        const QString address = QStringLiteral("ServidorAtualizacao");
        QTest::addRow("address") << address << V(std::string("200.155.3.22")) << "200.155.3.22" << false;
        QTest::addRow("address: number above 255") << address << V(std::string("300.1.1.1")) << "1.1.1.1" << true;
        QTest::addRow("address: short form") << address << V(std::string("127.1")) << "1.1.1.1" << true;
        QTest::addRow("address: host name") << address << V(std::string("atualiza.pulsim.com.br")) << "1.1.1.1" << true;
        QTest::addRow("address: blank around") << address << V(std::string(" 8.8.8.8")) << "1.1.1.1" << true;
        QTest::addRow("address: empty text") << address << V(std::string()) << "1.1.1.1" << true;
        QTest::addRow("address: a number") << address << V(std::int64_t(16843009)) << "1.1.1.1" << true;
        QTest::addRow("address: a switch") << address << V(true) << "1.1.1.1" << true;

        const QString url = QStringLiteral("UrlTarifas");
        const std::string good = "http://tarifas.exemplo.com.br/pulsim/pulsimtax.zip";
        QTest::addRow("url: http") << url << V(good) << QString::fromStdString(good) << false;
        QTest::addRow("url: https with a port") << url << V(std::string("https://exemplo.com.br:8443/pulsimtax.zip"))
                                                << "https://exemplo.com.br:8443/pulsimtax.zip" << false;
        QTest::addRow("url: empty, no server") << url << V(std::string()) << "" << false;
        QTest::addRow("url: another file") << url << V(std::string("http://exemplo.com.br/tarifas.zip")) << "" << true;
        QTest::addRow("url: a folder") << url << V(std::string("http://exemplo.com.br/pulsimtax.zip/")) << "" << true;
        QTest::addRow("url: ftp") << url << V(std::string("ftp://exemplo.com.br/pulsimtax.zip")) << "" << true;
        QTest::addRow("url: no host") << url << V(std::string("http:///pulsimtax.zip")) << "" << true;
        QTest::addRow("url: credentials")
            << url << V(std::string("http://eu:senha@exemplo.com.br/pulsimtax.zip")) << "" << true;
        QTest::addRow("url: just the name") << url << V(std::string("pulsimtax.zip")) << "" << true;
        QTest::addRow("url: a number") << url << V(std::int64_t(1)) << "" << true;
    }

    void storedValues()
    {
        QFETCH(QString, name);
        QFETCH(platform::IRegistry::Value, stored);
        QFETCH(QString, expected);
        QFETCH(bool, reported);
        platform::FakeRegistry registry;
        QVERIFY(Store(registry, name.toLatin1().constData(), stored));
        WarningLog log;
        TUpdateServer server(registry);
        const bool isAddress = name == QLatin1String("ServidorAtualizacao");
        const auto read = [&] { return isAddress ? server.ProbeAddress() : server.TariffFileUrl(); };
        QCOMPARE(read(), expected);
        QCOMPARE(read(), expected);
        // Reported once, however often it is read, and naming the value.
        QCOMPARE(log.lines.size(), reported ? 1 : 0);
        if (reported)
            QVERIFY2(log.lines.at(0).contains(name), qPrintable(log.lines.at(0)));
        // The other value keeps its default.
        QCOMPARE(isAddress ? server.TariffFileUrl() : server.ProbeAddress(),
                 isAddress ? QString() : QStringLiteral("1.1.1.1"));
    }

    void valuesAreReadAfresh()
    {
        // An installation may change the values while the program runs.
        platform::FakeRegistry registry;
        TUpdateServer server(registry);
        QCOMPARE(server.ProbeAddress(), QStringLiteral("1.1.1.1"));
        QVERIFY(Store(registry, "ServidorAtualizacao", std::string("9.9.9.9")));
        QCOMPARE(server.ProbeAddress(), QStringLiteral("9.9.9.9"));
    }
};

QTEST_GUILESS_MAIN(TestUpdateServer)
#include "tst_updateserver.moc"
