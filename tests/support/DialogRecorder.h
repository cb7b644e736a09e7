#pragma once

#include "core/UserDialogs.h"

#include <QList>
#include <QStringList>

#include <functional>

// Installs itself as the program's user dialogs for its lifetime: records
// every notice, box and question, and answers questions and password prompts
// from scripted queues (an unscripted question is answered with the default
// and recorded, so a test can see it was asked).
//
// Error boxes open once the failing handler has returned; reading the log
// shows the boxes still waiting first, so a test sees every error its last
// action raised.
class DialogRecorder final : public TUserDialogs {
public:
    enum class Kind { Notice, Info, Question, Error, PasswordPrompt, PasswordConfirmation };
    struct Entry {
        Kind kind;
        QString text;
    };

    DialogRecorder();
    ~DialogRecorder() override;
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    // Scripted answers, used in order.
    void AnswerYesNo(std::initializer_list<bool> answers);
    void AnswerPassword(std::initializer_list<bool> answers);
    bool DefaultYesNo = false;
    bool DefaultPassword = false;

    // While set, an error box stays "open" (events keep running, as under a
    // real modal box) until the condition holds or the time runs out.
    std::function<bool()> HoldErrorBoxUntil;
    int HoldTimeoutMs = 10000;
    bool HeldBoxTimedOut = false;

    const QList<Entry>& Log();
    QStringList Texts(Kind kind);
    QStringList Notices() { return Texts(Kind::Notice); }
    QStringList Infos() { return Texts(Kind::Info); }
    QStringList Questions() { return Texts(Kind::Question); }
    QStringList Errors() { return Texts(Kind::Error); }
    int PasswordPrompts() { return int(Texts(Kind::PasswordPrompt).size()); }
    void Clear() { m_log.clear(); }

    void NotifyUser(const QString& text) override;
    void ShowInfo(const QString& text) override;
    bool AskYesNo(const QString& text) override;
    void ShowError(const QString& text) override;
    bool AskSecurityPassword() override;
    bool ConfirmNewPassword(const QString& newPassword) override;

private:
    QList<Entry> m_log;
    QList<bool> m_yesNo;
    QList<bool> m_passwords;
};
