#include "app/RegistryOptions.h"

#include "app/DesktopEntry.h"
#include "core/Errors.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <array>
#include <optional>
#include <string>
#include <utility>

namespace {

using platform::IRegistry;
using Value = IRegistry::Value;
constexpr IRegistry::Root Machine = IRegistry::Root::LocalMachine;

const std::string RunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::string RunValue = "Pulsim";
// The program's own identifier for its browser button; fixed, so that every
// version finds and removes the key an earlier one made.
const std::string BrowserButtonKey =
    "Software\\Microsoft\\Internet Explorer\\Extensions\\{DB9EF1EF-546D-4D6E-B21A-6722DF74572B}";
const std::string SplashKey = "\\Software\\Pulsim";
const std::string SplashValue = "ShowSplash";

const QString ButtonText = QStringLiteral("Pulsim - Resumo da Conexão");
const QString ButtonStatusText = QStringLiteral("Consultar valor dessa conexão...");

constexpr std::array<const char*, 8> BrowserButtonValues = {
    "ButtonText", "MenuText", "MenuStatusBar", "ClSid", "Default Visible", "Exec", "HotIcon", "Icon",
};
using TBrowserButtonState = std::array<std::optional<Value>, BrowserButtonValues.size()>;

TBrowserButtonState ReadBrowserButton(IRegistry& registry)
{
    TBrowserButtonState state;
    for (std::size_t i = 0; i < BrowserButtonValues.size(); ++i)
        state[i] = registry.ReadValue(Machine, BrowserButtonKey, BrowserButtonValues[i]);
    return state;
}

// Puts the key back as it was, as far as the store lets us; the error the
// caller is about to raise is the one the user needs to see.
void RestoreBrowserButton(IRegistry& registry, bool existed, const TBrowserButtonState& state)
{
    if (!existed) {
        registry.DeleteKey(Machine, BrowserButtonKey);
        return;
    }
    std::string ignored;
    for (std::size_t i = 0; i < BrowserButtonValues.size(); ++i) {
        if (state[i])
            registry.WriteValue(Machine, BrowserButtonKey, BrowserButtonValues[i], *state[i], ignored);
        else
            registry.DeleteValue(Machine, BrowserButtonKey, BrowserButtonValues[i]);
    }
}

// Puts a desktop file back as it was, as far as the disk lets us.
void RestoreFile(const QString& path, const std::optional<QByteArray>& before)
{
    try {
        if (before)
            DesktopEntry::Write(path, *before);
        else
            DesktopEntry::Remove(path);
    } catch (const Exception&) {
    }
}

[[noreturn]] void RaiseRegistryError(const std::string& error)
{
    throw Exception(QString::fromStdString(error));
}

} // namespace

TRegistryOptions::TRegistryOptions(platform::IRegistry& registry, QString executable)
    : m_registry(registry)
    , m_executable(executable.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(executable))
{
}

QString TRegistryOptions::AutostartFile()
{
    return DesktopEntry::AutostartFolder() + QStringLiteral("/pulsim.desktop");
}

QString TRegistryOptions::LauncherFile()
{
    return DesktopEntry::ApplicationsFolder() + QStringLiteral("/pulsim-resumo-da-conexao.desktop");
}

QByteArray TRegistryOptions::AutostartText() const
{
    return DesktopEntry::Text({
        QStringLiteral("Pulsim"),
        QStringLiteral("Registra cada conexão discada com pulsos, custo e economia"),
        m_executable,
        DesktopEntry::IconValue(QFileInfo(m_executable).absolutePath()),
        QString(),
    });
}

