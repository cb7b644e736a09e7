#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <optional>

// Points the user's configuration and data folders (XDG_CONFIG_HOME and
// XDG_DATA_HOME) into a temporary folder for as long as it lives, so that
// whatever a test has written there for the desktop (autostart entries, menu
// launchers, the registry store) never reaches the real user's folders. The
// two folders are not created: code under test creates what it needs.
class ScopedXdgHome final {
public:
    ScopedXdgHome()
        : m_oldConfig(Saved("XDG_CONFIG_HOME"))
        , m_oldData(Saved("XDG_DATA_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigHome()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(DataHome()));
    }
    ~ScopedXdgHome()
    {
        Restore("XDG_CONFIG_HOME", m_oldConfig);
        Restore("XDG_DATA_HOME", m_oldData);
    }
    ScopedXdgHome(const ScopedXdgHome&) = delete;
    ScopedXdgHome& operator=(const ScopedXdgHome&) = delete;

    bool IsValid() const { return m_dir.isValid(); }
    QString Base() const { return m_dir.path(); }
    QString ConfigHome() const { return m_dir.filePath(QStringLiteral("config")); }
    QString DataHome() const { return m_dir.filePath(QStringLiteral("share")); }

private:
    static std::optional<QByteArray> Saved(const char* name)
    {
        return qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    }
    static void Restore(const char* name, const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

    QTemporaryDir m_dir;
    std::optional<QByteArray> m_oldConfig;
    std::optional<QByteArray> m_oldData;
};
