#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Desktop entry files of our own (the autostart entry, the menu launcher):
// their text, and keeping one in place, or away, with the program's one safe
// writer. Failures raise EInOutError naming the file and the reason.
namespace DesktopEntry {

struct TFields {
    QString Name;
    QString Comment;
    QString Program;    // full path of the program started, without arguments
    QString Icon;       // an icon name of the desktop's theme, or an icon file's full path
    QString Categories; // menu categories ("Network;Utility;"); empty for none
};

// The name of the program's own icon in the desktop's icon theme.
inline constexpr char IconName[] = "pulsim";

// The Icon value of the program's entries: the theme's name when the icon is
// installed in the desktop's icon theme (the package puts it there); else
// the full path of the "pulsim.png" beside the program in `programFolder`
// (a copy run from its own folder, the build tree), when there is one; else
// the name all the same, for a desktop to show its stand-in.
QString IconValue(const QString& programFolder);

// `program` as the Exec value of a desktop entry: quoted when it holds a
// character the desktop would read as a separator or a shell character, with
// the escapes a quoted argument and the file format each need.
QString ExecValue(const QString& program);

// The whole file for `fields`, UTF-8, one "[Desktop Entry]" group.
QByteArray Text(const TFields& fields);

// The folders the desktop looks in for the user's autostart entries and
// menu launchers ($XDG_CONFIG_HOME/autostart, $XDG_DATA_HOME/applications).
QString AutostartFolder();
QString ApplicationsFolder();

// The file's bytes; none when there is no file that can be read.
std::optional<QByteArray> Read(const QString& path);
// Makes the file hold `bytes`, creating its folders as needed.
void Write(const QString& path, const QByteArray& bytes);
// Removes the file; a file that is not there is no error.
void Remove(const QString& path);

} // namespace DesktopEntry
