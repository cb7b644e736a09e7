// The general options kept in the registry: exactly the keys, values and types
// the program has always written, and beside them the autostart entry and the
// menu launcher that make the options real on the desktop. Everything happens
// in a temporary home; nothing reaches the real user's folders.

#include "app/RegistryOptions.h"
#include "core/Errors.h"
#include "platform/fake/FakeRegistry.h"
#include "platform/linux/FileRegistry.h"
#include "tests/support/FileReplaceCounter.h"
#include "tests/support/ScopedXdgHome.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WithoutFileOverride.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <memory>
#include <optional>

#include <sys/stat.h>

using platform::IRegistry;
using Value = IRegistry::Value;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Registering both types with Qt's meta-type system is what lets them serve as data-table columns,
// through addColumn and QFETCH, in splashReadsWhatIsStored.
Q_DECLARE_METATYPE(IRegistry::Value)
Q_DECLARE_METATYPE(std::optional<IRegistry::Value>)

namespace {

// Every key the options touch sits under this root, and every read, write and state dump below
// uses it too.
constexpr IRegistry::Root Machine = IRegistry::Root::LocalMachine;
// Key paths are written with backslash separators. Below this key, the value named "Pulsim" holds
// the program path when starting with the session is on.
const std::string RunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
// Each browser button is one subkey directly below this key, named by a braced identifier.
// ButtonKey finds it only when exactly one subkey exists.
const std::string ExtensionsKey = "Software\\Microsoft\\Internet Explorer\\Extensions";
// Written with a leading backslash. splashIsStoredAsAnInteger reads back through the same literal
// spelling, so a change here has to be mirrored there.
const std::string SplashKey = "\\Software\\Pulsim";
const QString Executable = QStringLiteral("/opt/Pulsim/pulsim");
// The order matters: browserButtonKeyAndLauncher pairs expected[i] with ButtonValues[i], and State
// lists the values in this order.
constexpr std::array<const char*, 8> ButtonValues = {
    "ButtonText", "MenuText", "MenuStatusBar", "ClSid", "Default Visible", "Exec", "HotIcon", "Icon",
};

// Fixture::Run maps each enumerator to one TRegistryOptions call, and FileOf maps it to the
// desktop file kept beside that registry state.
enum class Op { RunOn, RunOff, ButtonOn, ButtonOff, SplashOn, SplashOff };

// Naming the type keeps two states that differ only in type from comparing equal. For example, a
// stored true shows as "lógico true" and an integer 1 as "inteiro 1". A missing value shows as
// "(nada)".
QString Shown(const std::optional<Value>& value)
{
    // Checked first, so the dereferences below always see a value.
    if (!value)
        return QStringLiteral("(nada)");
    if (const bool* b = std::get_if<bool>(&*value))
        return *b ? QStringLiteral("lógico true") : QStringLiteral("lógico false");
    if (const std::int64_t* n = std::get_if<std::int64_t>(&*value))
        return QStringLiteral("inteiro %1").arg(*n);
    // Reached for anything that is neither bool nor int64. std::get throws std::bad_variant_access
    // if the value is not a std::string either.
    return QStringLiteral("texto \"%1\"").arg(QString::fromStdString(std::get<std::string>(*value)));
}

// A temporary home, a registry and the options working on them.
class Fixture final {
public:
    // When fileRegistry is true, the on-disk registry is used instead of the in-memory fake, and
    // Fake() must then not be called. `home` is a member declared first, so the temporary home
    // already exists when this body runs.
    explicit Fixture(bool fileRegistry = false, QString executable = Executable)
    {
        if (fileRegistry)
            m_registry = std::make_unique<platform::FileRegistry>();
        else
            m_registry = std::make_unique<platform::FakeRegistry>();
        // The options work on the registry by reference and are given the program path that Exec
        // entries and the Run value take.
        options = std::make_unique<TRegistryOptions>(*m_registry, std::move(executable));
    }

    IRegistry& Registry() { return *m_registry; }
    // An unchecked downcast, valid only for fixtures built with fileRegistry false. WriteCount,
    // SetFailingWrites and FailChange come from it.
    platform::FakeRegistry& Fake() { return static_cast<platform::FakeRegistry&>(*m_registry); }

