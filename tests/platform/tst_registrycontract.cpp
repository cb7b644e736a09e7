// The rules every registry keeps, run against the file-backed one and the
// in-memory double alike so that the double never drifts from the real thing.

#include "platform/fake/FakeRegistry.h"
#include "platform/linux/FileRegistry.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

using platform::IRegistry;
using Root = IRegistry::Root;
using Value = IRegistry::Value;

// Lets IRegistry::Value serve as a QTest data column. The test treats it as a std::variant: it
// calls index() and std::holds_alternative on it, and compares two Values with ==.
Q_DECLARE_METATYPE(IRegistry::Value)

namespace {

// Every _data function loops over this array, so each contract row runs once against each
// registry. RegistryFixture builds a FileRegistry only for "file"; any other name gives the
// in-memory FakeRegistry.
const char* const Implementations[] = {"file", "fake"};

// One registry of the kind named by the row, in a folder of its own.
class RegistryFixture final {
public:
    // The file path points into a subfolder of a temporary directory that has just been created
    // and is still empty. Each row therefore starts from no stored data.
    explicit RegistryFixture(const QByteArray& kind)
    {
        if (kind == "file")
            m_registry = std::make_unique<platform::FileRegistry>(m_dir.filePath("Pulsim/registro.json"));
        else
            m_registry = std::make_unique<platform::FakeRegistry>();
    }
    // The two operators let a test write registry->Call() or use *registry, as if the fixture were
    // the registry itself.
    IRegistry& operator*() { return *m_registry; }
    IRegistry* operator->() { return m_registry.get(); }

private:
    // Declaration order matters. m_dir is built before the constructor body uses filePath, and
    // because members are destroyed in reverse order, the registry is destroyed before the
    // temporary folder is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<IRegistry> m_registry;
};

// Written with a leading backslash. Several tests read it back under other spellings, which must
// name the same key.
const std::string Key = "\\Software\\Pulsim";

} // namespace

// QTest runs each slot once per row of its matching _data slot. The contract holds only if both
// registries pass every row.
class TestRegistryContract final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valuesKeepTheirType_data();
    void valuesKeepTheirType();
    void namesAreCaseInsensitive_data();
    void namesAreCaseInsensitive();
    void firstSpellingIsKept_data();
    void firstSpellingIsKept();
    void rootsAreSeparate_data();
    void rootsAreSeparate();
    void openKey_data();
    void openKey();
    void deleteValue_data();
    void deleteValue();
    void deleteKey_data();
    void deleteKey();
    void overwriteChangesType_data();
    void overwriteChangesType();
    void textThatIsNotUtf8IsRefused_data();
    void textThatIsNotUtf8IsRefused();
    void subKeyNames_data();
    void subKeyNames();
};

// There is at least one row for each alternative the tests use (bool, int64 and string), plus edge
// cases a text or JSON store could lose.
void TestRegistryContract::valuesKeepTheirType_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<Value>("value");

    for (const char* kind : Implementations) {
        QTest::addRow("%s: true", kind) << QByteArray(kind) << Value(true);
        QTest::addRow("%s: false", kind) << QByteArray(kind) << Value(false);
        QTest::addRow("%s: zero", kind) << QByteArray(kind) << Value(std::int64_t(0));
        QTest::addRow("%s: negative", kind) << QByteArray(kind) << Value(std::int64_t(-42));
        QTest::addRow("%s: largest int64", kind) << QByteArray(kind) << Value(std::numeric_limits<std::int64_t>::max());
        QTest::addRow("%s: smallest int64", kind)
            << QByteArray(kind) << Value(std::numeric_limits<std::int64_t>::min());
        // 9007199254740993 is 2^53 + 1, which a double cannot hold. A store that passes integers
        // through double would read back 9007199254740992.
        QTest::addRow("%s: beyond double precision", kind) << QByteArray(kind) << Value(std::int64_t(9007199254740993));
        QTest::addRow("%s: empty text", kind) << QByteArray(kind) << Value(std::string());
        QTest::addRow("%s: accented text", kind) << QByteArray(kind) << Value(std::string("Conexão às 23h — ótimo"));
        QTest::addRow("%s: text with quotes, backslashes and lines", kind)
            << QByteArray(kind) << Value(std::string("C:\\Arquivos \"x\"\n\tfim"));
        // The length argument keeps the embedded NUL. Built from the literal alone, the string
        // would stop at "a".
        QTest::addRow("%s: text with a NUL", kind) << QByteArray(kind) << Value(std::string("a\0b", 3));
        // Text that looks like a number or a bool must come back as a string. A store that guesses
        // the type from the text fails the index check.
        QTest::addRow("%s: text that looks like a number", kind) << QByteArray(kind) << Value(std::string("123"));
        QTest::addRow("%s: text that looks like a bool", kind) << QByteArray(kind) << Value(std::string("true"));
    }
}

