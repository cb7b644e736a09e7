// Where the program keeps its data: beside a portable copy, in the machine's
// shared folder for an installed one, in the account's own folder (told once)
// when the shared one is closed to it; and that the members of the shared
// folder's group can replace each other's files.
//
// Permissions mean nothing to root, so the choice is made by a copy of this
// test run under another account (setpriv), with the folders laid out by the
// test as root.

#include "app/DataFolder.h"
#include "core/SafeFile.h"
#include "platform/fake/FakeRegistry.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::ReadBytes;
using testsupport::WriteBytes;

// The three ids serve as both uid and gid of a child, because RunText passes the same number to
// --reuid and --regid. Member and OtherMember are also given SharedGroup as their only
// supplementary group. Stranger has its groups cleared, so the machine folder's group bits never
// apply to it.
constexpr uid_t Member = 4243;
constexpr uid_t OtherMember = 4244;
constexpr uid_t Stranger = 4245;
// This is the group that MakeFolder gives the machine folder in the tests. A child gets it through
// --groups unless the child runs as Stranger.
constexpr gid_t SharedGroup = 4242;

// The parent compares these strings with the "kind" column of choice_data. "?" is reached only for
// a value outside the three enumerators, because every listed case returns.
const char* KindName(DataFolder::TKind kind)
{
    switch (kind) {
    case DataFolder::TKind::Portable: return "portable";
    case DataFolder::TKind::Machine: return "machine";
    case DataFolder::TKind::Account: return "account";
    }
    return "?";
}

// Run as "--choose <program> <shipped> <machine> <account> <name>": chooses,
// prepares, and prints the choice as JSON. As "--save <file> <text>": writes
// the file through the shared writer and prints its answer.
int ChildMode(int argc, char** argv)
{
    // Building the application gives arguments() with decoded paths. umask 022 would remove group
    // write from plainly created files and folders. So the later checks for 02775 folders and 0664
    // files pass only if the code under test sets those modes itself.
    QCoreApplication app(argc, argv);
    ::umask(022);
    const QStringList args = app.arguments();
    // Reading at(1) cannot go out of range, because main enters ChildMode only when argc > 1.
    // Seven arguments are this program, the flag, then program, shipped, machine, account folder
    // and name, passed to Choose in that order.
    if (args.at(1) == QLatin1String("--choose") && args.size() == 7) {
        const DataFolder::TChoice choice =
            DataFolder::Choose({args.at(2), args.at(3), args.at(4), args.at(5), args.at(6)});
        // Prepare runs in the child, as the chosen account, before the answer is printed. When the
        // child exits, the parent can inspect the seeded files as that account left them.
        DataFolder::Prepare(choice);
        const QJsonObject out{{QStringLiteral("kind"), QLatin1String(KindName(choice.Kind))},
                              {QStringLiteral("folder"), choice.Folder},
                              {QStringLiteral("seed"), choice.SeedDir},
                              {QStringLiteral("problem"), choice.Problem}};
        // Standard output is the only channel back to the parent, and RunAs parses it as JSON. Any
        // other text written to stdout would break the parse and leave an empty object.
        std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
        return 0;
    }
    if (args.at(1) == QLatin1String("--save") && args.size() == 4) {
        // The writer's returned text is printed as is. The parent treats an empty answer as
        // success.
        std::fputs(qPrintable(SafeFile::Write(args.at(2), args.at(3).toUtf8())), stdout);
        return 0;
    }
    // An unknown mode or a wrong argument count exits with 2. RunText turns any nonzero exit into
    // "<falhou>", which is neither JSON nor an empty answer, so every comparison on it fails.
    return 2;
}

// Masking with 07777 keeps the setuid, setgid and sticky bits, so a check against 02775 also
// proves the setgid bit. A failed stat gives mode_t(-1), which never equals an expected mode.
mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

// A failed stat gives gid_t(-1), so a missing file never matches SharedGroup.
gid_t GroupOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_gid : gid_t(-1);
}