    // Built from the temporary home's config folder; runAtStartupKeepsTheValueAndTheEntry checks
    // that TRegistryOptions::AutostartFile agrees.
    QString Autostart() const { return home.ConfigHome() + QStringLiteral("/autostart/pulsim.desktop"); }
    // Built from the temporary home's data folder; browserButtonKeyAndLauncher checks that
    // TRegistryOptions::LauncherFile agrees.
    QString Launcher() const
    {
        return home.DataHome() + QStringLiteral("/applications/pulsim-resumo-da-conexao.desktop");
    }
    // The file an operation keeps beside its registry state; empty for none.
    QString FileOf(Op op) const
    {
        // The splash operations keep no file, so they fall to the default and return an empty
        // string. idleCallsWriteNothing substitutes the autostart file for them.
        switch (op) {
        case Op::RunOn:
        case Op::RunOff: return Autostart();
        case Op::ButtonOn:
        case Op::ButtonOff: return Launcher();
        default: return {};
        }
    }

    // There is no default case: each of the six enumerators has its call.
    void Run(Op op)
    {
        switch (op) {
        case Op::RunOn: options->SetRunAtStartup(true); break;
        case Op::RunOff: options->SetRunAtStartup(false); break;
        case Op::ButtonOn: options->InstallBrowserButton(); break;
        case Op::ButtonOff: options->RemoveBrowserButton(); break;
        case Op::SplashOn: options->WriteShowSplash(true); break;
        case Op::SplashOff: options->WriteShowSplash(false); break;
        }
    }

    // The browser button key's one name below the extensions key, if any.
    std::string ButtonKey()
    {
        // If there are zero subkeys or several, an empty string comes back, and State then shows
        // every button value as "(nada)".
        const std::vector<std::string> keys = m_registry->SubKeyNames(Machine, ExtensionsKey);
        return keys.size() == 1 ? ExtensionsKey + "\\" + keys.front() : std::string();
    }

    // Everything the options touch, as text, so that a comparison names what differs.
    QStringList State()
    {
        // Tests take this list before and after an operation. Because each item is one named line,
        // QCOMPARE points at the first registry value or file that differs.
        QStringList state;
        state << QStringLiteral("Run: ") + Shown(m_registry->ReadValue(Machine, RunKey, "Pulsim"));
        // The subkey count catches a second button key left behind, which the single-key lookup
        // below would otherwise hide.
        state << QStringLiteral("botões: %1").arg(m_registry->SubKeyNames(Machine, ExtensionsKey).size());
        const std::string button = ButtonKey();
        // With no single button key, every value is reported as missing rather than read from an
        // empty path.
        for (const char* name : ButtonValues) {
            state << QString::fromLatin1(name) + QStringLiteral(": ") +
                         Shown(button.empty() ? std::nullopt : m_registry->ReadValue(Machine, button, name));
        }
        // The splash value is read by its own literal name, so a type change, such as bool to
        // integer, shows here through Shown.
        state << QStringLiteral("ShowSplash: ") + Shown(m_registry->ReadValue(Machine, SplashKey, "ShowSplash"));
        // File contents are decoded as UTF-8. A missing file prints the same "(nada)" marker as a
        // missing value.
        for (const QString& file : {Autostart(), Launcher()})
            state << file + QStringLiteral(": ") +
                         (QFile::exists(file) ? QString::fromUtf8(ReadBytes(file)) : QStringLiteral("(nada)"));
        return state;
    }

    // Public so tests can reach ConfigHome and DataHome for the paths they build.
    ScopedXdgHome home;
    std::unique_ptr<TRegistryOptions> options;

private:
    // Held as the interface so both registries fit; Fake() downcasts it.
    std::unique_ptr<IRegistry> m_registry;
};

// The expected autostart file, byte for byte. exec is passed already quoted and escaped as the
// file must hold it. icon defaults to the theme name "pulsim".
QByteArray AutostartText(const QByteArray& exec, const QByteArray& icon = "pulsim")
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Pulsim\n"
           "Comment=Registra cada conexão discada com pulsos, custo e economia\n"
           "Exec=" +
           exec +
           "\n"
           "Icon=" +
           icon +
           "\n"
           "Terminal=false\n";
}

// The same layout for the menu launcher, plus a Categories line that the autostart entry lacks.
QByteArray LauncherText(const QByteArray& exec, const QByteArray& icon = "pulsim")
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Pulsim - Resumo da Conexão\n"
           "Comment=Consultar valor dessa conexão...\n"
           "Exec=" +
           exec +
           "\n"
           "Icon=" +
           icon +
           "\n"
           "Terminal=false\n"
           "Categories=Network;Dialup;\n";
}

