/*
 * Exercises the JSON-file registry against real files in a temporary folder. It checks where the
 * file lives, that separate instances and processes see and keep each other's changes, that names
 * ignore case, that permissions stay private, and how unreadable, corrupt or failed files are
 * handled. Fixture gives each test a fresh folder, the registry path, and helpers to plant raw
 * bytes and list what is left. Several tests fork writers; the last one kills them mid-write and
 * checks that the file still loads with one complete CrashValue.
 */
#include "platform/linux/FileRegistry.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScopedUmask.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <optional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::FileRegistry;
using Root = platform::IRegistry::Root;
using Value = platform::IRegistry::Value;
using State = FileRegistry::FileState;

// Lets Value be a QTest data column read back with QFETCH.
Q_DECLARE_METATYPE(platform::IRegistry::Value)

namespace {

const std::string Key = "\\Software\\Pulsim";

// A private folder holding the registry at <dir>/Pulsim/registro.json.
class Fixture final {
public:
    // m_path is built from m_dir, which is constructed first because it is declared first.
    Fixture()
        : m_path(m_dir.filePath("Pulsim/registro.json"))
    {
    }
    bool IsValid() const { return m_dir.isValid(); }
    const QString& Path() const { return m_path; }
    QString Folder() const { return m_dir.filePath("Pulsim"); }
    QString Base() const { return m_dir.path(); }