void TestRegistryContract::valuesKeepTheirType()
{
    QFETCH(QByteArray, kind);
    QFETCH(Value, value);
    RegistryFixture registry(kind);
    std::string error;
    // A successful write must also leave error empty. The next check asserts this.
    QVERIFY(registry->WriteValue(Root::CurrentUser, Key, "Valor", value, error));
    QVERIFY(error.empty());
    const auto read = registry->ReadValue(Root::CurrentUser, Key, "Valor");
    QVERIFY(read.has_value());
    // index() is compared first so that a failure reports which alternative came back. The ==
    // check then compares the content.
    QCOMPARE(read->index(), value.index());
    QVERIFY(*read == value);
}

void TestRegistryContract::namesAreCaseInsensitive_data()
{
    QTest::addColumn<QByteArray>("kind");
    // readKey and readName are the spellings used to read back. The write always uses the
    // canonical spelling.
    QTest::addColumn<QString>("readKey");
    QTest::addColumn<QString>("readName");
    // keyExists and found are checked separately because a key can exist while holding no value of
    // that name.
    QTest::addColumn<bool>("keyExists");
    QTest::addColumn<bool>("found");

    for (const char* kind : Implementations) {
        const QByteArray k(kind);
        QTest::addRow("%s: same spelling", kind) << k << "\\Software\\Pulsim"
                                                 << "Ação" << true << true;
        QTest::addRow("%s: upper case", kind) << k << "\\SOFTWARE\\PULSIM"
                                              << "AÇÃO" << true << true;
        QTest::addRow("%s: lower case", kind) << k << "\\software\\pulsim"
                                              << "ação" << true << true;
        QTest::addRow("%s: without leading backslash", kind) << k << "Software\\Pulsim"
                                                             << "Ação" << true << true;
        // Leading, trailing and doubled separators are ignored, so this path names the same key as
        // "\\Software\\Pulsim".
        QTest::addRow("%s: trailing and doubled backslashes", kind) << k << "\\Software\\\\Pulsim\\"
                                                                    << "Ação" << true << true;
        // A longer name that only starts with the key's name is a different key. Matching must
        // compare whole path segments.
        QTest::addRow("%s: other key", kind) << k << "\\Software\\Pulsim2"
                                             << "Ação" << false << false;
        // The parent exists because its child was written, but values stay with the key they were
        // written to.
        QTest::addRow("%s: parent key holds no values", kind) << k << "\\Software"
                                                              << "Ação" << true << false;
        // Case folding must not strip accents, so "Acao" does not match "Ação". A trailing space
        // is not trimmed either.
        QTest::addRow("%s: other name", kind) << k << "\\Software\\Pulsim"
                                              << "Acao" << true << false;
        QTest::addRow("%s: name with extra space", kind) << k << "\\Software\\Pulsim"
                                                         << "Ação " << true << false;
    }
}

void TestRegistryContract::namesAreCaseInsensitive()
{
    QFETCH(QByteArray, kind);
    QFETCH(QString, readKey);
    QFETCH(QString, readName);
    QFETCH(bool, keyExists);
    QFETCH(bool, found);
    RegistryFixture registry(kind);
    std::string error;
    QVERIFY(registry->WriteValue(Root::CurrentUser, "\\Software\\Pulsim", "Ação", Value(std::string("sim")), error));
    // toStdString yields UTF-8, so "AÇÃO" against "Ação" requires case-insensitive matching beyond
    // ASCII letters.
    QCOMPARE(registry->KeyExists(Root::CurrentUser, readKey.toStdString()), keyExists);
    QCOMPARE(registry->ReadValue(Root::CurrentUser, readKey.toStdString(), readName.toStdString()).has_value(), found);
}

