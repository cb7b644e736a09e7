#pragma once

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

// Replacing a file whole, so that a crash or a power cut at any instant leaves
// either the old or the new complete file under its name, never a torn one.
//
// The new contents go to a temporary file in the same folder (QSaveFile; an
// unnamed one where the file system allows), are flushed to the disk and take
// the name in one rename; the folder is then synced so that the new name
// survives a power cut as well. A file reached through a symbolic link is
// replaced where it lives. Whatever fails, the old file is untouched and no
// temporary file is left behind. Every writer of the program's files (the
// tables, the registry store, the report's PDF) goes through here.
namespace SafeFile {

struct TOptions {
    // The new file's permissions. Unset: those of the file it replaces, or the
    // usual ones (after the umask) for a new file; in a folder shared through
    // its group (see SharedThroughGroup) the group may always read and write
    // it, so that every member can replace what another one wrote.
    std::optional<QFileDevice::Permissions> Permissions;
    // Clears the temporary files that writes of this file left behind when
    // they were killed half-way. Off for a caller that cannot rule out another
    // process writing the same file at this moment.
    bool SweepLeftovers = true;
};

// Writes the new contents to `out` and answers an empty text; or answers why
// it gives up, and the old file stays.
using TProducer = std::function<QString(QIODevice& out)>;

// Replaces `fileName` with `bytes`, or with what `produce` writes. Answers why
// it failed, in the words our users read, or an empty text when the new file
// is in place.
[[nodiscard]] QString Write(const QString& fileName, QByteArrayView bytes, const TOptions& options = {});
[[nodiscard]] QString Write(const QString& fileName, const TProducer& produce, const TOptions& options = {});

// Creates the missing folders of `dir`, each private to the user (0700, as
// the desktop's rules for a user's own folders ask) whatever the umask says.
// Folders that already exist are left as they are. False with the system's
// error number in `error` when one cannot be made.
[[nodiscard]] bool MakeFolders(const QString& dir, int& error);

// A folder whose files belong to the members of its group: the set-group-id
// bit on (new files take the folder's group) and the group allowed to write.
// Files made there must be writable by the group whatever the writer's umask.
bool SharedThroughGroup(const QString& dir);

// The reason behind an error number of the system, in the words our users read.
QString ReasonText(int error);

} // namespace SafeFile