// The message of the error `action` raises; empty when it raises none.
template <typename E, typename F>
QString ErrorOf(F&& action)
{
    // Only E is caught, so an exception of another type propagates and fails the test. An empty
    // result means the action raised nothing, so an expected empty message asserts "no error".
    try {
        action();
    } catch (const E& e) {
        return e.Message();
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Op)

class TestRegistryOptions final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // In Qt's test mode, QStandardPaths would return its own test locations instead of following
    // the XDG variables that ScopedXdgHome sets.
    void initTestCase()
    {
        // The home each fixture sets up is what every path below must follow.
        QVERIFY(!QStandardPaths::isTestModeEnabled());
    }

    // Turning the option on writes both the Run value and the autostart entry; turning it off
    // removes both.
    void runAtStartupKeepsTheValueAndTheEntry()
    {
        Fixture f;
        QVERIFY(f.home.IsValid());
        QCOMPARE(TRegistryOptions::AutostartFile(), f.Autostart());
        f.options->SetRunAtStartup(true);
        // The full path: Linux has no short form of it.
        const auto value = f.Registry().ReadValue(Machine, RunKey, "Pulsim");
        QVERIFY(value && std::holds_alternative<std::string>(*value));
        QCOMPARE(std::get<std::string>(*value), Executable.toStdString());
        QCOMPARE(ReadBytes(f.Autostart()), AutostartText(Executable.toUtf8()));

        f.options->SetRunAtStartup(false);
        // Turning it off deletes the value outright rather than leaving an empty one.
        QVERIFY(!f.Registry().ReadValue(Machine, RunKey, "Pulsim").has_value());
        QVERIFY(!QFile::exists(f.Autostart()));
        // Off again, with nothing left to remove: no error, nothing changed.
        const int changes = f.Fake().WriteCount();
        // A second off with nothing left must not touch the fake registry, which the unchanged
        // WriteCount proves.
        f.options->SetRunAtStartup(false);
        QCOMPARE(f.Fake().WriteCount(), changes);
    }

    // Installing writes one new key with eight string values and the launcher; removing takes both
    // away.
    void browserButtonKeyAndLauncher()
    {
        Fixture f;
        QCOMPARE(TRegistryOptions::LauncherFile(), f.Launcher());
        QVERIFY(!f.options->BrowserButtonInstalled());
        // The arguments are the program, then two icons. The second lands in "Icon" and the third
        // in "HotIcon", as the expected table shows.
        f.options->InstallBrowserButton(QStringLiteral("/usr/lib/pulsim/pulsim"),
                                        QStringLiteral("/usr/lib/pulsim/Pulsimcopb.ico"),
                                        QStringLiteral("/usr/lib/pulsim/Pulsimco.ico"));
        QVERIFY(f.options->BrowserButtonInstalled());
        const std::string key = f.ButtonKey();
        // The pattern requires the key to end in a backslash followed by a braced, upper-case
        // 8-4-4-4-12 hex identifier. The failure message prints the key found.
        QVERIFY2(QRegularExpression(QStringLiteral("\\\\\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"))
                     .match(QString::fromStdString(key))
                     .hasMatch(),
                 key.c_str());
        // Every value is a string, including the flag "Yes"; the loop compares each one as a
        // string Value.
        const std::array<const char*, 8> expected = {
            "Pulsim - Resumo da Conexão",
            "Pulsim - Resumo da Conexão",
            "Consultar valor dessa conexão...",
            "{1FBA04EE-3024-11d2-8F1F-0000F87ABD16}",
            "Yes",
            "/usr/lib/pulsim/pulsim",
            "/usr/lib/pulsim/Pulsimco.ico",
            "/usr/lib/pulsim/Pulsimcopb.ico",
        };
        // Comparing through Shown makes a value stored with the wrong type fail, with its type
        // named in the message.
        for (std::size_t i = 0; i < ButtonValues.size(); ++i)
            QCOMPARE(Shown(f.Registry().ReadValue(Machine, key, ButtonValues[i])),
                     Shown(Value(std::string(expected[i]))));
        // The launcher takes its Exec from the program argument, while Icon stays the theme name
        // even though icon files were given.
        QCOMPARE(ReadBytes(f.Launcher()), LauncherText("/usr/lib/pulsim/pulsim"));

        // The key goes whole (its parent stays), the launcher with it.
        f.options->RemoveBrowserButton();
        QVERIFY(!f.options->BrowserButtonInstalled());
        // The whole key is deleted, not just its values.
        QVERIFY(!f.Registry().KeyExists(Machine, key));
        QVERIFY(f.Registry().SubKeyNames(Machine, ExtensionsKey).empty());
        // The parent extensions key survives with no subkeys.
        QVERIFY(f.Registry().KeyExists(Machine, ExtensionsKey));
        QVERIFY(!QFile::exists(f.Launcher()));
        // Removing again with nothing installed must write nothing.
        const int changes = f.Fake().WriteCount();
        f.options->RemoveBrowserButton();
        QCOMPARE(f.Fake().WriteCount(), changes);

        // Without arguments: the running program and the icons beside it.
        f.options->InstallBrowserButton();
        // Without arguments, Exec is the fixture's program path and the icons are sought in its
        // folder: Pulsimcopb.ico becomes Icon and Pulsimco.ico becomes HotIcon.
        QCOMPARE(f.Registry().ReadString(Machine, key, "Exec"), Executable.toStdString());
        QCOMPARE(f.Registry().ReadString(Machine, key, "Icon"), std::string("/opt/Pulsim/Pulsimcopb.ico"));
        QCOMPARE(f.Registry().ReadString(Machine, key, "HotIcon"), std::string("/opt/Pulsim/Pulsimco.ico"));
        QCOMPARE(ReadBytes(f.Launcher()), LauncherText(Executable.toUtf8()));
    }

    void execQuotesWhatTheDesktopWouldSplit_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("exec"); // as written in the file
        // A path with no reserved characters is written bare, without quotes.
        QTest::addRow("plain path") << "/usr/bin/pulsim" << QByteArray("/usr/bin/pulsim");
        // Non-ASCII letters alone do not force quoting.
        QTest::addRow("accents") << "/opt/Conexão/pulsim" << QByteArray("/opt/Conexão/pulsim");
        // A space would split the command, so the whole path is double-quoted.
        QTest::addRow("spaces") << "/opt/Meus Programas/pulsim" << QByteArray("\"/opt/Meus Programas/pulsim\"");
        // Inside quotes, a double quote gets a backslash. The value's own string escaping then
        // doubles that backslash, so each quote becomes \\" in the file.
        QTest::addRow("double quotes") << "/opt/o \"melhor\"/pulsim" << QByteArray(R"("/opt/o \\"melhor\\"/pulsim")");
        // A single quote only forces quoting and is not escaped.
        QTest::addRow("single quote") << "/opt/d'água/pulsim" << QByteArray("\"/opt/d'água/pulsim\"");
        // Dollar and backtick are escaped like the quote, as \\$ and \\`. Parentheses, the
        // semicolon and the ampersand only force quoting.
        QTest::addRow("shell characters") << "/opt/a$b`c(1);&/pulsim" << QByteArray(R"("/opt/a\\$b\\`c(1);&/pulsim")");
        // One backslash becomes two inside quotes, then four after the string escaping.
        QTest::addRow("backslash") << "/opt/a\\b/pulsim" << QByteArray(R"("/opt/a\\\\b/pulsim")");
        // A percent sign starts a field code in Exec, so it is doubled, and it needs no quoting.
        QTest::addRow("percent sign") << "/opt/100%/pulsim" << QByteArray("/opt/100%%/pulsim");
        // The tab forces quoting and is written as the two characters backslash and t.
        QTest::addRow("tab") << "/opt/a\tb/pulsim" << QByteArray(R"("/opt/a\tb/pulsim")");
    }

    void execQuotesWhatTheDesktopWouldSplit()
    {
        QFETCH(QString, program);
        QFETCH(QByteArray, exec);
        // Each row builds a fixture whose program path is the row's path.
        Fixture f(false, program);
        f.options->SetRunAtStartup(true);
        f.options->InstallBrowserButton();
        QCOMPARE(ReadBytes(f.Autostart()), AutostartText(exec));
        QCOMPARE(ReadBytes(f.Launcher()), LauncherText(exec));
        // The registry keeps the path itself.
        QCOMPARE(f.Registry().ReadString(Machine, RunKey, "Pulsim"), program.toStdString());

        // The external validator is optional. Without it the test stops after the byte checks
        // above, so that part still runs.
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed (Debian package desktop-file-utils)");
        for (const QString& file : {f.Autostart(), f.Launcher()}) {
            QProcess process;
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(validator, {file});
            // Thirty seconds is allowed for each file.
            QVERIFY(process.waitForFinished(30000));
            const QString output = QString::fromUtf8(process.readAll());
            // An exit code of 0 is not enough: any error, warning or hint in the merged output
            // also fails the row, and the output is printed.
            QVERIFY2(process.exitCode() == 0 && !output.contains(QLatin1String("error")) &&
                         !output.contains(QLatin1String("warning")) && !output.contains(QLatin1String("hint")),
                     qPrintable(output));
        }
    }

    void entriesShowTheProgramsIcon_data()
    {
        // The rows show that a scalable or 48-pixel theme icon, system-wide or in the user's data
        // folder, keeps Icon=pulsim. A png beside the program is named by path only when no such
        // theme icon exists. A 16-pixel theme icon alone does not count, and with no icon anywhere
        // the theme name is still written.
        QTest::addColumn<QString>("themed");    // the icon file installed in a theme folder; empty for none
        QTest::addColumn<bool>("inUserHome");   // that theme folder is the user's own data folder
        QTest::addColumn<bool>("beside");       // a pulsim.png beside the program
        QTest::addColumn<bool>("pointsBeside"); // the entries name that file rather than the theme's icon
        const QString scalable = QStringLiteral("icons/hicolor/scalable/apps/pulsim.svg");
        const QString png48 = QStringLiteral("icons/hicolor/48x48/apps/pulsim.png");
        QTest::newRow("installed, scalable") << scalable << false << false << false;
        QTest::newRow("installed, 48 pixels") << png48 << false << false << false;
        QTest::newRow("installed for the user") << scalable << true << false << false;
        QTest::newRow("installed and beside the program") << png48 << false << true << false;
        QTest::newRow("only beside the program") << QString() << false << true << true;
        QTest::newRow("another size only, beside the program")
            << QStringLiteral("icons/hicolor/16x16/apps/pulsim.png") << false << true << true;
        QTest::newRow("nowhere") << QString() << false << false << false;
    }

    void entriesShowTheProgramsIcon()
    {
        QFETCH(QString, themed);
        QFETCH(bool, inUserHome);
        QFETCH(bool, beside);
        QFETCH(bool, pointsBeside);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString program = dir.filePath(QStringLiteral("Meu Pulsim/pulsim"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Meu Pulsim"))));
        if (beside)
            QVERIFY(WriteBytes(dir.filePath(QStringLiteral("Meu Pulsim/pulsim.png")), "png"));
        // XDG_DATA_DIRS is pointed at the temporary "system" folder so only it counts as a system
        // data folder. The scope guard puts the old value back even when a QVERIFY returns early.
        const QByteArray oldDataDirs = qgetenv("XDG_DATA_DIRS");
        const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_DIRS", oldDataDirs); });
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("system"))));
        // The fixture is built after the variable changes. The theme icon is written afterwards
        // but before the calls, which is where the lookup counts.
        Fixture f(false, program);
        if (!themed.isEmpty()) {
            const QString file =
                (inUserHome ? f.home.DataHome() : dir.filePath(QStringLiteral("system"))) + QLatin1Char('/') + themed;
            QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
            QVERIFY(WriteBytes(file, "icon"));
        }
        // When pointsBeside is set, the expected Icon is the absolute path of the png beside the
        // program; otherwise it is the theme name.
        const QByteArray icon =
            pointsBeside ? dir.filePath(QStringLiteral("Meu Pulsim/pulsim.png")).toUtf8() : QByteArray("pulsim");
        f.options->SetRunAtStartup(true);
        f.options->InstallBrowserButton();
        const QByteArray exec = '"' + program.toUtf8() + '"';
        QCOMPARE(ReadBytes(f.Autostart()), AutostartText(exec, icon));
        QCOMPARE(ReadBytes(f.Launcher()), LauncherText(exec, icon));
    }

    void splashReadsWhatIsStored_data()
    {
        // Only integer 1 and the older bool true read as true. Text "1", integer 0, false and a
        // missing value all read as false.
        QTest::addColumn<std::optional<Value>>("stored");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<bool>("expected");
        QTest::addRow("missing value") << std::optional<Value>() << false << false;
        QTest::addRow("integer 1") << std::optional<Value>(std::int64_t(1)) << false << true;
        QTest::addRow("integer 0") << std::optional<Value>(std::int64_t(0)) << false << false;
        QTest::addRow("older true") << std::optional<Value>(true) << false << true;
        QTest::addRow("older false") << std::optional<Value>(false) << false << false;
        QTest::addRow("text") << std::optional<Value>(std::string("1")) << false << false;
        // When the key cannot be created, the read still returns false rather than throwing.
        QTest::addRow("key cannot be created") << std::optional<Value>() << true << false;
    }

    void splashReadsWhatIsStored()
    {
        QFETCH(std::optional<Value>, stored);
        QFETCH(bool, failing);
        QFETCH(bool, expected);
        Fixture f;
        std::string error;
        // The value is stored before writes start failing, so the failure applies only to what
        // ReadShowSplash does.
        if (stored)
            QVERIFY(f.Registry().WriteValue(Machine, SplashKey, "ShowSplash", *stored, error));
        // When failing is false this just keeps writes working, so a single call serves every row.
        f.Fake().SetFailingWrites(failing, "disco cheio");
        // With failing writes the key is not created, so KeyExists must then be false; otherwise
        // the read creates it.
        QCOMPARE(f.options->ReadShowSplash(), expected);
        // Reading opens the key, creating it.
        QCOMPARE(f.Registry().KeyExists(Machine, SplashKey), !failing);
    }

    // Starting from the older bool form, each write must replace it with integer 1 or 0. The
    // sequence true, false, true checks both directions and an overwrite of the same key.
    void splashIsStoredAsAnInteger()
    {
        Fixture f;
        std::string error;
        QVERIFY(f.Registry().WriteValue(Machine, SplashKey, "ShowSplash", Value(true), error));
        for (const bool on : {true, false, true}) {
            f.options->WriteShowSplash(on);
            // The same path as SplashKey, spelled out with its leading backslash.
            QCOMPARE(Shown(f.Registry().ReadValue(Machine, "\\Software\\Pulsim", "ShowSplash")),
                     Shown(Value(std::int64_t(on ? 1 : 0))));
            QCOMPARE(f.options->ReadShowSplash(), on);
        }
    }

    void refusedRegistryWritesLeaveNothingHalfDone_data()
    {
        QTest::addColumn<Op>("op");
        // A positive value refuses only that numbered change, so earlier changes succeed and must
        // be undone. 0 refuses every write from the start.
        QTest::addColumn<int>("failingChange"); // 0: every change refused
        // The earlier button belongs to another program path, so installing over it must restore
        // the old key and values when a later change is refused.
        QTest::addColumn<bool>("earlier");      // an earlier button for another path is in place
        QTest::addRow("start with the session") << Op::RunOn << 0 << false;
        QTest::addRow("browser button") << Op::ButtonOn << 0 << false;
        QTest::addRow("browser button, the fifth value refused") << Op::ButtonOn << 5 << false;
        QTest::addRow("browser button over an older one, a value refused") << Op::ButtonOn << 1 << true;
        QTest::addRow("splash") << Op::SplashOn << 0 << false;
    }

    void refusedRegistryWritesLeaveNothingHalfDone()
    {
        QFETCH(Op, op);
        QFETCH(int, failingChange);
        QFETCH(bool, earlier);
        Fixture f;
        // A temporary options object on the same registry, used only for this install and gone at
        // the end of the statement.
        if (earlier)
            TRegistryOptions(f.Registry(), QStringLiteral("/usr/games/pulsim")).InstallBrowserButton();
        // Taken after any earlier install and before refusals start, so State must come back to
        // exactly this.
        const QStringList before = f.State();
        if (failingChange > 0)
            f.Fake().FailChange(failingChange, "Configurações em uso por outro programa.");
        else
            f.Fake().SetFailingWrites(true, "Não foi possível gravar as configurações: disco cheio.");

        // The Exception must carry the registry's refusal message unchanged.
        const QString message = ErrorOf<Exception>([&] { f.Run(op); });
        QCOMPARE(message, failingChange > 0 ? QStringLiteral("Configurações em uso por outro programa.")
                                            : QStringLiteral("Não foi possível gravar as configurações: disco cheio."));
        // State includes the desktop files, so a file written before the refusal would also fail
        // this comparison.
        QCOMPARE(f.State(), before);
    }

    void refusedDeletionsPassSilently_data()
    {
        QTest::addColumn<Op>("on");
        QTest::addColumn<Op>("off");
        QTest::addRow("start with the session") << Op::RunOn << Op::RunOff;
        QTest::addRow("browser button") << Op::ButtonOn << Op::ButtonOff;
    }

    // Unlike installs, a refused deletion must not throw: a direct call without ErrorOf would fail
    // the test on any exception.
    void refusedDeletionsPassSilently()
    {
        QFETCH(Op, on);
        QFETCH(Op, off);
        Fixture f;
        // Nothing to delete: nothing to refuse either.
        f.Fake().SetFailingWrites(true);
        f.Run(off);
        f.Fake().SetFailingWrites(false);

        f.Run(on);
        const QStringList before = f.State();
        f.Fake().SetFailingWrites(true);
        // The registry state stays, and the desktop file is kept with it instead of being deleted
        // alone.
        f.Run(off);
        // The file stays with the registry state it belongs to.
        QCOMPARE(f.State(), before);
        QVERIFY(QFile::exists(f.FileOf(on)));
    }

    void desktopFolderThatCannotBeWritten_data()
    {
        QTest::addColumn<Op>("op");
        // A true value replaces the parent folder with a regular file, so the folder cannot be
        // created. A false value makes the existing folder read-only.
        QTest::addColumn<bool>("folderIsAFile"); // otherwise: read-only
        QTest::addRow("start on, read-only autostart folder") << Op::RunOn << false;
        QTest::addRow("start on, config folder is a file") << Op::RunOn << true;
        QTest::addRow("start off, read-only autostart folder") << Op::RunOff << false;
        QTest::addRow("button on, read-only applications folder") << Op::ButtonOn << false;
        QTest::addRow("button on, data folder is a file") << Op::ButtonOn << true;
        QTest::addRow("button off, read-only applications folder") << Op::ButtonOff << false;
    }

    void desktopFolderThatCannotBeWritten()
    {
        QFETCH(Op, op);
        QFETCH(bool, folderIsAFile);
        Fixture f;
        const QString file = f.FileOf(op);
        const QString folder = QFileInfo(file).absolutePath();
        const bool removing = op == Op::RunOff || op == Op::ButtonOff;
        // Removals first install their entry while the folder is still writable, so there is a
        // file to remove.
        if (removing)
            f.Run(op == Op::RunOff ? Op::RunOn : Op::ButtonOn);
        QString expected;
        if (folderIsAFile) {
            // The parent of the autostart or applications folder: the config or data home.
            const QString home = QFileInfo(folder).absolutePath();
            // The home is written as a file, so creating the folder inside it fails with "Não é um
            // diretório".
            QVERIFY(WriteBytes(home, "não é uma pasta"));
            expected =
                QStringLiteral("Não foi possível criar a pasta \"%1\" para o arquivo \"%2\": Não é um diretório.")
                    .arg(folder, file);
        } else {
            QVERIFY(QDir().mkpath(folder));
            // Mode 0555 takes write permission off the folder, so creating or deleting an entry in
            // it is denied. Mode 0700 is restored after the call so the temporary home can be
            // cleaned up.
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
            expected = QStringLiteral("Não foi possível %1 o arquivo \"%2\": Permissão negada.")
                           .arg(removing ? QStringLiteral("remover") : QStringLiteral("gravar"), file);
        }
        // Taken after setup, so for removals it includes the installed file that must survive.
        const QStringList before = f.State();

        QString message;
        {
            // The call runs inside this scope, and the test requires the guard to be active before
            // trusting the result.
            const WithoutFileOverride asAnyUser;
            QVERIFY(asAnyUser.IsActive());
            // Only EInOutError is caught, so another exception type fails the test.
            message = ErrorOf<EInOutError>([&] { f.Run(op); });
        }
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        QCOMPARE(message, expected);
        // The registry does not claim what the desktop does not do.
        QCOMPARE(f.State(), before);
    }

    void idleCallsWriteNothing_data()
    {
        QTest::addColumn<Op>("op");
        QTest::addRow("start on") << Op::RunOn;
        QTest::addRow("start off") << Op::RunOff;
        QTest::addRow("button on") << Op::ButtonOn;
        QTest::addRow("button off") << Op::ButtonOff;
        QTest::addRow("splash on") << Op::SplashOn;
        QTest::addRow("splash off") << Op::SplashOff;
    }

    void idleCallsWriteNothing()
    {
        // On the registry the program really uses: its file is not rewritten either.
        QFETCH(Op, op);
        // The file registry, so the watch below covers the store file the program writes.
        Fixture f(true);
        // This first run sets up the state; only the three repeats are watched.
        f.Run(op);
        // The store must live under the temporary config home; otherwise the test would watch, or
        // touch, the real user's store.
        const QString store = platform::FileRegistry::DefaultPath();
        QVERIFY(store.startsWith(f.home.ConfigHome()));
        // The splash operations keep no file, so the autostart file is watched instead.
        const QString file = f.FileOf(op).isEmpty() ? f.Autostart() : f.FileOf(op);
        // Both folders are created so the counters can watch them even if the first run wrote
        // nothing there.
        QVERIFY(QDir().mkpath(QFileInfo(store).absolutePath()));
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        FileReplaceCounter storeWrites(QFileInfo(store).absolutePath(), QFileInfo(store).fileName());
        FileReplaceCounter fileWrites(QFileInfo(file).absolutePath(), QFileInfo(file).fileName());
        QVERIFY(storeWrites.IsValid() && fileWrites.IsValid());
        const QStringList before = f.State();
        const bool storeExisted = QFile::exists(store);

        for (int tick = 0; tick < 3; ++tick)
            f.Run(op);
        // A repeat must not even create a store that the first run did not need.
        QCOMPARE(QFile::exists(store), storeExisted);
        QCOMPARE(storeWrites.Count(), 0);
        QCOMPARE(fileWrites.Count(), 0);
        QCOMPARE(f.State(), before);
    }

    void handEditsAreMended_data()
    {
        QTest::addColumn<Op>("op");
        QTest::addColumn<QString>("edit");
        // This is the number of fake-registry writes the mending run makes. For example, a deleted
        // or changed value takes exactly one write, while a fixed file takes none.
        QTest::addColumn<int>("registryChanges");
        // Removing or adding a file counts 0 here, since State already shows the file made anew or
        // deleted. Appending to a file must replace it exactly once.
        QTest::addColumn<int>("replaced"); // a file made anew shows in the state instead
        QTest::addRow("start: value deleted") << Op::RunOn << "delete value" << 1 << 0;
        QTest::addRow("start: value changed") << Op::RunOn << "change value" << 1 << 0;
        QTest::addRow("start: entry removed") << Op::RunOn << "remove file" << 0 << 0;
        QTest::addRow("start: entry edited") << Op::RunOn << "edit file" << 0 << 1;
        QTest::addRow("start: both gone") << Op::RunOn << "remove both" << 1 << 0;
        QTest::addRow("start off: entry put back") << Op::RunOff << "add file" << 0 << 0;
        QTest::addRow("button: value deleted") << Op::ButtonOn << "delete value" << 1 << 0;
        QTest::addRow("button: launcher edited") << Op::ButtonOn << "edit file" << 0 << 1;
        QTest::addRow("button off: launcher put back") << Op::ButtonOff << "add file" << 0 << 0;
    }

    void handEditsAreMended()
    {
        QFETCH(Op, op);
        QFETCH(QString, edit);
        QFETCH(int, registryChanges);
        QFETCH(int, replaced);
        Fixture f;
        f.Run(op);
        // The state after the first run, which the mending run must restore exactly.
        const QStringList wanted = f.State();
        const QString file = f.FileOf(op);
        const bool button = op == Op::ButtonOn || op == Op::ButtonOff;
        // For buttons, the key is the subkey found before the edit and the edited value is Exec.
        // For removals the edits touch only the file, so the key is not used.
        const std::string key = button ? f.ButtonKey() : RunKey;
        const std::string name = button ? "Exec" : "Pulsim";
        std::string error;
        if (edit == QLatin1String("delete value") || edit == QLatin1String("remove both"))
            QVERIFY(f.Registry().DeleteValue(Machine, key, name));
        if (edit == QLatin1String("change value"))
            QVERIFY(f.Registry().WriteValue(Machine, key, name, Value(std::string("/tmp/outro")), error));
        if (edit == QLatin1String("remove file") || edit == QLatin1String("remove both"))
            QVERIFY(QFile::remove(file));
        if (edit == QLatin1String("edit file"))
            QVERIFY(WriteBytes(file, ReadBytes(file) + "Hidden=true\n"));
        if (edit == QLatin1String("add file"))
            QVERIFY(WriteBytes(file, "[Desktop Entry]\nType=Application\nName=Pulsim\nExec=/tmp/outro\n"));

        // Created after the edits, so only the mending run's replacements are counted.
        FileReplaceCounter writes(QFileInfo(file).absolutePath(), QFileInfo(file).fileName());
        QVERIFY(writes.IsValid());
        // Baseline for counting the mending run's registry writes alone.
        const int changes = f.Fake().WriteCount();
        f.Run(op);
        QCOMPARE(f.State(), wanted);
        QCOMPARE(f.Fake().WriteCount() - changes, registryChanges);
        QCOMPARE(writes.Count(), replaced);
    }
};

// The tests need only a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestRegistryOptions)
#include "tst_registryoptions.moc"