// mkpath creates any missing parents with the running account's defaults. Only the last folder
// gets the requested owner, group and mode. The owner and group default to 0. The && chain stops
// at the first failing call and returns false.
bool MakeFolder(const QString& path, mode_t mode, uid_t owner = 0, gid_t group = 0)
{
    const QByteArray native = QFile::encodeName(path);
    return QDir().mkpath(path) && ::chown(native.constData(), owner, group) == 0 &&
           ::chmod(native.constData(), mode) == 0;
}

// How a row lays the folders out.
struct TLayout {
    bool installed = false;    // the shipped folder exists
    bool programOwned = false; // the account owns the program folder
    bool dadosBeside = false;  // a Dados open to all beside the program
    int machine = 0;           // 0: missing; else the machine folder's mode (root, shared group)
    bool closedDados = false;  // the machine folder holds a Dados only root may write
};

} // namespace

// This registration lets QTest::addColumn<TLayout> and QFETCH carry the struct through the data
// table.
Q_DECLARE_METATYPE(TLayout)

class TestDataFolder final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // init runs before every test function and before each data row, so each row gets a fresh
    // tree, and resetting the pointer removes the previous one. A new QTemporaryDir is 0700. The
    // chmod to 0755 lets the other accounts reach the folders inside it.
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        QCOMPARE(::chmod(QFile::encodeName(m_root->path()).constData(), 0755), 0);
    }

    // Each row gives a layout, the account that chooses, the expected kind, which of the three
    // folders must come back, and fragments that the problem text must all contain. For example,
    // "installed: an open Dados beside the program is still used" expects portable even though the
    // shipped folder and a 02775 machine folder exist.
    void choice_data()
    {
        QTest::addColumn<TLayout>("layout");
        QTest::addColumn<uint>("account");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("folder"); // program, machine or account
        QTest::addColumn<QStringList>("told");

        // The values are copied to uint because each streamed value must have exactly the type of
        // its column.
        const uint member = Member;
        const uint stranger = Stranger;
        QTest::addRow("portable: an open Dados beside a closed program folder")
            << TLayout{false, false, true, 0, false} << member << "portable"
            << "program" << QStringList();
        QTest::addRow("portable: a program folder the account may write")
            << TLayout{false, true, false, 02775, false} << member << "portable"
            << "program" << QStringList();
        QTest::addRow("installed: a writable program folder stays clean")
            << TLayout{true, true, false, 02775, false} << member << "machine"
            << "machine" << QStringList();
        QTest::addRow("installed: a member of the group shares the machine folder")
            << TLayout{true, false, false, 02775, false} << member << "machine"
            << "machine" << QStringList();
        QTest::addRow("installed: an open Dados beside the program is still used")
            << TLayout{true, false, true, 02775, false} << member << "portable"
            << "program" << QStringList();
        // Stranger has no supplementary group, so the 02775 machine folder is closed to it. The
        // expected text names the denied folder, a command to join the group with the name given
        // as the last argument, advice to sign in again, and the account folder used instead.
        QTest::addRow("installed: not a member")
            << TLayout{true, false, false, 02775, false} << stranger << "account"
            << "account"
            << QStringList{QStringLiteral("/var/pulsim\" (Permissão negada)"), QStringLiteral("\"adduser ana pulsim\""),
                           QStringLiteral("entre de novo"), QStringLiteral("/home/Pulsim\"")};
        QTest::addRow("installed: no machine folder")
            << TLayout{true, false, false, 0, false} << member << "account"
            << "account"
            << QStringList{QStringLiteral("/var/pulsim\", não existe"),
                           QStringLiteral("\"apt install --reinstall pulsim\""), QStringLiteral("/home/Pulsim\"")};
        // closedDados puts a root-owned 0755 Dados inside an otherwise open machine folder. The
        // problem must name that subfolder rather than the machine folder.
        QTest::addRow("installed: a Dados the group cannot write")
            << TLayout{true, false, false, 02775, true} << member << "account"
            << "account"
            << QStringList{QStringLiteral("/var/pulsim/Dados\" (Permissão negada)"), QStringLiteral("adduser ana")};
        // The folder is not installed and there is no machine folder, so there is nothing to seed
        // from. Only the "não existe" fragment is required.
        QTest::addRow("a closed copy that is not installed, no machine folder")
            << TLayout{false, false, false, 0, false} << member << "account"
            << "account" << QStringList{QStringLiteral("não existe")};
    }

    void choice()
    {
        QFETCH(TLayout, layout);
        QFETCH(uint, account);
        QFETCH(QString, kind);
        QFETCH(QString, folder);
        QFETCH(QStringList, told);
        // The check comes first, so a skipped run lays out no folders.
        RequireAccounts();

        const QString root = m_root->path();
        const QString program = root + QStringLiteral("/usr/bin");
        const QString shipped = root + QStringLiteral("/usr/share/pulsim");
        const QString machine = root + QStringLiteral("/var/pulsim");
        const QString own = root + QStringLiteral("/home/Pulsim");
        // The program folder is 0755 in every row. Only programOwned makes the choosing account
        // its owner, and so able to write there.
        QVERIFY(MakeFolder(program, 0755, layout.programOwned ? account : 0));
        if (layout.dadosBeside)
            QVERIFY(MakeFolder(program + QStringLiteral("/Dados"), 0777));
        if (layout.installed) {
            QVERIFY(WriteBytes(shipped + QStringLiteral("/Dados/Config.cds"), "configuração de fábrica"));
            QVERIFY(WriteBytes(shipped + QStringLiteral("/Ajuda/Pulsim.html"), "ajuda"));
        }
        if (layout.machine != 0)
            QVERIFY(MakeFolder(machine, mode_t(layout.machine), 0, SharedGroup));
        if (layout.closedDados)
            QVERIFY(MakeFolder(machine + QStringLiteral("/Dados"), 0755));
        // Only the parent of the account folder is created, and it is owned by the account. The
        // account folder itself must be made by the child, so it is absent unless that folder was
        // chosen.
        QVERIFY(MakeFolder(root + QStringLiteral("/home"), 0755, account));

        const QJsonObject got =
            RunAs(account, {QStringLiteral("--choose"), program, shipped, machine, own, QStringLiteral("ana")});
        QCOMPARE(got.value(QStringLiteral("kind")).toString(), kind);
        const QString expectedFolder = folder == QLatin1String("program")   ? program
                                       : folder == QLatin1String("machine") ? machine
                                                                            : own;
        QCOMPARE(got.value(QStringLiteral("folder")).toString(), expectedFolder);
        const QString problem = got.value(QStringLiteral("problem")).toString();
        // A row with no fragments demands an empty problem. Otherwise each fragment must appear,
        // and QVERIFY2 prints the whole text when one is missing.
        if (told.isEmpty())
            QCOMPARE(problem, QString());
        for (const QString& part : told)
            QVERIFY2(problem.contains(part), qPrintable(problem));
        // Only the program folder of a portable copy is left without seeding
        // from the installed files.
        const bool seeded = layout.installed && kind != QLatin1String("portable");
        QCOMPARE(got.value(QStringLiteral("seed")).toString(), seeded ? shipped : QString());
        if (seeded) {
            QCOMPARE(ReadBytes(expectedFolder + QStringLiteral("/Dados/Config.cds")),
                     QByteArray("configuração de fábrica"));
            QCOMPARE(ReadBytes(expectedFolder + QStringLiteral("/Ajuda/Pulsim.html")), QByteArray("ajuda"));
        }
        if (kind == QLatin1String("portable"))
            QVERIFY(!QFileInfo::exists(own));
        // A machine folder that was laid out but not chosen must still be empty afterwards. For
        // example, in the stranger row, choosing the account folder may not leave anything behind
        // in the machine folder.
        if (kind != QLatin1String("machine") && layout.machine != 0 && !layout.closedDados)
            QCOMPARE(QDir(machine).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // What one member of the group makes in the shared folder, another may
    // replace; a file another member made first is replaced too.
    void membersReplaceEachOthersFiles()
    {
        // The machine folder is 02775 with SharedGroup, and the program folder is root's, so each
        // member run is expected to choose machine.
        RequireAccounts();
        const QString root = m_root->path();
        const QString program = root + QStringLiteral("/usr/bin");
        const QString shipped = root + QStringLiteral("/usr/share/pulsim");
        const QString machine = root + QStringLiteral("/var/pulsim");
        QVERIFY(MakeFolder(program, 0755));
        QVERIFY(WriteBytes(shipped + QStringLiteral("/Dados/Tarifas.cds"), "tarifas"));
        QVERIFY(WriteBytes(shipped + QStringLiteral("/Ajuda/Pulsim.html"), "ajuda"));
        QVERIFY(MakeFolder(machine, 02775, 0, SharedGroup));
        // The account folder path lies in the test tree but is never created, since each member is
        // expected to choose machine.
        const QStringList choose{QStringLiteral("--choose"), program, shipped, machine, root + QStringLiteral("/x"),
                                 QStringLiteral("ana")};

        // Member's first run seeds the machine folder. The Dados and Ajuda subfolders it creates
        // must keep the setgid bit and SharedGroup, so files made in them later join the group
        // too.
        QCOMPARE(RunAs(Member, choose).value(QStringLiteral("kind")).toString(), QStringLiteral("machine"));
        for (const char* sub : {"/Dados", "/Ajuda"}) {
            QCOMPARE(ModeOf(machine + QLatin1String(sub)), mode_t(02775));
            QCOMPARE(GroupOf(machine + QLatin1String(sub)), SharedGroup);
        }
        const QString seeded = machine + QStringLiteral("/Dados/Tarifas.cds");
        const QString made = machine + QStringLiteral("/Dados/Acessos.cds");
        // The seeded file must be group-writable even though the child's umask is 022.
        QCOMPARE(ModeOf(seeded), mode_t(0664));
        QCOMPARE(RunText(Member, {QStringLiteral("--save"), made, QStringLiteral("primeiro")}), QString());

        // The other member starts later and writes both.
        QCOMPARE(RunAs(OtherMember, choose).value(QStringLiteral("kind")).toString(), QStringLiteral("machine"));
        // OtherMember writes both files: one seeded by Member's run and one saved by Member. An
        // empty answer from the writer means the write succeeded.
        QCOMPARE(RunText(OtherMember, {QStringLiteral("--save"), seeded, QStringLiteral("minhas tarifas")}), QString());
        QCOMPARE(RunText(OtherMember, {QStringLiteral("--save"), made, QStringLiteral("segundo")}), QString());
        // Member then writes over OtherMember's version, so replacement is shown in both
        // directions.
        QCOMPARE(RunText(Member, {QStringLiteral("--save"), made, QStringLiteral("terceiro")}), QString());
        QCOMPARE(ReadBytes(made), QByteArray("terceiro"));
        QCOMPARE(ReadBytes(seeded), QByteArray("minhas tarifas"));
        // After writes by both accounts, each file must still be 0664 in SharedGroup, so the next
        // member can write it again.
        for (const QString& file : {seeded, made}) {
            QCOMPARE(ModeOf(file), mode_t(0664));
            QCOMPARE(GroupOf(file), SharedGroup);
        }
    }

    // An upgrade brings new shipped files: the tables already in use stay the
    // users', the help page follows the installed program.
    void preparingAgainKeepsTheTablesAndRenewsTheHelp()
    {
        // This test runs as the current account and needs no other account, so it does not call
        // RequireAccounts.
        const QString shipped = m_root->filePath(QStringLiteral("share"));
        const QString data = m_root->filePath(QStringLiteral("data"));
        QVERIFY(WriteBytes(shipped + QStringLiteral("/Dados/Config.cds"), "configuração nova"));
        QVERIFY(WriteBytes(shipped + QStringLiteral("/Dados/Tarifas.cds"), "tarifas novas"));
        QVERIFY(WriteBytes(shipped + QStringLiteral("/Ajuda/Pulsim.html"), "ajuda nova"));
        QVERIFY(WriteBytes(data + QStringLiteral("/Dados/Config.cds"), "minha configuração"));
        QVERIFY(WriteBytes(data + QStringLiteral("/Ajuda/Pulsim.html"), "ajuda velha"));

        // The fields are, in order, kind, folder, seed folder and problem. The data folder already
        // holds Config.cds and an older help page, and Tarifas.cds exists only in the shipped
        // folder.
        DataFolder::Prepare({DataFolder::TKind::Account, data, shipped, QString()});
        QCOMPARE(ReadBytes(data + QStringLiteral("/Dados/Config.cds")), QByteArray("minha configuração"));
        QCOMPARE(ReadBytes(data + QStringLiteral("/Dados/Tarifas.cds")), QByteArray("tarifas novas"));
        QCOMPARE(ReadBytes(data + QStringLiteral("/Ajuda/Pulsim.html")), QByteArray("ajuda nova"));
    }

    void toldOncePerProblem_data()
    {
        // Each row lists the problem seen at successive starts. An empty string means no problem
        // at that start.
        QTest::addColumn<QStringList>("starts"); // the problem at each start ("" for none)
        QTest::addColumn<QList<bool>>("told");
        QTest::addRow("never a problem") << QStringList{QString(), QString()} << QList<bool>{false, false};
        QTest::addRow("the same problem is told once")
            << QStringList{QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("A")}
            << QList<bool>{true, false, false};
        QTest::addRow("a changed problem is told")
            << QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("B")}
            << QList<bool>{true, true, false};
        QTest::addRow("a problem back after being solved is told again")
            << QStringList{QStringLiteral("A"), QString(), QStringLiteral("A")} << QList<bool>{true, false, true};
    }

    // Each row uses a new FakeRegistry, so nothing remembered from an earlier row affects the
    // answers.
    void toldOncePerProblem()
    {
        QFETCH(QStringList, starts);
        QFETCH(QList<bool>, told);
        platform::FakeRegistry registry;
        QList<bool> got;
        for (const QString& problem : starts)
            got << DataFolder::ShouldTell(registry, problem);
        QCOMPARE(got, told);
        // Only rows with no problem at any start are checked here. They must leave the registry
        // unwritten.
        if (!starts.contains(QStringLiteral("A")) && !starts.contains(QStringLiteral("B")))
            QCOMPARE(registry.WriteCount(), 0); // an idle start writes nothing
    }

    // The registry rejects every write. The same problem is therefore expected to be told at both
    // starts.
    void toldAgainWhenTheStoreRefusedToRemember()
    {
        platform::FakeRegistry registry;
        registry.SetFailingWrites(true);
        QVERIFY(DataFolder::ShouldTell(registry, QStringLiteral("A")));
        QVERIFY(DataFolder::ShouldTell(registry, QStringLiteral("A")));
    }

private:
    // Root is needed to chown folders to the test ids and to let setpriv switch the child to them.
    // setpriv must be found on PATH.
    void RequireAccounts()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to lay out folders for other accounts and run as them");
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("needs setpriv (util-linux) to switch accounts");
    }

    // This test's own executable in a child mode, as account `uid` (a member
    // of the shared group unless it is the stranger). Its standard output.
    QString RunText(uint uid, const QStringList& args)
    {
        // The child is this same test executable, which main routes to ChildMode, running with the
        // uid as both its real and effective user and group. After 30 s, or on a nonzero exit, the
        // child's stderr is logged and "<falhou>" is returned.
        QProcess child;
        QStringList command{QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid)};
        command << (uid == Stranger ? QStringLiteral("--clear-groups")
                                    : QStringLiteral("--groups=%1").arg(SharedGroup));
        command << QCoreApplication::applicationFilePath() << args;
        child.start(QStringLiteral("setpriv"), command);
        if (!child.waitForFinished(30000) || child.exitCode() != 0) {
            qWarning("child failed: %s", child.readAllStandardError().constData());
            return QStringLiteral("<falhou>");
        }
        return QString::fromUtf8(child.readAllStandardOutput());
    }

    QJsonObject RunAs(uint uid, const QStringList& args)
    {
        // When the output is not valid JSON, object() is empty, so every value() read returns an
        // empty string and the comparisons fail.
        return QJsonDocument::fromJson(RunText(uid, args).toUtf8()).object();
    }

    std::unique_ptr<QTemporaryDir> m_root;
};

// The child modes are checked before QTest parses argv. A child process therefore runs only its
// mode and never the tests.
int main(int argc, char** argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--choose") == 0 || std::strcmp(argv[1], "--save") == 0))
        return ChildMode(argc, argv);
    QCoreApplication app(argc, argv);
    TestDataFolder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_datafolder.moc"
