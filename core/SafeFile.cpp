#include "core/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {

// While its contents are being written, a temporary file carries the sticky
// bit, which means nothing on a regular file. A file left behind by a write
// that was killed is recognised by it, so a copy a user made beside the file
// ("Config.cds.backup") is never taken for one.
constexpr mode_t InProgress = S_ISVTX;

// QSaveFile keeps a text of the first write that failed; the system's error
// number is what our own words are chosen by, so it is noted here, right
// after the failing call.
class TSaveFile final : public QSaveFile {
public:
    using QSaveFile::QSaveFile;
    int WriteError() const { return m_writeError; }

protected:
    qint64 writeData(const char* data, qint64 length) override
    {
        errno = 0;
        const qint64 written = QSaveFile::writeData(data, length);
        if (written != length && m_writeError == 0)
            m_writeError = errno != 0 ? errno : EIO;
        return written;
    }

private:
    int m_writeError = 0;
};

mode_t ModeOf(QFileDevice::Permissions permissions)
{
    mode_t mode = 0;
    const auto set = [&](QFileDevice::Permission permission, mode_t bit) {
        if (permissions.testFlag(permission))
            mode |= bit;
    };
    set(QFileDevice::ReadOwner, S_IRUSR);
    set(QFileDevice::WriteOwner, S_IWUSR);
    set(QFileDevice::ExeOwner, S_IXUSR);
    set(QFileDevice::ReadGroup, S_IRGRP);
    set(QFileDevice::WriteGroup, S_IWGRP);
    set(QFileDevice::ExeGroup, S_IXGRP);
    set(QFileDevice::ReadOther, S_IROTH);
    set(QFileDevice::WriteOther, S_IWOTH);
    set(QFileDevice::ExeOther, S_IXOTH);
    return mode;
}

// Where the file really lives: symbolic links followed, as QSaveFile does.
QFileInfo Target(const QString& fileName)
{
    QFileInfo info(fileName);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info;
}

// The temporary name QSaveFile gives a file when it cannot write an unnamed
// one: the file's name, a full stop and six letters.
bool IsTemporaryName(const QString& entry, const QString& name)
{
    if (entry.size() != name.size() + 7 || !entry.startsWith(name) || entry.at(name.size()) != QLatin1Char('.'))
        return false;
    for (qsizetype i = name.size() + 1; i < entry.size(); ++i) {
        const char16_t c = entry.at(i).unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

void SweepLeftovers(const QFileInfo& target)
{
    const QDir folder = target.absoluteDir();
    const QString name = target.fileName();
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (!IsTemporaryName(entry, name))
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(entry));
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & InProgress))
            ::unlink(path.constData());
    }
}

