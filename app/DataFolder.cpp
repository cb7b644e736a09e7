#include "app/DataFolder.h"

#include "core/SafeFile.h"
#include "data/ShippedCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace DataFolder {

namespace {

const std::string NoticeKey = "\\Software\\Pulsim";
const std::string NoticeValue = "AvisoPastaDados";

// 0 when the account may make and replace files in `dir`, else why not.
int FolderRefusal(const QString& dir)
{
    const QByteArray native = QFile::encodeName(dir);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    return ::access(native.constData(), W_OK | X_OK) == 0 ? 0 : errno;
}

bool Usable(const QString& dir)
{
    return FolderRefusal(dir) == 0;
}

QString Quoted(const QString& path)
{
    return QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
}

QString ProblemText(const QString& refused, int error, const TCandidates& candidates)
{
    const QString elsewhere =
        QStringLiteral("Enquanto isso, esta conta usa uma pasta só sua, %1: seus acessos e configurações ficam "
                       "fora do registro comum.")
            .arg(Quoted(candidates.AccountDir));
    if (error == ENOENT && refused == candidates.MachineDir) {
        return QStringLiteral("A pasta de dados compartilhada deste computador, %1, não existe.\r\n%2\r\n\r\n"
                              "Para criá-la, um administrador deve reinstalar o pacote do Pulsim "
                              "(\"apt install --reinstall pulsim\").")
            .arg(Quoted(refused), elsewhere);
    }
    const QString account = candidates.Account.isEmpty() ? QStringLiteral("<conta>") : candidates.Account;
    return QStringLiteral("O Pulsim não pode gravar na pasta de dados compartilhada deste computador, %1 (%2).\r\n"
                          "%3\r\n\r\n"
                          "Para registrar esta conta junto com as outras, um administrador deve executar "
                          "\"adduser %4 pulsim\"; depois, saia da sessão e entre de novo.")
        .arg(Quoted(refused), SafeFile::ReasonText(error), elsewhere, account);
}

// A folder inside the machine-wide one, made so that every member of the
// group may add files to it, whatever the umask of the account making it.
void MakeSharedSubfolder(const QString& dir)
{
    const QByteArray native = QFile::encodeName(dir);
    if (::mkdir(native.constData(), 02775) == 0) {
        (void)::chmod(native.constData(), 02775);
        return;
    }
    // One made by an older run with a narrower umask is widened by its owner.
    struct stat st {};
    if (::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 02070) != 02070)
        (void)::chmod(native.constData(), (st.st_mode & 07777) | 02070);
}

// The help page describes the installed program: it follows the shipped one.
void FollowShippedCopy(const QString& shipped, const QString& destination)
{
    QFile source(shipped);
    if (!source.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = source.readAll();
    QFile current(destination);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
        return;
    current.close();
    QDir().mkpath(QFileInfo(destination).absolutePath());
    (void)SafeFile::Write(destination, bytes);
}

} // namespace

TCandidates ForThisProgram(const QString& account)
{
    const QString program = QCoreApplication::applicationDirPath();
    return {
        program,
        QDir::cleanPath(program + QStringLiteral("/../share/pulsim")),
        QStringLiteral("/var/lib/pulsim"),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Pulsim"),
        account,
    };
}

TChoice Choose(const TCandidates& candidates)
{
    const bool installed = !candidates.ShippedDir.isEmpty() && QFileInfo(candidates.ShippedDir).isDir();
    const QString seed = installed ? candidates.ShippedDir : QString();

    // The rule looks at Dados itself: a folder the program may write can hold
    // the tables even where the executable's folder is closed, and root, who
    // may write /usr/bin, must not fill it with tables.
    const QString besideDados = candidates.ProgramDir + QStringLiteral("/Dados");
    if (Usable(besideDados))
        return {TKind::Portable, candidates.ProgramDir, QString(), QString()};
    if (!installed && !QFileInfo::exists(besideDados) && Usable(candidates.ProgramDir))
        return {TKind::Portable, candidates.ProgramDir, QString(), QString()};

    int refusal = FolderRefusal(candidates.MachineDir);
    QString refused = candidates.MachineDir;
    if (refusal == 0) {
        // A Dados an account of the group cannot write (made by hand, or
        // before the folder was shared) locks it out just the same.
        const QString dados = candidates.MachineDir + QStringLiteral("/Dados");
        refusal = QFileInfo::exists(dados) ? FolderRefusal(dados) : 0;
        refused = dados;
    }
    if (refusal == 0)
        return {TKind::Machine, candidates.MachineDir, seed, QString()};
    return {TKind::Account, candidates.AccountDir, seed, ProblemText(refused, refusal, candidates)};
}

void Prepare(const TChoice& choice)
{
    switch (choice.Kind) {
    case TKind::Portable: break;
    case TKind::Account: QDir().mkpath(choice.Folder); break;
    case TKind::Machine:
        MakeSharedSubfolder(choice.Folder + QStringLiteral("/Dados"));
        MakeSharedSubfolder(choice.Folder + QStringLiteral("/Ajuda"));
        break;
    }
    if (choice.SeedDir.isEmpty())
        return;
    const QDir seed(choice.SeedDir);
    QDirIterator files(choice.SeedDir, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString shipped = files.next();
        const QString relative = seed.relativeFilePath(shipped);
        const QString destination = choice.Folder + QLatin1Char('/') + relative;
        if (relative.startsWith(QStringLiteral("Ajuda/")))
            FollowShippedCopy(shipped, destination);
        else
            SeedShippedCopy(shipped, destination);
    }
}

bool ShouldTell(platform::IRegistry& registry, const QString& problem)
{
    using Root = platform::IRegistry::Root;
    const std::string told = registry.ReadString(Root::CurrentUser, NoticeKey, NoticeValue);
    if (problem.isEmpty()) {
        // Solved: a new problem later is told again. Nothing is written
        // when there was nothing to forget.
        if (!told.empty())
            registry.DeleteValue(Root::CurrentUser, NoticeKey, NoticeValue);
        return false;
    }
    const std::string text = problem.toStdString();
    if (told == text)
        return false;
    std::string ignored;
    // A store that refuses the write only means the problem is told again
    // next time.
    registry.WriteValue(Root::CurrentUser, NoticeKey, NoticeValue, text, ignored);
    return true;
}

} // namespace DataFolder