    // An unopenable file reads as an empty array, the same as an empty file.
    QByteArray Contents() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Creates the folder, then writes over any old file; returns false if the open fails or fewer
    // bytes are written.
    bool Plant(const QByteArray& bytes) const
    {
        QDir().mkpath(Folder());
        QFile file(m_path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot still
    // shows.
    QStringList Leftovers() const
    {
        return QDir(Folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// Keeps permission plus setuid, setgid and sticky bits; mode_t(-1) on a failed stat matches no
// expected mode.
mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

// The text value the crash test writes in round `n`: its length and letters
// follow from the number in front, so a torn value would not add up.
std::string CrashValue(int n)
{
    // For example round 3 gives "3:" followed by 24500 letters 'd' (20000 + 3 × 1500), so each
    // value is over 20000 bytes.
    return std::to_string(n) + ":" + std::string(20000 + (n % 7) * 1500, char('a' + n % 26));
}

bool IsCrashValue(const std::string& text)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    // Rebuilds the value from the number before the colon and compares the whole text, so a cut or
    // mixed value fails.
    return text == CrashValue(std::stoi(text.substr(0, colon)));
}

} // namespace

class TestFileRegistry final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaultPathFollowsXdgConfigHome();
    void newInstanceReadsWhatAnotherWrote_data();
    void newInstanceReadsWhatAnotherWrote();
    void changesOnDiskAreSeen();
    void twoWritersKeepEachOthersChanges();
    void concurrentProcessesLoseNoChange();
    void storedSpellingIsTheFirstWritten();
    void missingFileReadsAsEmptyWithoutCreatingAnything();
    void permissionsAreOwnerOnly();
    void widerFileModeIsRepaired();
    void corruptFileIsPreservedAndMovedAside_data();
    void corruptFileIsPreservedAndMovedAside();
    void earlierEvidenceIsNotOverwritten();
    void unreadableFileBlocksChanges();
    void failedWriteKeepsTheOldFile();
    void folderThatIsAFileFailsWithAReason();
    void crashMidWriteLeavesACompleteFile();
};

// A registry built with no path must write to DefaultPath, the fixture's path under the redirected
// XDG_CONFIG_HOME. The variable is restored before the checks.
void TestFileRegistry::defaultPathFollowsXdgConfigHome()
{
    Fixture fixture;
    QVERIFY(fixture.IsValid());
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(fixture.Base()));
    const QString path = FileRegistry::DefaultPath();
    {
        FileRegistry registry;
        std::string error;
        QVERIFY(registry.WriteValue(Root::CurrentUser, Key, "Porta", Value(std::string("COM2")), error));
    }
    qputenv("XDG_CONFIG_HOME", old);
    QCOMPARE(path, fixture.Path());
    QVERIFY(fixture.Contents().contains("COM2"));
}

void TestFileRegistry::newInstanceReadsWhatAnotherWrote_data()
{
    QTest::addColumn<Value>("value");
    QTest::addRow("bool") << Value(true);
    // -9007199254740993 is -(2^53 + 1), which a double cannot hold, so this row fails if integers
    // pass through floating point.
    QTest::addRow("int64") << Value(std::int64_t(-9007199254740993));
    QTest::addRow("text") << Value(std::string("Conexão \"discada\"\n\\fim"));
}

void TestFileRegistry::newInstanceReadsWhatAnotherWrote()
{
    QFETCH(Value, value);
    Fixture fixture;
    {
        FileRegistry writer(fixture.Path());
        std::string error;
        QVERIFY(writer.WriteValue(Root::LocalMachine, Key, "Valor", value, error));
    }
    FileRegistry reader(fixture.Path());
    QCOMPARE(reader.State(), State::Loaded);
    // The name asked in other case still matches; the same key under another root does not.
    const auto read = reader.ReadValue(Root::LocalMachine, Key, "valor");
    QVERIFY(read.has_value());
    QCOMPARE(read->index(), value.index());
    QVERIFY(*read == value);
    QVERIFY(!reader.ReadValue(Root::CurrentUser, Key, "Valor").has_value());
}

// first sees each change second makes without being told: writes, a delete, a new key, and finally
// the file's removal, after which State is Missing.
void TestFileRegistry::changesOnDiskAreSeen()
{
    Fixture fixture;
    FileRegistry first(fixture.Path());
    FileRegistry second(fixture.Path());
    std::string error;
    QVERIFY(!first.ReadValue(Root::CurrentUser, Key, "N").has_value());

    // Same size each time: only the file's identity tells the versions apart.
    for (int i = 0; i < 10; ++i) {
        QVERIFY(second.WriteValue(Root::CurrentUser, Key, "N", Value(std::int64_t(i)), error));
        QCOMPARE(first.ReadInteger(Root::CurrentUser, Key, "N", -1), std::int64_t(i));
    }
    QVERIFY(second.DeleteValue(Root::CurrentUser, Key, "N"));
    QVERIFY(!first.ReadValue(Root::CurrentUser, Key, "N").has_value());
    QVERIFY(second.OpenKey(Root::CurrentUser, "\\Software\\Outra", true));
    QVERIFY(first.KeyExists(Root::CurrentUser, "\\Software\\Outra"));

    // The file removed behind its back reads as empty again.
    QVERIFY(QFile::remove(fixture.Path()));
    QVERIFY(!first.KeyExists(Root::CurrentUser, "\\Software\\Outra"));
    QCOMPARE(first.State(), State::Missing);
}

// Each write must keep what the other instance stored after this one last read; otherwise writing
// B would drop A, and writing C would drop B.
void TestFileRegistry::twoWritersKeepEachOthersChanges()
{
    Fixture fixture;
    FileRegistry first(fixture.Path());
    FileRegistry second(fixture.Path());
    std::string error;
    // Both have read the (empty) file before either writes.
    QVERIFY(!first.KeyExists(Root::CurrentUser, Key));
    QVERIFY(!second.KeyExists(Root::CurrentUser, Key));
    QVERIFY(first.WriteValue(Root::CurrentUser, Key, "A", Value(std::string("um")), error));
    QVERIFY(second.WriteValue(Root::CurrentUser, Key, "B", Value(std::string("dois")), error));
    QVERIFY(first.WriteValue(Root::CurrentUser, Key, "C", Value(std::string("três")), error));

    FileRegistry reader(fixture.Path());
    QCOMPARE(reader.ReadString(Root::CurrentUser, Key, "A"), std::string("um"));
    QCOMPARE(reader.ReadString(Root::CurrentUser, Key, "B"), std::string("dois"));
    QCOMPARE(reader.ReadString(Root::CurrentUser, Key, "C"), std::string("três"));
}

// Three forked processes write 40 distinct names each to the same file at once. After all exit
// cleanly, a fresh reader must find all 120 values.
void TestFileRegistry::concurrentProcessesLoseNoChange()
{
    Fixture fixture;
    constexpr int Writers = 3;
    constexpr int ValuesEach = 40;
    std::vector<pid_t> children;
    for (int w = 0; w < Writers; ++w) {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            FileRegistry writer(fixture.Path());
            std::string error;
            for (int i = 0; i < ValuesEach; ++i) {
                const std::string name = "W" + std::to_string(w) + "_" + std::to_string(i);
                // _exit skips the atexit handlers and stdio buffers copied from the parent; exit
                // code 1 marks a refused write.
                if (!writer.WriteValue(Root::CurrentUser, Key, name, Value(std::int64_t(i)), error))
                    ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    FileRegistry reader(fixture.Path());
    for (int w = 0; w < Writers; ++w) {
        for (int i = 0; i < ValuesEach; ++i) {
            const std::string name = "W" + std::to_string(w) + "_" + std::to_string(i);
            QVERIFY2(reader.ReadInteger(Root::CurrentUser, Key, name, -1) == i, name.c_str());
        }
    }
}

// The second write, in other case, updates the same entry and keeps the spelling written first.
// The JSON nests root names, then key paths, then value names.
void TestFileRegistry::storedSpellingIsTheFirstWritten()
{
    Fixture fixture;
    FileRegistry registry(fixture.Path());
    std::string error;
    QVERIFY(registry.WriteValue(Root::CurrentUser, "\\Software\\Pulsim", "Porta", Value(std::string("COM1")), error));
    QVERIFY(registry.WriteValue(Root::CurrentUser, "\\SOFTWARE\\PULSIM", "PORTA", Value(std::string("COM3")), error));

    const QJsonObject top = QJsonDocument::fromJson(fixture.Contents()).object();
    const QJsonObject keys = top.value("CurrentUser").toObject();
    QCOMPARE(keys.keys(), QStringList{"\\Software\\Pulsim"});
    const QJsonObject values = keys.value("\\Software\\Pulsim").toObject();
    QCOMPARE(values.keys(), QStringList{"Porta"});
}

// Reads, OpenKey without create and DeleteValue all fail on a missing file, and none may create
// the folder.
void TestFileRegistry::missingFileReadsAsEmptyWithoutCreatingAnything()
{
    Fixture fixture;
    FileRegistry registry(fixture.Path());
    QCOMPARE(registry.State(), State::Missing);
    QVERIFY(!registry.ReadValue(Root::CurrentUser, Key, "X").has_value());
    QVERIFY(!registry.OpenKey(Root::CurrentUser, Key, false));
    QVERIFY(!registry.DeleteValue(Root::CurrentUser, Key, "X"));
    QVERIFY(!QFileInfo::exists(fixture.Folder()));
}

void TestFileRegistry::permissionsAreOwnerOnly()
{
    Fixture fixture;
    // Folder and file stay private even under the most permissive umask.
    ScopedUmask umask(0);
    FileRegistry registry(fixture.Base() + "/config/Pulsim/registro.json");
    QVERIFY(registry.OpenKey(Root::CurrentUser, Key, true));
    // The registry creates the intermediate config folder too, and it also gets 0700.
    QCOMPARE(ModeOf(fixture.Base() + "/config"), mode_t(0700));
    QCOMPARE(ModeOf(fixture.Base() + "/config/Pulsim"), mode_t(0700));
    QCOMPARE(ModeOf(registry.Path()), mode_t(0600));
}

void TestFileRegistry::widerFileModeIsRepaired()
{
    Fixture fixture;
    {
        FileRegistry writer(fixture.Path());
        std::string error;
        QVERIFY(writer.WriteValue(Root::CurrentUser, Key, "Senha", Value(std::string("segredo")), error));
    }
    QVERIFY(::chmod(QFile::encodeName(fixture.Path()).constData(), 0644) == 0);
    // Reading it is enough to take it out of others' reach.
    FileRegistry reader(fixture.Path());
    QCOMPARE(reader.ReadString(Root::CurrentUser, Key, "Senha"), std::string("segredo"));
    QCOMPARE(ModeOf(fixture.Path()), mode_t(0600));
}

// Each row is a file the registry must refuse as a whole. A value is an object with exactly tipo
// and valor of a matching type, and an integer is a decimal string within int64
// (9223372036854775808 is INT64_MAX + 1). Key and value names may not repeat when case is ignored.
void TestFileRegistry::corruptFileIsPreservedAndMovedAside_data()
{
    QTest::addColumn<QByteArray>("contents");

    QTest::addRow("empty file") << QByteArray();
    QTest::addRow("not JSON") << QByteArray("isto não é JSON");
    QTest::addRow("cut short") << QByteArray("{\"CurrentUser\": {\"\\\\Software\\\\Pulsim\": {\"A\": {\"tipo\":");
    QTest::addRow("binary") << QByteArray("\x00\xff\xfe{\x01\x02", 6);
    QTest::addRow("an array") << QByteArray("[1, 2, 3]");
    QTest::addRow("unknown root") << QByteArray("{\"Outra\": {}}");
    QTest::addRow("root not an object") << QByteArray("{\"CurrentUser\": 5}");
    QTest::addRow("key not an object") << QByteArray("{\"CurrentUser\": {\"\\\\Software\": []}}");
    QTest::addRow("value not an object") << QByteArray("{\"CurrentUser\": {\"\\\\S\": {\"A\": 1}}}");
    QTest::addRow("unknown type") << QByteArray(
        "{\"CurrentUser\": {\"\\\\S\": {\"A\": {\"tipo\": \"data\", \"valor\": 1}}}}");
    QTest::addRow("type and value disagree")
        << QByteArray("{\"CurrentUser\": {\"\\\\S\": {\"A\": {\"tipo\": \"logico\", \"valor\": \"sim\"}}}}");
    QTest::addRow("integer not a number")
        << QByteArray("{\"CurrentUser\": {\"\\\\S\": {\"A\": {\"tipo\": \"inteiro\", \"valor\": \"12x\"}}}}");
    QTest::addRow("integer out of range") << QByteArray(
        "{\"CurrentUser\": {\"\\\\S\": {\"A\": {\"tipo\": \"inteiro\", \"valor\": \"9223372036854775808\"}}}}");
    QTest::addRow("extra member in a value")
        << QByteArray("{\"CurrentUser\": {\"\\\\S\": {\"A\": {\"tipo\": \"texto\", \"valor\": \"x\", \"y\": 1}}}}");
    QTest::addRow("one key spelt twice") << QByteArray("{\"CurrentUser\": {\"\\\\S\": {}, \"\\\\s\": {}}}");
    QTest::addRow("one name spelt twice")
        << QByteArray("{\"CurrentUser\": {\"\\\\S\": {\"A\": {\"tipo\": \"logico\", \"valor\": true}, "
                      "\"a\": {\"tipo\": \"logico\", \"valor\": false}}}}");
    QTest::addRow("deeply nested") << QByteArray(5000, '[') + QByteArray(5000, ']');
    // Valid JSON, but far bigger than any file of ours.
    QTest::addRow("oversized") << QByteArray(17 * 1024 * 1024, ' ') + "{}";
}

// A corrupt file loads as Corrupt, reads as empty and stays byte for byte as it was. Only the
// first write moves it aside to .corrompido and starts a new file without the old keys.
void TestFileRegistry::corruptFileIsPreservedAndMovedAside()
{
    QFETCH(QByteArray, contents);
    Fixture fixture;
    QVERIFY(fixture.Plant(contents));

    FileRegistry registry(fixture.Path());
    QCOMPARE(registry.State(), State::Corrupt);
    QVERIFY(!registry.ReadValue(Root::CurrentUser, "\\S", "A").has_value());
    QVERIFY(!registry.KeyExists(Root::CurrentUser, "\\S"));
    QVERIFY(!registry.OpenKey(Root::CurrentUser, "\\S", false));
    // Reading leaves it exactly as it was.
    QCOMPARE(fixture.Contents(), contents);
    QVERIFY(!QFileInfo::exists(fixture.Path() + ".corrompido"));

    std::string error;
    QVERIFY2(registry.WriteValue(Root::CurrentUser, Key, "Novo", Value(true), error), error.c_str());
    QCOMPARE(registry.State(), State::Loaded);
    QFile aside(fixture.Path() + ".corrompido");
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), contents);

    FileRegistry reader(fixture.Path());
    QCOMPARE(reader.State(), State::Loaded);
    QVERIFY(reader.ReadBool(Root::CurrentUser, Key, "Novo"));
    QVERIFY(!reader.KeyExists(Root::CurrentUser, "\\S"));
}

// A second corrupt file goes to .corrompido.2, so the one moved aside first is kept.
void TestFileRegistry::earlierEvidenceIsNotOverwritten()
{
    Fixture fixture;
    std::string error;
    QVERIFY(fixture.Plant("primeiro estrago"));
    QVERIFY(FileRegistry(fixture.Path()).WriteValue(Root::CurrentUser, Key, "A", Value(true), error));
    QVERIFY(fixture.Plant("segundo estrago"));
    QVERIFY(FileRegistry(fixture.Path()).WriteValue(Root::CurrentUser, Key, "A", Value(true), error));

    QFile first(fixture.Path() + ".corrompido");
    QFile second(fixture.Path() + ".corrompido.2");
    QVERIFY(first.open(QIODevice::ReadOnly));
    QVERIFY(second.open(QIODevice::ReadOnly));
    QCOMPARE(first.readAll(), QByteArray("primeiro estrago"));
    QCOMPARE(second.readAll(), QByteArray("segundo estrago"));
}

void TestFileRegistry::unreadableFileBlocksChanges()
{
    // A folder where the file should be: it cannot be read, so nothing may be
    // written over it either.
    Fixture fixture;
    QVERIFY(QDir().mkpath(fixture.Path()));
    QFile precious(fixture.Path() + "/precioso");
    QVERIFY(precious.open(QIODevice::WriteOnly));
    precious.close();
    FileRegistry registry(fixture.Path());
    // Reads are empty and every change fails with an error, leaving the folder and the file inside
    // it untouched.
    QCOMPARE(registry.State(), State::Unreadable);
    QVERIFY(!registry.ReadValue(Root::CurrentUser, Key, "A").has_value());
    std::string error;
    QVERIFY(!registry.WriteValue(Root::CurrentUser, Key, "A", Value(true), error));
    QVERIFY(!error.empty());
    QVERIFY(!registry.OpenKey(Root::CurrentUser, Key, true));
    QVERIFY(!registry.LastError().empty());
    QVERIFY(QFileInfo::exists(fixture.Path() + "/precioso"));
}

// A write that cannot finish must leave the old bytes, no temporary file and no change in memory.
// Its error stays in LastError until the next successful write clears both.
void TestFileRegistry::failedWriteKeepsTheOldFile()
{
    Fixture fixture;
    FileRegistry registry(fixture.Path());
    std::string error;
    QVERIFY(registry.WriteValue(Root::CurrentUser, Key, "A", Value(std::string("antigo")), error));
    const QByteArray before = fixture.Contents();

    // A file-size limit makes the write fail even for root, as a full disk would.
    bool written = true;
    {
        // A 4096-byte limit against a 100000-character value makes the write fail; the limit is
        // scoped to this block.
        const FileSizeLimit limit(4096);
        written = registry.WriteValue(Root::CurrentUser, Key, "B", Value(std::string(100000, 'x')), error);
    }

    QVERIFY(!written);
    QVERIFY2(QString::fromStdString(error).startsWith("Não foi possível gravar"), error.c_str());
    QCOMPARE(registry.LastError(), error);
    QCOMPARE(fixture.Contents(), before);
    QCOMPARE(fixture.Leftovers(), QStringList{"registro.json"});
    // Neither this instance nor a new one holds the value that was not stored.
    QVERIFY(!registry.ReadValue(Root::CurrentUser, Key, "B").has_value());
    QCOMPARE(registry.ReadString(Root::CurrentUser, Key, "A"), std::string("antigo"));
    FileRegistry reader(fixture.Path());
    QCOMPARE(reader.ReadString(Root::CurrentUser, Key, "A"), std::string("antigo"));
    QVERIFY(!reader.ReadValue(Root::CurrentUser, Key, "B").has_value());

    // And the next write goes through.
    QVERIFY(registry.WriteValue(Root::CurrentUser, Key, "B", Value(std::string("novo")), error));
    QVERIFY(error.empty());
    QVERIFY(registry.LastError().empty());
}

// A plain file sits where the folder should be. Writes and OpenKey with create fail, the error
// names the folder, and the file stays a file.
void TestFileRegistry::folderThatIsAFileFailsWithAReason()
{
    Fixture fixture;
    QFile blocker(fixture.Folder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FileRegistry registry(fixture.Path());
    std::string error;
    QVERIFY(!registry.WriteValue(Root::CurrentUser, Key, "A", Value(true), error));
    QVERIFY2(QString::fromStdString(error).contains(fixture.Folder()), error.c_str());
    QVERIFY(!registry.OpenKey(Root::CurrentUser, Key, true));
    QCOMPARE(registry.LastError(), error);
    QVERIFY(!registry.ReadValue(Root::CurrentUser, Key, "A").has_value());
    QVERIFY(QFileInfo(fixture.Folder()).isFile());
}

void TestFileRegistry::crashMidWriteLeavesACompleteFile()
{
    Fixture fixture;
    std::string error;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(FileRegistry(fixture.Path()).WriteValue(Root::CurrentUser, Key, "Texto", Value(CrashValue(0)), error));
    // Kill points spread over a few writes' time, however fast this disk is.
    const int window = int(std::max<qint64>(4, 3 * timer.elapsed() + 2));

    // A fixed seed makes the kill delays the same on every run.
    QRandomGenerator random(20240304);
    int lastSeen = 0;
    for (int round = 0; round < 100; ++round) {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Writes round after round until killed.
            FileRegistry writer(fixture.Path());
            std::string childError;
            for (int n = 1;; ++n) {
                if (!writer.WriteValue(Root::CurrentUser, Key, "Texto", Value(CrashValue(n)), childError))
                    ::_exit(1);
            }
        }
        // bounded(1, window) gives a sleep from 1 to window - 1 ms before the kill.
        QTest::qSleep(int(random.bounded(1, window)));
        ::kill(child, SIGKILL);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // The loop only ends by _exit(1), so exiting by itself means a write failed.
        QVERIFY2(WIFSIGNALED(status), "the writer stopped by itself");

        FileRegistry reader(fixture.Path());
        // After every kill the file must load whole and hold one complete value, and it must never
        // be moved aside as corrupt.
        QCOMPARE(reader.State(), State::Loaded);
        const std::string text = reader.ReadString(Root::CurrentUser, Key, "Texto");
        QVERIFY2(IsCrashValue(text), text.substr(0, 40).c_str());
        lastSeen = std::stoi(text);
        QVERIFY(!QFileInfo::exists(fixture.Path() + ".corrompido"));
    }
    // The seeding write stored 0 and every child writes n ≥ 1, so lastSeen is above 0 only if some
    // child's write landed.
    QVERIFY2(lastSeen > 0, "no write ever completed");

    // A temporary file left by a killed writer is cleared by the next change.
    QVERIFY(FileRegistry(fixture.Path()).WriteValue(Root::CurrentUser, Key, "Fim", Value(true), error));
    QCOMPARE(fixture.Leftovers(), QStringList{"registro.json"});
}

QTEST_GUILESS_MAIN(TestFileRegistry)
#include "tst_fileregistry.moc"
