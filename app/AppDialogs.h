#pragma once

#include "core/UserDialogs.h"
#include "platform/Platform.h"

#include <QPointer>

#include <functional>
#include <memory>

class QWidget;
class TfrmManualHint;
class TTrayIcon;

// The real user dialogs: notices as tray balloons (or the floating hint window
// where balloons cannot be shown), and the standard message boxes titled
// "Pulsim".
class TAppDialogs final : public TUserDialogs {
public:
    explicit TAppDialogs(platform::ISystemInfo& systemInfo);
    ~TAppDialogs() override;

    // The tray icon that carries balloons (none while it does not exist).
    void SetTrayIcon(TTrayIcon* trayIcon);
    // The floating hint window, created once at start and reused.
    TfrmManualHint* HintWindow();
    // The splash, which stays on top of everything: a box hides it, so the
    // splash never covers a box waiting for an answer.
    void SetSplash(QWidget* splash) { m_splash = splash; }

    // The program is being ended with nobody to answer (a termination
    // signal, the end of the desktop session): no box opens any more. Errors
    // and messages go to standard error, questions are answered No and
    // password prompts are refused.
    void SetUnattended(bool unattended) { m_unattended = unattended; }
    bool Unattended() const { return m_unattended; }

    // The password windows, supplied by the window layer.
    std::function<bool()> PasswordPrompt;
    std::function<bool(const QString&)> PasswordConfirmation;

    // True when a notice goes to a balloon: the system is recent enough (4.9
    // or more) and the notification area can show balloons.
    bool UsesBalloons() const;

    // A notice goes to a balloon, or to the floating hint window on a desktop
    // that cannot show balloons. With the tray icon hidden by the settings
    // it is not shown at all: a notice must not give the hidden program away.
    void NotifyUser(const QString& text) override;
    void ShowInfo(const QString& text) override;
    bool AskYesNo(const QString& text) override;
    void ShowError(const QString& text) override;
    bool AskSecurityPassword() override;
    bool ConfirmNewPassword(const QString& newPassword) override;

private:
    // Before any box: the splash goes.
    void MakeRoomForBox();
    static void WriteToStandardError(const QString& text);

    platform::ISystemInfo& m_systemInfo;
    QPointer<TTrayIcon> m_trayIcon;
    QPointer<QWidget> m_splash;
    std::unique_ptr<TfrmManualHint> m_hint;
    bool m_unattended = false;
};
