#pragma once

#include <QString>

// Puts the copy of a file shipped with the program (a resource such as
// ":/defaults/Dados/Config.cds") at `destination` when no file is there yet:
// its folder is created and the copy is left writable by its owner and
// readable by everyone (a copy of a resource starts read-only), and writable
// by the group in a folder shared through its group. A file that
// is already there is left alone. True when the file exists afterwards.
bool SeedShippedCopy(const QString& shipped, const QString& destination);
