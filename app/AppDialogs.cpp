/*
 * Notices go to a tray balloon when the system version and the tray icon allow it, and otherwise
 * to a hint window created on first use. They are dropped while an existing tray icon is hidden.
 * Each box is a modal QMessageBox and hides the splash before it opens. Once unattended mode is
 * set, no box opens: information and errors are written to standard error, questions return No,
 * and password prompts return false without calling the supplied callbacks.
 */
#include "app/AppDialogs.h"

#include "app/TrayIcon.h"
#include "app/uManualHint.h"

#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

Q_LOGGING_CATEGORY(lcNotices, "pulsim.notices", QtWarningMsg)

namespace {
const QString Title = QStringLiteral("Pulsim");
}

TAppDialogs::TAppDialogs(platform::ISystemInfo& systemInfo)
    : m_systemInfo(systemInfo)
{
}

TAppDialogs::~TAppDialogs() = default;

void TAppDialogs::SetTrayIcon(TTrayIcon* trayIcon)
{
    m_trayIcon = trayIcon;
}

TfrmManualHint* TAppDialogs::HintWindow()
{
    // Built only on the first call and owned by m_hint, so every later notice reuses the same
    // window.
    if (!m_hint)
        m_hint = std::make_unique<TfrmManualHint>();
    return m_hint.get();
}

bool TAppDialogs::UsesBalloons() const
{
    // The minor version is scaled down by 100 before it is added: major 4 with minor 10 gives 4.1,
    // which is refused, and major 5 with minor 0 gives 5.0, which passes. m_trayIcon is a
    // QPointer, so it reads as null once the icon is destroyed.
    const double version = m_systemInfo.MajorVersion() + m_systemInfo.MinorVersion() / 100.0;
    return version >= 4.9 && m_trayIcon && m_trayIcon->CanShowMessages();
}

void TAppDialogs::NotifyUser(const QString& text)
{
    // Only an icon that exists and is hidden suppresses the notice; with no tray icon set, the
    // notice still reaches the hint window.
    if (m_trayIcon && !m_trayIcon->Visible())
        return;
    qCInfo(lcNotices).noquote() << "notice:" << text;
    if (UsesBalloons())
        m_trayIcon->ShowBalloon(Title, text, 10000);
    else
        HintWindow()->ShowNotice(Title, text);
}

void TAppDialogs::MakeRoomForBox()
{
    if (m_splash)
        m_splash->hide();
}

void TAppDialogs::WriteToStandardError(const QString& text)
{
    // The line is encoded in the locale's 8-bit encoding. It is flushed at once so that it still
    // appears if the program ends right afterwards.
    const QByteArray line = (Title + QStringLiteral(": ") + text + QLatin1Char('\n')).toLocal8Bit();
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
}

void TAppDialogs::ShowInfo(const QString& text)
{
    if (m_unattended) {
        WriteToStandardError(text);
        return;
    }
    MakeRoomForBox();
    QMessageBox box(QMessageBox::Information, Title, text, QMessageBox::Ok);
    box.exec();
}

bool TAppDialogs::AskYesNo(const QString& text)
{
    if (m_unattended)
        return false;
    MakeRoomForBox();
    QMessageBox box(QMessageBox::Question, Title, text, QMessageBox::Yes | QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Sim"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Não"));
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void TAppDialogs::ShowError(const QString& text)
{
    if (m_unattended) {
        WriteToStandardError(text);
        return;
    }
    MakeRoomForBox();
    QMessageBox box(QMessageBox::Critical, Title, text, QMessageBox::Ok);
    box.exec();
}

bool TAppDialogs::AskSecurityPassword()
{
    // A callback that was never supplied counts as a refusal.
    if (m_unattended || !PasswordPrompt)
        return false;
    MakeRoomForBox();
    return PasswordPrompt();
}

bool TAppDialogs::ConfirmNewPassword(const QString& newPassword)
{
    if (m_unattended || !PasswordConfirmation)
        return false;
    MakeRoomForBox();
    return PasswordConfirmation(newPassword);
}