// The rename is durable only once the folder itself is on the disk. A folder
// that cannot be synced (some file systems refuse) still holds the new file.
void SyncFolder(const QFileInfo& target)
{
    const int fd = ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool SharedThroughGroup(const QString& dir)
{
    struct stat st {};
    return ::stat(QFile::encodeName(dir).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISGID) &&
           (st.st_mode & S_IWGRP);
}

bool MakeFolders(const QString& dir, int& error)
{
    const QStringList parts = dir.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = dir.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    for (const QString& part : parts) {
        if (!current.isEmpty() && !current.endsWith(QLatin1Char('/')))
            current += QLatin1Char('/');
        current += part;
        const QByteArray native = QFile::encodeName(current);
        if (::mkdir(native.constData(), 0700) == 0) {
            ::chmod(native.constData(), 0700);
            continue;
        }
        if (errno != EEXIST) {
            error = errno;
            return false;
        }
        struct stat st {};
        if (::stat(native.constData(), &st) != 0) {
            error = errno;
            return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            error = ENOTDIR;
            return false;
        }
    }
    return true;
}

QString ReasonText(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("Permissão negada");
    case ENOSPC: return QStringLiteral("Não há espaço disponível no dispositivo");
    case EDQUOT: return QStringLiteral("Cota de disco excedida");
    case EROFS: return QStringLiteral("Sistema de arquivos somente para leitura");
    case ENOENT: return QStringLiteral("Arquivo ou diretório inexistente");
    case ENOTDIR: return QStringLiteral("Não é um diretório");
    case EISDIR: return QStringLiteral("É um diretório");
    case EFBIG: return QStringLiteral("Arquivo muito grande");
    case EIO: return QStringLiteral("Erro de entrada/saída");
    case ENAMETOOLONG: return QStringLiteral("Nome de arquivo muito longo");
    case EMFILE:
    case ENFILE: return QStringLiteral("Arquivos abertos demais");
    case EBUSY: return QStringLiteral("Dispositivo ou recurso está ocupado");
    case EXDEV: return QStringLiteral("Link inválido entre dispositivos");
    case ELOOP: return QStringLiteral("Links simbólicos demais");
    default: return QStringLiteral("erro %1: %2").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

QString Write(const QString& fileName, QByteArrayView bytes, const TOptions& options)
{
    return Write(
        fileName,
        [bytes](QIODevice& out) {
            // A short write is noted by the file itself, with its reason.
            out.write(bytes.data(), bytes.size());
            return QString();
        },
        options);
}

QString Write(const QString& fileName, const TProducer& produce, const TOptions& options)
{
    if (fileName.isEmpty())
        return QStringLiteral("nome de arquivo vazio");
    const QFileInfo target = Target(fileName);
    if (target.isDir())
        return ReasonText(EISDIR);

    // The mode of the file being replaced, read here: QSaveFile copies it
    // through Qt's permissions, which give root's right to write a read-only
    // file to its owner.
    struct stat old {};
    const bool replacing =
        ::stat(QFile::encodeName(target.absoluteFilePath()).constData(), &old) == 0 && S_ISREG(old.st_mode);

    // Until it is committed, the file discards its temporary file on every
    // way out of here.
    TSaveFile file(fileName);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        if (errno != 0)
            return ReasonText(errno);
        if (target.exists() && !target.isWritable())
            return ReasonText(EACCES);
        return file.errorString();
    }

    const int fd = file.handle();
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return ReasonText(errno);
    // Forced permissions are in place before a single byte is written. A mark
    // left on the old file by a write killed right after its rename goes.
    mode_t mode = options.Permissions ? ModeOf(*options.Permissions)
                  : replacing         ? mode_t(old.st_mode & 07777 & ~InProgress)
                                      : mode_t(st.st_mode & 07777);
    // A writer's umask of 022 would lock the other members of a shared
    // folder out of the file from the next save on.
    if (!options.Permissions && SharedThroughGroup(target.absolutePath()))
        mode |= S_IRGRP | S_IWGRP;
    const bool marked = ::fchmod(fd, mode | InProgress) == 0;
    if (!marked && options.Permissions)
        return ReasonText(errno);

    const QString refused = produce(file);
    // A failed write is the cause of whatever the producer then made of it.
    if (file.WriteError() != 0)
        return ReasonText(file.WriteError());
    if (!refused.isEmpty())
        return refused;
    errno = 0;
    if (!file.flush())
        return ReasonText(file.WriteError() != 0 ? file.WriteError() : (errno != 0 ? errno : EIO));
    // QSaveFile syncs too, but ignores a failure; a file the disk did not take
    // must not replace the old one.
    if (::fsync(fd) != 0)
        return ReasonText(errno);

    // The mark stays on through the commit, which may pass through a named
    // temporary file too, and comes off the file in place. Should that fail,
    // the new file is complete all the same, its permissions as wanted: the
    // mark means nothing there, and the next write clears it.
    errno = 0;
    if (!file.commit())
        return errno != 0 ? ReasonText(errno) : file.errorString();
    if (marked)
        (void)::chmod(QFile::encodeName(target.absoluteFilePath()).constData(), mode);
    SyncFolder(target);
    if (options.SweepLeftovers)
        SweepLeftovers(target);
    return QString();
}

} // namespace SafeFile