void TestRegistryContract::firstSpellingIsKept_data()
{
    QTest::addColumn<QByteArray>("kind");
    for (const char* kind : Implementations)
        QTest::addRow("%s", kind) << QByteArray(kind);
}

void TestRegistryContract::firstSpellingIsKept()
{
    QFETCH(QByteArray, kind);
    RegistryFixture registry(kind);
    std::string error;
    QVERIFY(registry->WriteValue(Root::CurrentUser, Key, "Porta", Value(std::string("COM1")), error));
    // A second spelling writes the same value, not a second one.
    QVERIFY(registry->WriteValue(Root::CurrentUser, "\\SOFTWARE\\pulsim", "PORTA", Value(std::string("COM2")), error));
    // A third spelling returns COM2, so both writes went to one entry.
    QCOMPARE(registry->ReadString(Root::CurrentUser, Key, "porta"), std::string("COM2"));
    QVERIFY(registry->DeleteValue(Root::CurrentUser, Key, "Porta"));
    // After one delete under the first spelling, the second spelling finds nothing. No second
    // value was left behind.
    QVERIFY(!registry->ReadValue(Root::CurrentUser, "\\SOFTWARE\\pulsim", "PORTA").has_value());
}

void TestRegistryContract::rootsAreSeparate_data()
{
    // Reuses the kind-only rows: one row per implementation, with no other columns.
    firstSpellingIsKept_data();
}

void TestRegistryContract::rootsAreSeparate()
{
    QFETCH(QByteArray, kind);
    RegistryFixture registry(kind);
    std::string error;
    QVERIFY(registry->WriteValue(Root::CurrentUser, Key, "Nome", Value(std::string("usuário")), error));
    // Same key and name as the line above, but under the other root. Each root must keep its own
    // value.
    QVERIFY(registry->WriteValue(Root::LocalMachine, Key, "Nome", Value(std::string("máquina")), error));
    QCOMPARE(registry->ReadString(Root::CurrentUser, Key, "Nome"), std::string("usuário"));
    QCOMPARE(registry->ReadString(Root::LocalMachine, Key, "Nome"), std::string("máquina"));
    // Deleting from LocalMachine must leave the CurrentUser value untouched, as the next line
    // checks.
    QVERIFY(registry->DeleteValue(Root::LocalMachine, Key, "Nome"));
    QCOMPARE(registry->ReadString(Root::CurrentUser, Key, "Nome"), std::string("usuário"));

    // Keys created under one root must not appear under the other.
    QVERIFY(registry->OpenKey(Root::LocalMachine, "\\Software\\SoNaMaquina", true));
    QVERIFY(!registry->KeyExists(Root::CurrentUser, "\\Software\\SoNaMaquina"));
}

void TestRegistryContract::openKey_data()
{
    firstSpellingIsKept_data();
}

