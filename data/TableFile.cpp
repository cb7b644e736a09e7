#include "data/TableFile.h"

#include "core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TableFile {

namespace {

// The reason of a failed file operation, in the words our users read.
QString ErrorText(int error)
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
    default: return QStringLiteral("erro %1: %2").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

[[noreturn]] void WriteFailed(const QString& table, const QString& fileName, const QString& reason)
{
    throw EInOutError(QStringLiteral("%1: não foi possível gravar o arquivo \"%2\" (%3)").arg(table, fileName, reason));
}

// Closes the descriptor and removes the temporary file unless released.
class TemporaryFile {
public:
    TemporaryFile(int fd, QByteArray path) : m_fd(fd), m_path(std::move(path)) {}
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_path.isEmpty())
            ::unlink(m_path.constData());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int Fd() const { return m_fd; }
    const QByteArray& Path() const { return m_path; }
    // Closes the descriptor; answers the error number (0 when it went well).
    int Close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }
    void Release() { m_path.clear(); }

private:
    int m_fd;
    QByteArray m_path;
};

} // namespace

QString TemporaryPrefix(const QString& fileName)
{
    const QFileInfo info(fileName);
    return QLatin1Char('.') + info.fileName() + QStringLiteral(".tmp-");
}

void WriteAtomically(const QString& table, const QString& fileName, const std::string& bytes)
{
    if (fileName.isEmpty())
        WriteFailed(table, fileName, QStringLiteral("nome de arquivo vazio"));

    // A table file reached through a symbolic link is replaced where it lives.
    QFileInfo info(fileName);
    if (info.isSymLink()) {
        const QString target = info.symLinkTarget();
        if (!target.isEmpty())
            info = QFileInfo(target);
    }
    const QString folder = info.absolutePath();
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QString prefix = folder + QLatin1Char('/') + TemporaryPrefix(info.fileName());

    int fd = -1;
    QByteArray tempPath;
    for (int attempt = 0; fd < 0; ++attempt) {
        tempPath = QFile::encodeName(prefix + QString::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull, 36));
        fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt > 100))
            WriteFailed(table, fileName, ErrorText(errno));
    }
    TemporaryFile temp(fd, tempPath);

    // The new file keeps the permissions of the one it replaces.
    struct stat old {};
    if (::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode))
        (void)::fchmod(fd, old.st_mode & 07777);

    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            WriteFailed(table, fileName, ErrorText(errno));
        }
        data += written;
        left -= size_t(written);
    }
    if (::fsync(fd) != 0)
        WriteFailed(table, fileName, ErrorText(errno));
    if (const int error = temp.Close())
        WriteFailed(table, fileName, ErrorText(error));
    if (::rename(temp.Path().constData(), target.constData()) != 0)
        WriteFailed(table, fileName, ErrorText(errno));
    temp.Release();

    // Make the rename itself durable. A folder that cannot be synced (some
    // file systems refuse) still holds the complete new file.
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        (void)::fsync(folderFd);
        ::close(folderFd);
    }

    // Temporary files left by a save that was killed half-way hold a table's
    // worth of bytes each; they are never read, so clear them out.
    const QString stalePrefix = TemporaryPrefix(info.fileName());
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : entries) {
        if (name.startsWith(stalePrefix))
            ::unlink(QFile::encodeName(dir.filePath(name)).constData());
    }
}

} // namespace TableFile
