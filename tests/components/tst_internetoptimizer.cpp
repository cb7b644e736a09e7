// The MTU optimizer on the in-memory registry: the values of each link type in
// the layout of each system family, written as text; keys never created;
// nothing written unless asked; ctNone removing what was written.

#include "components/InternetOptimizer.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "platform/fake/FakeRegistry.h"
#include "platform/fake/FakeSystemInfo.h"
#include "tests/support/TableChecks.h"

#include <QTest>

using platform::IRegistry;
using Root = IRegistry::Root;

Q_DECLARE_METATYPE(TConnectionType)

namespace {

const std::string Interfaces = TInternetOptimizer::InterfacesKey;
const std::string NetTrans = TInternetOptimizer::OldLayoutKey;

// "name=value" for every value of the keys the optimizer may touch, "?" after
// a value that is not text.
QStringList Values(platform::FakeRegistry& registry)
{
    QStringList values;
    auto add = [&](const std::string& key, const char* name) {
        if (const auto value = registry.ReadValue(Root::LocalMachine, key, name)) {
            const std::string* text = std::get_if<std::string>(&*value);
            values << QString::fromStdString(key.substr(key.rfind('\\') + 1)) + QLatin1Char('.') + QLatin1String(name) +
                          QLatin1Char('=') + (text ? QString::fromStdString(*text) : QStringLiteral("?"));
        }
    };
    add(NetTrans, "MaxMTU");
    add(NetTrans, "MaxMSS");
    add(Interfaces, "MTU");
    for (const char* sub : {"{4D36E972}", "{8C1A3B07}", "{4D36E972}\\Detalhes"})
        add(Interfaces + "\\" + sub, "MTU");
    return values;
}

// A registry with both layouts' keys: two interfaces, one with a key below it.
// False when a key could not be made: the caller's QVERIFY ends the test.
[[nodiscard]] bool CreateKeys(platform::FakeRegistry& registry)
{
    return registry.OpenKey(Root::LocalMachine, NetTrans, true) &&
           registry.OpenKey(Root::LocalMachine, Interfaces + "\\{4D36E972}\\Detalhes", true) &&
           registry.OpenKey(Root::LocalMachine, Interfaces + "\\{8C1A3B07}", true);
}

} // namespace