void TestRegistryContract::openKey()
{
    QFETCH(QByteArray, kind);
    RegistryFixture registry(kind);
    const std::string key = "\\Software\\Pulsim\\Janelas";
    // With the create flag false, OpenKey on a missing key returns false and creates nothing, not
    // even its parents.
    QVERIFY(!registry->OpenKey(Root::CurrentUser, key, false));
    QVERIFY(!registry->KeyExists(Root::CurrentUser, key));
    QVERIFY(!registry->KeyExists(Root::CurrentUser, "\\Software"));

    // With the create flag true, the key and all its missing parents come into being, as the
    // checks below show.
    QVERIFY(registry->OpenKey(Root::CurrentUser, key, true));
    QVERIFY(registry->KeyExists(Root::CurrentUser, key));
    QVERIFY(registry->OpenKey(Root::CurrentUser, "\\software\\pulsim\\JANELAS", false));
    // Its parents exist with it; a sibling or a longer name does not.
    QVERIFY(registry->KeyExists(Root::CurrentUser, "\\Software\\Pulsim"));
    // Parents created along the way can be opened like any key.
    QVERIFY(registry->OpenKey(Root::CurrentUser, "\\Software", false));
    // Prefixes of existing names, whether of the leaf or of a middle segment, are not keys. A
    // key's children do not exist until created.
    QVERIFY(!registry->KeyExists(Root::CurrentUser, "\\Software\\Pulsim\\Jan"));
    QVERIFY(!registry->KeyExists(Root::CurrentUser, "\\Software\\Puls"));
    QVERIFY(!registry->KeyExists(Root::CurrentUser, "\\Software\\Pulsim\\Janelas\\Principal"));
    // An empty key holds no values.
    QVERIFY(!registry->ReadValue(Root::CurrentUser, key, "").has_value());
    // Opening it again changes nothing.
    QVERIFY(registry->OpenKey(Root::CurrentUser, key, true));
}

void TestRegistryContract::deleteValue_data()
{
    firstSpellingIsKept_data();
}

void TestRegistryContract::deleteValue()
{
    QFETCH(QByteArray, kind);
    RegistryFixture registry(kind);
    std::string error;
    // Deleting a value that was never written returns false and needs no error string.
    QVERIFY(!registry->DeleteValue(Root::CurrentUser, Key, "Nada"));
    QVERIFY(registry->WriteValue(Root::CurrentUser, Key, "A", Value(true), error));
    QVERIFY(registry->WriteValue(Root::CurrentUser, Key, "B", Value(std::int64_t(2)), error));
    // Deletion matches the name case-insensitively: "a" removes "A" and leaves "B".
    QVERIFY(registry->DeleteValue(Root::CurrentUser, Key, "a"));
    QVERIFY(!registry->ReadValue(Root::CurrentUser, Key, "A").has_value());
    QCOMPARE(registry->ReadInteger(Root::CurrentUser, Key, "B"), std::int64_t(2));
    // A second delete of the same value returns false. So does a delete under a key that does not
    // exist.
    QVERIFY(!registry->DeleteValue(Root::CurrentUser, Key, "A"));
    QVERIFY(!registry->DeleteValue(Root::CurrentUser, "\\Software\\Outro", "B"));
    // Deleting the last value leaves the key.
    QVERIFY(registry->DeleteValue(Root::CurrentUser, Key, "B"));
    // Removing a key's last value leaves the key in place.
    QVERIFY(registry->KeyExists(Root::CurrentUser, Key));
}

void TestRegistryContract::deleteKey_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QString>("deleted"); // spelling used for the deletion
    for (const char* kind : Implementations) {
        QTest::addRow("%s: same spelling", kind) << QByteArray(kind) << "Software\\Fabricante\\Botao";
        // The deletion path has different case plus doubled and trailing separators. It must still
        // remove the same key.
        QTest::addRow("%s: other case and separators", kind) << QByteArray(kind) << "\\SOFTWARE\\fabricante\\\\BOTAO\\";
    }
}