void TRegistryOptions::SetRunAtStartup(bool on)
{
    const QString file = AutostartFile();
    const std::optional<QByteArray> entry = DesktopEntry::Read(file);
    const std::optional<Value> stored = m_registry.ReadValue(Machine, RunKey, RunValue);

    if (on) {
        // The path as it is: Linux has no short (8.3) form of a path.
        const Value wanted = m_executable.toStdString();
        const QByteArray text = AutostartText();
        // The entry first: should it fail, the value has not yet promised
        // a start the desktop would not make.
        const bool entryWritten = entry != text;
        if (entryWritten)
            DesktopEntry::Write(file, text);
        if (stored == wanted)
            return;
        std::string error;
        if (!m_registry.WriteValue(Machine, RunKey, RunValue, wanted, error)) {
            if (entryWritten)
                RestoreFile(file, entry);
            RaiseRegistryError(error);
        }
        return;
    }

    // Off: the value goes first, and a value the store refused to delete
    // (silently, as ever) keeps its entry, so the two still agree.
    if (stored) {
        m_registry.DeleteValue(Machine, RunKey, RunValue);
        if (m_registry.ReadValue(Machine, RunKey, RunValue))
            return;
    }
    try {
        DesktopEntry::Remove(file);
    } catch (const Exception&) {
        if (stored) {
            std::string ignored;
            m_registry.WriteValue(Machine, RunKey, RunValue, *stored, ignored);
        }
        throw;
    }
}

void TRegistryOptions::InstallBrowserButton()
{
    const QString folder = QFileInfo(m_executable).absolutePath() + QLatin1Char('/');
    InstallBrowserButton(m_executable, folder + QStringLiteral("Pulsimcopb.ico"),
                         folder + QStringLiteral("Pulsimco.ico"));
}

void TRegistryOptions::InstallBrowserButton(const QString& exec, const QString& icon, const QString& hotIcon)
{
    const std::array<Value, BrowserButtonValues.size()> wanted = {
        ButtonText.toStdString(),
        ButtonText.toStdString(),
        ButtonStatusText.toStdString(),
        std::string("{1FBA04EE-3024-11d2-8F1F-0000F87ABD16}"),
        std::string("Yes"),
        exec.toStdString(),
        hotIcon.toStdString(),
        icon.toStdString(),
    };
    const QString launcher = LauncherFile();
    const std::optional<QByteArray> before = DesktopEntry::Read(launcher);
    const QByteArray text = DesktopEntry::Text({
        ButtonText,
        ButtonStatusText,
        exec,
        DesktopEntry::IconValue(QFileInfo(exec).absolutePath()),
        QStringLiteral("Network;Dialup;"),
    });
    const bool existed = m_registry.KeyExists(Machine, BrowserButtonKey);
    const TBrowserButtonState stored = ReadBrowserButton(m_registry);

    const bool launcherWritten = before != text;
    if (launcherWritten)
        DesktopEntry::Write(launcher, text);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (stored[i] == wanted[i])
            continue;
        std::string error;
        if (!m_registry.WriteValue(Machine, BrowserButtonKey, BrowserButtonValues[i], wanted[i], error)) {
            // Never half a button: what was written goes back, and the
            // launcher with it once the key is back as it was.
            RestoreBrowserButton(m_registry, existed, stored);
            if (launcherWritten && m_registry.KeyExists(Machine, BrowserButtonKey) == existed)
                RestoreFile(launcher, before);
            RaiseRegistryError(error);
        }
    }
}

void TRegistryOptions::RemoveBrowserButton()
{
    const bool existed = m_registry.KeyExists(Machine, BrowserButtonKey);
    const TBrowserButtonState stored = existed ? ReadBrowserButton(m_registry) : TBrowserButtonState{};
    if (existed) {
        // A refused deletion passes silently, and the launcher stays with
        // the key it belongs to.
        m_registry.DeleteKey(Machine, BrowserButtonKey);
        if (m_registry.KeyExists(Machine, BrowserButtonKey))
            return;
    }
    try {
        DesktopEntry::Remove(LauncherFile());
    } catch (const Exception&) {
        if (existed)
            RestoreBrowserButton(m_registry, true, stored);
        throw;
    }
}

bool TRegistryOptions::BrowserButtonInstalled()
{
    return m_registry.KeyExists(Machine, BrowserButtonKey);
}

void TRegistryOptions::WriteShowSplash(bool on)
{
    const Value wanted = std::int64_t(on ? 1 : 0);
    if (m_registry.ReadValue(Machine, SplashKey, SplashValue) == wanted)
        return;
    std::string error;
    if (!m_registry.WriteValue(Machine, SplashKey, SplashValue, wanted, error))
        RaiseRegistryError(error);
}

bool TRegistryOptions::ReadShowSplash()
{
    if (!m_registry.OpenKey(Machine, SplashKey, true))
        return false;
    return m_registry.ReadBool(Machine, SplashKey, SplashValue, false);
}
