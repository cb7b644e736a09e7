#include "app/DesktopEntry.h"

#include "core/Errors.h"
#include "core/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace DesktopEntry {

namespace {

// No entry of ours comes near this; a bigger file is someone else's and
// differs from ours anyway.
constexpr qint64 MaxEntrySize = 64 * 1024;

// The escapes every text value of the file format needs, so that a line
// break or a backslash in the value cannot end it or change it.
QString EscapeValue(const QString& value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\': escaped += QStringLiteral("\\\\"); break;
        case u'\n': escaped += QStringLiteral("\\n"); break;
        case u'\t': escaped += QStringLiteral("\\t"); break;
        case u'\r': escaped += QStringLiteral("\\r"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

bool IsReserved(QChar c)
{
    return QStringView(u" \t\n\"'\\><~|&;$*?#`()").contains(c);
}

QString Quoted(const QString& path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

} // namespace

QString ExecValue(const QString& program)
{
    QString argument;
    const bool quote = std::any_of(program.begin(), program.end(), IsReserved);
    for (const QChar c : program) {
        // Inside quotes these four stand for themselves only behind a backslash.
        if (quote && QStringView(u"\"`$\\").contains(c))
            argument += QLatin1Char('\\');
        // A percent sign would start a field code.
        if (c == QLatin1Char('%'))
            argument += QLatin1Char('%');
        argument += c;
    }
    if (quote)
        argument = Quoted(argument);
    // The quoted argument is itself a text value of the file, escaped again:
    // a backslash in the path is written as four.
    return EscapeValue(argument);
}

QString IconValue(const QString& programFolder)
{
    const QString name = QString::fromLatin1(IconName);
    // Whoever installs the icon into the theme puts the scalable picture in,
    // a size every desktop's menus use, or both.
    const QStringList themed = {
        QStringLiteral("icons/hicolor/scalable/apps/") + name + QStringLiteral(".svg"),
        QStringLiteral("icons/hicolor/48x48/apps/") + name + QStringLiteral(".png"),
    };
    for (const QString& file : themed) {
        if (!QStandardPaths::locate(QStandardPaths::GenericDataLocation, file).isEmpty())
            return name;
    }
    const QFileInfo beside(QDir(programFolder), name + QStringLiteral(".png"));
    if (!programFolder.isEmpty() && beside.isFile())
        return beside.absoluteFilePath();
    return name;
}

QByteArray Text(const TFields& fields)
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n");
    text += QStringLiteral("Name=") + EscapeValue(fields.Name) + QLatin1Char('\n');
    if (!fields.Comment.isEmpty())
        text += QStringLiteral("Comment=") + EscapeValue(fields.Comment) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + ExecValue(fields.Program) + QLatin1Char('\n');
    text += QStringLiteral("Icon=") + EscapeValue(fields.Icon) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    if (!fields.Categories.isEmpty())
        text += QStringLiteral("Categories=") + EscapeValue(fields.Categories) + QLatin1Char('\n');
    return text.toUtf8();
}

QString AutostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString ApplicationsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
}

std::optional<QByteArray> Read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(MaxEntrySize + 1);
}

void Write(const QString& path, const QByteArray& bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    int error = 0;
    if (!SafeFile::MakeFolders(folder, error))
        throw EInOutError(QStringLiteral("Não foi possível criar a pasta %1 para o arquivo %2: %3.")
                              .arg(Quoted(folder), Quoted(path), SafeFile::ReasonText(error)));
    const QString reason = SafeFile::Write(path, bytes);
    if (!reason.isEmpty())
        throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo %1: %2.").arg(Quoted(path), reason));
}

void Remove(const QString& path)
{
    // Below a missing folder, or a file where a folder would be, there is
    // nothing to remove either.
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT || errno == ENOTDIR)
        return;
    const int error = errno;
    throw EInOutError(
        QStringLiteral("Não foi possível remover o arquivo %1: %2.").arg(Quoted(path), SafeFile::ReasonText(error)));
}

} // namespace DesktopEntry