void TestRegistryContract::deleteKey()
{
    QFETCH(QByteArray, kind);
    QFETCH(QString, deleted);
    RegistryFixture registry(kind);
    const std::string key = "Software\\Fabricante\\Botao";
    std::string error;
    // Deleting a missing key returns false.
    QVERIFY(!registry->DeleteKey(Root::CurrentUser, key));
    QVERIFY(registry->WriteValue(Root::CurrentUser, key, "Texto", Value(std::string("Resumo")), error));
    // Writing two levels below the key creates "Abaixo" in between. The later check confirms that
    // DeleteKey takes it too.
    QVERIFY(registry->WriteValue(Root::CurrentUser, key + "\\Abaixo\\Mais", "N", Value(std::int64_t(1)), error));
    // The sibling's name is the key's name plus a suffix, so a deletion that matched path prefixes
    // as text would remove it wrongly.
    QVERIFY(registry->WriteValue(Root::CurrentUser, key + "Vizinho", "N", Value(true), error));
    // The same path under LocalMachine must survive the deletion under CurrentUser.
    QVERIFY(registry->WriteValue(Root::LocalMachine, key, "Texto", Value(std::string("outra raiz")), error));

    // The key goes whole, with its values and the keys below it; its parent,
    // a sibling with a longer name and the other root stay.
    QVERIFY(registry->DeleteKey(Root::CurrentUser, deleted.toStdString()));
    QVERIFY(!registry->KeyExists(Root::CurrentUser, key));
    QVERIFY(!registry->KeyExists(Root::CurrentUser, key + "\\Abaixo"));
    QVERIFY(!registry->ReadValue(Root::CurrentUser, key, "Texto").has_value());
    QVERIFY(registry->KeyExists(Root::CurrentUser, "Software\\Fabricante"));
    QVERIFY(registry->ReadBool(Root::CurrentUser, key + "Vizinho", "N"));
    QCOMPARE(registry->ReadString(Root::LocalMachine, key, "Texto"), std::string("outra raiz"));
    // Deleted again, or created anew: an empty key.
    QVERIFY(!registry->DeleteKey(Root::CurrentUser, key));
    // Recreating a deleted key gives an empty key. None of the old values return.
    QVERIFY(registry->OpenKey(Root::CurrentUser, key, true));
    QVERIFY(!registry->ReadValue(Root::CurrentUser, key, "Texto").has_value());

    // A parent that existed only through the deleted key stays a key of its own.
    QVERIFY(registry->OpenKey(Root::CurrentUser, "\\Software\\Solto\\Filho", true));
    // "Solto" existed only as the parent of "Filho". Deleting the child must not remove it.
    QVERIFY(registry->DeleteKey(Root::CurrentUser, "Software\\Solto\\Filho"));
    QVERIFY(registry->KeyExists(Root::CurrentUser, "Software\\Solto"));
    // The expected order matches a case-insensitive ordering of names. In subKeyNames, {B2} is
    // opened first, and 'B' sorts before 'a' by byte, yet {a1} comes first.
    QCOMPARE(registry->SubKeyNames(Root::CurrentUser, "Software"), (std::vector<std::string>{"Fabricante", "Solto"}));
    // The root itself is not a key to delete.
    QVERIFY(!registry->DeleteKey(Root::CurrentUser, "\\"));
    QVERIFY(registry->KeyExists(Root::CurrentUser, "Software\\Solto"));
}

void TestRegistryContract::overwriteChangesType_data()
{
    firstSpellingIsKept_data();
}

void TestRegistryContract::overwriteChangesType()
{
    QFETCH(QByteArray, kind);
    RegistryFixture registry(kind);
    std::string error;
    // One name is written as an int, then a bool, then a string. Each write replaces both the
    // value and its type.
    QVERIFY(registry->WriteValue(Root::CurrentUser, Key, "X", Value(std::int64_t(1)), error));
    QVERIFY(registry->WriteValue(Root::CurrentUser, Key, "X", Value(true), error));
    const auto read = registry->ReadValue(Root::CurrentUser, Key, "X");
    QVERIFY(read && std::holds_alternative<bool>(*read));
    QVERIFY(registry->WriteValue(Root::CurrentUser, Key, "X", Value(std::string("1")), error));
    QCOMPARE(registry->ReadString(Root::CurrentUser, Key, "X"), std::string("1"));
    // The typed readers fall back to the default for another type.
    QCOMPARE(registry->ReadInteger(Root::CurrentUser, Key, "X", 7), std::int64_t(7));
}

void TestRegistryContract::textThatIsNotUtf8IsRefused_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("text");

    for (const char* kind : Implementations) {
        // Each row puts non-UTF-8 bytes in exactly one place: the key, the name or the value. The
        // last row is valid text followed by a multi-byte sequence cut short.
        QTest::addRow("%s: key", kind) << QByteArray(kind) << QByteArray("\\Software\\Puls\xedm") << QByteArray("N")
                                       << QByteArray("v");
        QTest::addRow("%s: name", kind) << QByteArray(kind) << QByteArray(Key.c_str()) << QByteArray("N\xff")
                                        << QByteArray("v");
        QTest::addRow("%s: value", kind) << QByteArray(kind) << QByteArray(Key.c_str()) << QByteArray("N")
                                         << QByteArray("Conex\xe3o");
        QTest::addRow("%s: cut character", kind)
            << QByteArray(kind) << QByteArray(Key.c_str()) << QByteArray("N") << QByteArray("a\xc3");
    }
}

