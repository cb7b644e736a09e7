#pragma once

#include "platform/Platform.h"

#include <QString>

// The general options kept in the registry (starting with the session, the
// browser button, the splash) and what they really do on the desktop.
//
// The registry values stay exactly as the program has always written them,
// so its own reads keep working; beside them the start value keeps an
// autostart entry and the browser button a menu launcher, so the options do
// on Linux what their captions promise. Each file follows its registry state:
// it is written before the value and taken back when the value is refused,
// and removed only once the value is gone.
//
// Every operation compares before it writes: the security tick re-applies the
// start option every second, and an idle program must not write to the disk,
// while a hand edit of the value or of the file is mended on the next call.
//
// Refused writes raise the registry layer's error (Exception) or, for the
// files, EInOutError naming the file; a refused or needless deletion of a
// registry value or key passes silently, as it always has.
class TRegistryOptions final {
public:
    // `executable`: the running program's full path; empty means this
    // process's own.
    explicit TRegistryOptions(platform::IRegistry& registry, QString executable = {});

    // The "Pulsim" value of the machine's Run key holds the executable's full
    // path (Linux has no short 8.3 form of a path) and the autostart entry
    // starts it with the desktop session; off deletes both.
    void SetRunAtStartup(bool on);

    // The browser button key with its eight values, and the menu launcher
    // "Pulsim - Resumo da Conexão" starting `exec`. Without arguments:
    // the running executable and the two icons beside it.
    void InstallBrowserButton(const QString& exec, const QString& icon, const QString& hotIcon);
    void InstallBrowserButton();
    // Deletes the key whole, and the launcher with it.
    void RemoveBrowserButton();
    // Whether the key exists (the launcher follows the key).
    bool BrowserButtonInstalled();

    // "ShowSplash" under "\Software\Pulsim", a 32-bit integer 0 or 1.
    void WriteShowSplash(bool on);
    // The stored switch (an integer, or a true/false an older version wrote);
    // false when missing or when the key cannot be opened.
    bool ReadShowSplash();

    const QString& Executable() const { return m_executable; }
    // Where the desktop effects live.
    static QString AutostartFile();
    static QString LauncherFile();

private:
    QByteArray AutostartText() const;

    platform::IRegistry& m_registry;
    QString m_executable;
};