class TestInternetOptimizer final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { SetFormatSettings(TFormatSettings::Brazilian()); }

    void optimize_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<TConnectionType>("type");
        QTest::addColumn<QStringList>("expected");
        const QStringList oldModem{"NetTrans.MaxMTU=576", "NetTrans.MaxMSS=536"};
        const QStringList newModem{"{4D36E972}.MTU=576", "{8C1A3B07}.MTU=576"};
        QTest::addRow("95, modem") << 4 << 0 << TConnectionType::ctModem << oldModem;
        QTest::addRow("98, cable") << 4 << 10 << TConnectionType::ctCable
                                   << QStringList{"NetTrans.MaxMTU=1500", "NetTrans.MaxMSS=1460"};
        QTest::addRow("Me, PPPoE") << 4 << 90 << TConnectionType::ctPPPoE
                                   << QStringList{"NetTrans.MaxMTU=1492", "NetTrans.MaxMSS=1452"};
        QTest::addRow("2000, modem") << 5 << 0 << TConnectionType::ctModem << newModem;
        QTest::addRow("XP, cable") << 5 << 1 << TConnectionType::ctCable
                                   << QStringList{"{4D36E972}.MTU=1500", "{8C1A3B07}.MTU=1500"};
        QTest::addRow("XP, PPPoE") << 5 << 1 << TConnectionType::ctPPPoE
                                   << QStringList{"{4D36E972}.MTU=1492", "{8C1A3B07}.MTU=1492"};
        QTest::addRow("a later system, modem") << 6 << 1 << TConnectionType::ctModem << newModem;
        QTest::addRow("95, none") << 4 << 0 << TConnectionType::ctNone << QStringList();
        QTest::addRow("XP, none") << 5 << 1 << TConnectionType::ctNone << QStringList();
    }

    // The values of the type, in the layout of the version, as text.
    void optimize()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(TConnectionType, type);
        QFETCH(QStringList, expected);
        platform::FakeRegistry registry;
        platform::FakeSystemInfo system;
        system.SetVersion(major, minor);
        QVERIFY(CreateKeys(registry));
        TInternetOptimizer optimizer(registry, system);

        optimizer.SetConnectionType(type);
        QCOMPARE(Values(registry), QStringList());
        optimizer.Optimize();
        QCOMPARE(Values(registry), expected);
    }

    // A new optimizer, or the program's (a modem, no optimizing on change),
    // writes nothing however its type is set.
    void newOptimizerWritesNothing()
    {
        platform::FakeRegistry registry;
        platform::FakeSystemInfo system;
        QVERIFY(CreateKeys(registry));
        const int keysCreated = registry.WriteCount();
        TInternetOptimizer optimizer(registry, system);
        QCOMPARE(optimizer.ConnectionType(), TConnectionType::ctNone);
        QVERIFY(!optimizer.OptimizeOnChange());
        for (TConnectionType type : {TConnectionType::ctModem, TConnectionType::ctCable, TConnectionType::ctPPPoE,
                                     TConnectionType::ctNone, TConnectionType::ctModem})
            optimizer.SetConnectionType(type);
        QCOMPARE(optimizer.ConnectionType(), TConnectionType::ctModem);
        QCOMPARE(registry.WriteCount(), keysCreated);
    }

    void optimizeOnChangeAppliesEachType()
    {
        platform::FakeRegistry registry;
        platform::FakeSystemInfo system; // 5.1
        QVERIFY(CreateKeys(registry));
        TInternetOptimizer optimizer(registry, system);
        optimizer.SetOptimizeOnChange(true);
        optimizer.SetConnectionType(TConnectionType::ctPPPoE);
        QCOMPARE(Values(registry), (QStringList{"{4D36E972}.MTU=1492", "{8C1A3B07}.MTU=1492"}));
        optimizer.SetConnectionType(TConnectionType::ctModem);
        QCOMPARE(Values(registry), (QStringList{"{4D36E972}.MTU=576", "{8C1A3B07}.MTU=576"}));
    }

    // ctNone takes back what an earlier call wrote; deleting a value that is
    // not there is silent, also where the key itself is missing.
    void noneRemovesTheValues_data()
    {
        QTest::addColumn<int>("major");
        QTest::addRow("old layout") << 4;
        QTest::addRow("new layout") << 5;
    }

    void noneRemovesTheValues()
    {
        QFETCH(int, major);
        platform::FakeRegistry registry;
        platform::FakeSystemInfo system;
        system.SetVersion(major, 0);
        QVERIFY(CreateKeys(registry));
        TInternetOptimizer optimizer(registry, system);
        optimizer.SetOptimizeOnChange(true);
        optimizer.SetConnectionType(TConnectionType::ctCable);
        QCOMPARE(Values(registry).size(), 2);
        optimizer.SetConnectionType(TConnectionType::ctNone);
        QCOMPARE(Values(registry), QStringList());
        optimizer.Optimize();
        QCOMPARE(Values(registry), QStringList());

        platform::FakeRegistry empty;
        TInternetOptimizer onEmpty(empty, system);
        onEmpty.Optimize();
        QCOMPARE(empty.WriteCount(), 0);
    }

    // Keys are never created: without the interfaces key the new layout does
    // nothing; without NetTrans a write in the old layout fails.
    void keysAreNeverCreated()
    {
        platform::FakeRegistry registry;
        platform::FakeSystemInfo system;
        TInternetOptimizer optimizer(registry, system);
        optimizer.SetConnectionType(TConnectionType::ctModem);
        optimizer.Optimize();
        QCOMPARE(registry.WriteCount(), 0);
        QVERIFY(!registry.KeyExists(Root::LocalMachine, Interfaces));

        system.SetVersion(4, 10);
        TInternetOptimizer old(registry, system);
        old.SetConnectionType(TConnectionType::ctModem);
        QCOMPARE(
            ErrorOf([&] { old.Optimize(); }),
            QStringLiteral("Não foi possível gravar \"MaxMTU\" em \"HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\"
                           "Services\\Class\\NetTrans\": a chave não pôde ser aberta"));
        QCOMPARE(registry.WriteCount(), 0);
        QVERIFY(!registry.KeyExists(Root::LocalMachine, NetTrans));
    }

    // A registry that refuses writes (no right to the machine's settings)
    // fails with its own reason.
    void refusedWriteIsAnError_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<QString>("value");
        QTest::addRow("old layout") << 4 << "MaxMTU";
        QTest::addRow("new layout") << 5 << "MTU";
    }

    void refusedWriteIsAnError()
    {
        QFETCH(int, major);
        QFETCH(QString, value);
        platform::FakeRegistry registry;
        platform::FakeSystemInfo system;
        system.SetVersion(major, 1);
        QVERIFY(CreateKeys(registry));
        registry.SetFailingWrites(true, "acesso negado");
        TInternetOptimizer optimizer(registry, system);
        optimizer.SetConnectionType(TConnectionType::ctCable);
        const QString error = ErrorOf([&] { optimizer.Optimize(); });
        QVERIFY2(
            error.startsWith(QStringLiteral("Não foi possível gravar \"%1\" em \"HKEY_LOCAL_MACHINE\\").arg(value)),
            qPrintable(error));
        QVERIFY2(error.endsWith(QStringLiteral(": acesso negado")), qPrintable(error));
        QCOMPARE(Values(registry), QStringList());
    }

    void winVersion_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<bool>("point");
        QTest::addColumn<QString>("expected");
        QTest::addRow("XP") << 5 << 1 << false << "5,01";
        QTest::addRow("Me") << 4 << 90 << false << "4,90";
        QTest::addRow("2000") << 5 << 0 << false << "5,00";
        QTest::addRow("XP, point") << 5 << 1 << true << "5.01";
    }

    void winVersion()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(bool, point);
        QFETCH(QString, expected);
        if (point) {
            TFormatSettings settings = TFormatSettings::Brazilian();
            settings.DecimalSeparator = QLatin1Char('.');
            SetFormatSettings(settings);
        }
        platform::FakeRegistry registry;
        platform::FakeSystemInfo system;
        system.SetVersion(major, minor);
        TInternetOptimizer optimizer(registry, system);
        QCOMPARE(optimizer.WinVersion(), expected);
        // The stored text is ignored: the version is the running system's.
        optimizer.SetWinVersion(QStringLiteral("9,99"));
        QCOMPARE(optimizer.WinVersion(), expected);
        system.SetVersion(9, 99);
        QCOMPARE(optimizer.WinVersion(), expected);
    }
};

QTEST_GUILESS_MAIN(TestInternetOptimizer)
#include "tst_internetoptimizer.moc"