void TestRegistryContract::textThatIsNotUtf8IsRefused()
{
    // Such text would come back altered; refusing it says so at once.
    QFETCH(QByteArray, kind);
    // QByteArray columns carry the raw bytes, and toStdString copies them unchanged. A QString
    // column would have converted them on the way in.
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, text);
    RegistryFixture registry(kind);
    std::string error;
    // The write must fail and explain why in error.
    QVERIFY(!registry->WriteValue(Root::CurrentUser, key.toStdString(), name.toStdString(), Value(text.toStdString()),
                                  error));
    QVERIFY(!error.empty());
    // A refused write stores nothing, not even a partial value.
    QVERIFY(!registry->ReadValue(Root::CurrentUser, key.toStdString(), name.toStdString()).has_value());
}

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestRegistryContract)
#include "tst_registrycontract.moc"

void TestRegistryContract::subKeyNames_data()
{
    firstSpellingIsKept_data();
}

void TestRegistryContract::subKeyNames()
{
    QFETCH(QByteArray, kind);
    RegistryFixture registry(kind);
    using Names = std::vector<std::string>;
    // The path sits several levels deep under LocalMachine, and nothing is stored there yet.
    const std::string interfaces = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces";
    // A missing key yields an empty list, not a failure.
    QCOMPARE(registry->SubKeyNames(Root::LocalMachine, interfaces), Names{});

    std::string error;
    QVERIFY(registry->OpenKey(Root::LocalMachine, interfaces + "\\{B2}", true));
    // Writing below "{a1}" creates "{a1}" in that spelling. The OpenKey with "{A1}" on the next
    // line finds the existing key and does not rename it.
    QVERIFY(registry->WriteValue(Root::LocalMachine, interfaces + "\\{a1}\\Detalhe", "X", Value(true), error));
    QVERIFY(registry->OpenKey(Root::LocalMachine, interfaces + "\\{A1}", true));
    // This creates "Interfaces2", a sibling whose name extends "Interfaces". Its child must not be
    // listed under "Interfaces".
    QVERIFY(registry->OpenKey(Root::LocalMachine, interfaces + "2\\{C3}", true));
    // This child lives under CurrentUser, so it must stay out of the LocalMachine listings.
    QVERIFY(registry->OpenKey(Root::CurrentUser, interfaces + "\\{D4}", true));

    // Direct children only, each once, in the spelling first written, whatever
    // the spelling or separators of the question; the other root is apart.
    QCOMPARE(registry->SubKeyNames(Root::LocalMachine, interfaces), (Names{"{a1}", "{B2}"}));
    QCOMPARE(registry->SubKeyNames(Root::LocalMachine,
                                   "\\system\\currentcontrolset\\services\\tcpip\\parameters\\INTERFACES\\"),
             (Names{"{a1}", "{B2}"}));
    // Asking with the "{A1}" spelling still lists the children of the key first spelled "{a1}".
    QCOMPARE(registry->SubKeyNames(Root::LocalMachine, interfaces + "\\{A1}"), Names{"Detalhe"});
    // A key with no children gives an empty list.
    QCOMPARE(registry->SubKeyNames(Root::LocalMachine, interfaces + "\\{B2}"), Names{});
    // Both siblings are listed, each under its own name.
    QCOMPARE(registry->SubKeyNames(Root::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters"),
             (Names{"Interfaces", "Interfaces2"}));
    // The empty path stands for the root itself and lists only the top-level key, once.
    QCOMPARE(registry->SubKeyNames(Root::LocalMachine, ""), Names{"SYSTEM"});
    // CurrentUser sees only its own child under the same path.
    QCOMPARE(registry->SubKeyNames(Root::CurrentUser, interfaces), Names{"{D4}"});
}
