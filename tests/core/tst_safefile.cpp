// The one safe way the program writes a file: what replaces what, with which
// permissions, what a failure answers and leaves, and which leftovers of
// killed writes are cleared (and which look-alikes are not).

#include "core/SafeFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(std::optional<QFileDevice::Permissions>)

namespace {

using testsupport::ReadBytes;

// A file with `bytes` and exactly `mode`, whatever the umask.
bool Plant(const QString& path, const QByteArray& bytes, mode_t mode = 0644)
{
    // The result is false if either the write or the chmod fails, so one QVERIFY by the caller
    // covers both.
    return testsupport::WriteBytes(path, bytes) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    // lstat reports on a symbolic link itself rather than on its target. Masking with 07777 keeps
    // the set-id and sticky bits along with the permissions, and a failed lstat gives all ones,
    // which matches no expected mode.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

QStringList Entries(const QString& folder)
{
    // Hidden and system entries are listed too, so a leftover temporary file cannot escape the
    // comparison, and sorting by name makes two listings comparable.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What a failure row sets up in the folder, and how the write is done.
enum class Setup { MissingFolder, FolderIsAFile, TargetIsAFolder, FileSizeLimit, EmptyName };
enum class How { Bytes, SmallWrites, ProducerGivesUp, ProducerGivesUpAfterAFailedWrite };

} // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(How)

class TestSafeFile final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each test function and data row gets a new temporary folder. Replacing the pointer removes
    // the previous folder, so no test sees another's files.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void replacesTheWholeFile_data()
    {
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("a new file") << QByteArray() << QByteArray("{\"novo\":1}\n");
        // A short write over a long file must leave no tail of the old 100000 bytes.
        QTest::addRow("over a longer file") << QByteArray(100000, 'x') << QByteArray("curto");
        QTest::addRow("over a shorter file") << QByteArray("curto") << QByteArray(100000, 'y');
        QTest::addRow("empty contents") << QByteArray("antigo") << QByteArray();
    }

    void replacesTheWholeFile()
    {
        QFETCH(QByteArray, old);
        QFETCH(QByteArray, bytes);
        const QString path = m_dir->filePath(QStringLiteral("Tabela.cds"));
        // An empty old value means no file is planted, so the write has to create it.
        if (!old.isEmpty())
            QVERIFY(Plant(path, old));
        // An empty answer means success; a failure answers with its reason text instead.
        QCOMPARE(SafeFile::Write(path, bytes), QString());
        QVERIFY(QFileInfo(path).isFile());
        QCOMPARE(ReadBytes(path), bytes);
        // Only the target remains in the folder, so nothing the write used on the way is left
        // behind.
        QCOMPARE(Entries(m_dir->path()), QStringList{QStringLiteral("Tabela.cds")});
    }

    void permissions_data()
    {
        QTest::addColumn<int>("folder");   // the mode of the folder holding the file
        QTest::addColumn<int>("existing"); // -1: no file yet
        QTest::addColumn<int>("mask");
        QTest::addColumn<std::optional<QFileDevice::Permissions>>("forced");
        QTest::addColumn<int>("expected");
        const std::optional<QFileDevice::Permissions> none;
        const std::optional<QFileDevice::Permissions> ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QTest::addRow("new file follows the umask") << 0700 << -1 << 022 << none << 0644;
        QTest::addRow("replaced file keeps its mode") << 0700 << 0640 << 022 << none << 0640;
        // A file nobody may write is still replaced, and its mode is carried over to the new file.
        QTest::addRow("a read-only file stays read-only") << 0700 << 0444 << 022 << none << 0444;
        // The sticky bit is the mark a write in progress carries, so a file that already bears it
        // comes out without it: 01644 becomes 0644.
        QTest::addRow("a mark left on the file itself goes") << 0700 << 01644 << 022 << none << 0644;
        QTest::addRow("forced on a new file, umask 0") << 0700 << -1 << 0 << ownerOnly << 0600;
        QTest::addRow("forced over a wider file") << 0700 << 0666 << 0 << ownerOnly << 0600;
        // A folder shared by the members of its group: whoever writes, the
        // others may replace the file next.
        QTest::addRow("shared folder, new file") << 02775 << -1 << 022 << none << 0664;
        // Even under umask 077 the new file gets group read and write, 0660, because the shared
        // folder's group access outweighs the umask.
        QTest::addRow("shared folder, new file, umask 077") << 02775 << -1 << 077 << none << 0660;
        // A replaced file keeps its mode, except that the shared folder adds group write: 0644
        // becomes 0664.
        QTest::addRow("shared folder, replaced file gains group write") << 02775 << 0644 << 022 << none << 0664;
        // Permissions given in the options win over the folder's sharing.
        QTest::addRow("shared folder, forced permissions hold") << 02775 << -1 << 022 << ownerOnly << 0600;
        // The folder needs both the set-group-id bit and group write; either one alone leaves the
        // plain umask result.
        QTest::addRow("set-group-id without group write shares nothing") << 02755 << -1 << 022 << none << 0644;
        QTest::addRow("group write without set-group-id shares nothing") << 0775 << -1 << 022 << none << 0644;
    }

    void permissions()
    {
        QFETCH(int, folder);
        QFETCH(int, existing);
        QFETCH(int, mask);
        QFETCH(std::optional<QFileDevice::Permissions>, forced);
        QFETCH(int, expected);
        if (existing == 0444 && ::geteuid() != 0)
            QSKIP("only root may replace a file it cannot write");
        const QString dir = m_dir->filePath(QStringLiteral("pasta"));
        QVERIFY(QDir().mkdir(dir));
        // The mode is set with chmod after mkdir, so the umask cannot trim the set-group-id and
        // group bits the row asks for.
        QCOMPARE(::chmod(QFile::encodeName(dir).constData(), mode_t(folder)), 0);
        const QString path = dir + QStringLiteral("/registro.json");
        if (existing >= 0)
            QVERIFY(Plant(path, "antigo", mode_t(existing)));
        // The row's umask is applied only after the folder and the old file exist, so it bears on
        // the write alone.
        const ScopedUmask scopedUmask{mode_t(mask)};
        SafeFile::TOptions options;
        // An empty optional leaves the mode to the rules the rows above describe.
        options.Permissions = forced;
        QCOMPARE(SafeFile::Write(path, QByteArray("novo"), options), QString());
        // Exactly the mode: the mark of a write in progress never stays.
        QCOMPARE(ModeOf(path), mode_t(expected));
        QCOMPARE(ReadBytes(path), QByteArray("novo"));
    }

    void replacesWhereASymbolicLinkPoints()
    {
        const QString real = m_dir->filePath(QStringLiteral("dados/Config.cds"));
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("dados"))));
        QVERIFY(Plant(real, "antigo"));
        const QString link = m_dir->filePath(QStringLiteral("Config.cds"));
        QVERIFY(QFile::link(real, link));
        // Writing through the link replaces the contents of the file it points to, and the link
        // stays in place rather than becoming a regular file.
        QCOMPARE(SafeFile::Write(link, QByteArray("novo")), QString());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(ReadBytes(real), QByteArray("novo"));
    }

    void failures_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<How>("how");
        QTest::addColumn<QString>("reason");
        QTest::addRow("folder missing") << Setup::MissingFolder << How::Bytes << "Arquivo ou diretório inexistente";
        QTest::addRow("folder path through a file") << Setup::FolderIsAFile << How::Bytes << "Não é um diretório";
        QTest::addRow("a folder where the file goes") << Setup::TargetIsAFolder << How::Bytes << "É um diretório";
        QTest::addRow("disk limit, one write") << Setup::FileSizeLimit << How::Bytes << "Arquivo muito grande";
        QTest::addRow("disk limit, many small writes")
            << Setup::FileSizeLimit << How::SmallWrites << "Arquivo muito grande";
        QTest::addRow("the producer gives up") << Setup::FileSizeLimit << How::ProducerGivesUp << "desisti";
        QTest::addRow("a failed write is the cause, not what the producer says")
            << Setup::FileSizeLimit << How::ProducerGivesUpAfterAFailedWrite << "Arquivo muito grande";
        QTest::addRow("no name") << Setup::EmptyName << How::Bytes << "nome de arquivo vazio";
    }

    void failures()
    {
        QFETCH(Setup, setup);
        QFETCH(How, how);
        QFETCH(QString, reason);

        const QString folder = m_dir->filePath(QStringLiteral("Dados"));
        QVERIFY(QDir().mkpath(folder));
        QString path = folder + QStringLiteral("/Acessos.cds");
        // These 5000 bytes of old contents must be found intact afterwards, whatever path the
        // write was given.
        const QByteArray old(5000, 'a');
        QVERIFY(Plant(path, old));
        switch (setup) {
        case Setup::MissingFolder: path = folder + QStringLiteral("/nenhuma/Acessos.cds"); break;
        // Appending a name to the existing file's path turns the folder part of the path into a
        // regular file.
        case Setup::FolderIsAFile: path += QStringLiteral("/Acessos.cds"); break;
        case Setup::TargetIsAFolder:
            path = folder + QStringLiteral("/Pasta.cds");
            // A folder with something inside stands where the file should go.
            QVERIFY(QDir().mkpath(path + QStringLiteral("/dentro")));
            break;
        case Setup::EmptyName: path.clear(); break;
        case Setup::FileSizeLimit: break;
        }
        // The listing is taken after the setup, so the folder made for TargetIsAFolder counts as
        // already present.
        const QStringList before = Entries(folder);

        const QByteArray bytes(64 * 1024, 'n');
        std::optional<FileSizeLimit> limit;
        if (setup == Setup::FileSizeLimit)
            limit.emplace(rlim_t(old.size() + 1000));
        QString answer;
        switch (how) {
        case How::Bytes: answer = SafeFile::Write(path, bytes); break;
        case How::SmallWrites:
            answer = SafeFile::Write(path, [&](QIODevice& out) {
                for (int i = 0; i < bytes.size(); i += 100)
                    out.write(bytes.constData() + i, 100);
                // The producer does not check its writes, yet the failure must still be caught and
                // returned as the answer.
                return QString();
            });
            break;
        case How::ProducerGivesUp:
            answer = SafeFile::Write(path, [](QIODevice& out) {
                // These few bytes stay under the limit, so the producer's own text is the only
                // failure and becomes the answer.
                out.write("um começo");
                return QStringLiteral("desisti");
            });
            break;
        case How::ProducerGivesUpAfterAFailedWrite:
            answer = SafeFile::Write(path, [&](QIODevice& out) {
                out.write(bytes);
                return QStringLiteral("o documento não pôde ser concluído");
            });
            break;
        }
        // The limit is lifted before the checks, so nothing after the write runs under it.
        limit.reset();

        QCOMPARE(answer, reason);
        // This reads the original path whatever path the row wrote to, because no failure may
        // touch the existing file.
        QCOMPARE(ReadBytes(folder + QStringLiteral("/Acessos.cds")), old);
        QCOMPARE(Entries(folder), before); // no temporary file left behind
    }

    void leftoversOfKilledWrites_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("sweep");
        QTest::addColumn<bool>("cleared");
        // Only a marked file named after the target, plus a dot and six characters, counts as a
        // killed write's leftover and is removed.
        QTest::addRow("a killed write's file") << "Acessos.cds.KfAGMx" << true << true << true;
        QTest::addRow("a user's copy with a six-letter suffix") << "Acessos.cds.backup" << false << true << false;
        // A write sweeps the leftovers of its own target only, so those of Usuarios.cds stay.
        QTest::addRow("another file's leftover") << "Usuarios.cds.KfAGMx" << true << true << false;
        // Seven characters after the dot make a different shape, so this file is kept even though
        // it is marked.
        QTest::addRow("a marked file of another shape") << "Acessos.cds.KfAGMx1" << true << true << false;
        QTest::addRow("sweeping switched off") << "Acessos.cds.KfAGMx" << true << false << false;
    }

    void leftoversOfKilledWrites()
    {
        QFETCH(QString, entry);
        QFETCH(bool, marked);
        QFETCH(bool, sweep);
        QFETCH(bool, cleared);
        const QString planted = m_dir->filePath(entry);
        // The mark is the sticky bit: marked entries are planted with 01644 and the others with
        // 0644.
        QVERIFY(Plant(planted, "meio arquivo", marked ? 01644 : 0644));
        SafeFile::TOptions options;
        options.SweepLeftovers = sweep;
        QCOMPARE(SafeFile::Write(m_dir->filePath(QStringLiteral("Acessos.cds")), QByteArray("novo"), options),
                 QString());
        QCOMPARE(QFileInfo::exists(planted), !cleared);
    }

    // What makes a killed write's file recognisable: the mark it carries while
    // the contents are written.
    void markedWhileBeingWritten()
    {
        mode_t during = 0;
        const QString path = m_dir->filePath(QStringLiteral("Acessos.cds"));
        QCOMPARE(SafeFile::Write(path,
                                 [&](QIODevice& out) {
                                     struct stat st {};
                                     // The mode is read through the open handle while the producer
                                     // runs, so it is the mode of the file being written, not of
                                     // the target. If the device is not a file, during stays 0 and
                                     // the check below fails.
                                     if (auto* file = qobject_cast<QFileDevice*>(&out);
                                         file && ::fstat(file->handle(), &st) == 0)
                                         during = st.st_mode & 07777;
                                     return QString();
                                 }),
                 QString());
        // When the bit is missing, the message prints the mode that was seen, in octal.
        QVERIFY2(during & S_ISVTX, qPrintable(QString::number(during, 8)));
        // Once the write is done, the mark is gone from the file now in place.
        QVERIFY(!(ModeOf(path) & S_ISVTX));
    }

    void makeFolders()
    {
        // New folders are private whatever the umask; one already there keeps its mode.
        const ScopedUmask scopedUmask{0};
        const QString kept = m_dir->filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(kept));
        QVERIFY(::chmod(QFile::encodeName(kept).constData(), 0755) == 0);
        int error = 0;
        // A doubled slash and a trailing slash are both accepted, and the two missing levels are
        // created.
        QVERIFY(SafeFile::MakeFolders(kept + QStringLiteral("/autostart//novo/"), error));
        QCOMPARE(ModeOf(kept), mode_t(0755));
        QCOMPARE(ModeOf(kept + QStringLiteral("/autostart")), mode_t(0700));
        QCOMPARE(ModeOf(kept + QStringLiteral("/autostart/novo")), mode_t(0700));
        // Calling again on a folder that already exists succeeds.
        QVERIFY(SafeFile::MakeFolders(kept + QStringLiteral("/autostart"), error));

        // A file in the way is named as such.
        QVERIFY(Plant(m_dir->filePath(QStringLiteral("arquivo")), "x"));
        QVERIFY(!SafeFile::MakeFolders(m_dir->filePath(QStringLiteral("arquivo/pasta")), error));
        // The failed call fills in error, which is compared through ReasonText so that the number
        // is checked by its text.
        QCOMPARE(SafeFile::ReasonText(error), SafeFile::ReasonText(ENOTDIR));
    }

private:
    // Owned here and replaced by init before each test.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
