/*
 * Stands in for the program's user dialogs during a test. The constructor installs the object and
 * the destructor removes it. Each override appends its Kind and text to the log, and questions
 * take scripted answers from the front of their queue, falling back to the default once it is
 * empty. Reads of the log first show pending errors.
 */
#include "tests/support/DialogRecorder.h"

#include "core/Errors.h"

#include <QTest>

DialogRecorder::DialogRecorder()
{
    SetUserDialogs(this);
}

DialogRecorder::~DialogRecorder()
{
    // Errors raised while this recorder was installed are its own.
    HoldErrorBoxUntil = nullptr;
    ShowPendingErrors();
    SetUserDialogs(nullptr);
}

void DialogRecorder::AnswerYesNo(std::initializer_list<bool> answers)
{
    // Appended, so answers not yet used stay ahead of the new ones.
    m_yesNo.append(QList<bool>(answers));
}

void DialogRecorder::AnswerPassword(std::initializer_list<bool> answers)
{
    m_passwords.append(QList<bool>(answers));
}

const QList<DialogRecorder::Entry>& DialogRecorder::Log()
{
    ShowPendingErrors();
    return m_log;
}

QStringList DialogRecorder::Texts(Kind kind)
{
    ShowPendingErrors();
    QStringList out;
    for (const Entry& e : m_log)
        if (e.kind == kind)
            out << e.text;
    return out;
}

void DialogRecorder::NotifyUser(const QString& text)
{
    m_log.append({Kind::Notice, text});
}

void DialogRecorder::ShowInfo(const QString& text)
{
    m_log.append({Kind::Info, text});
}

bool DialogRecorder::AskYesNo(const QString& text)
{
    m_log.append({Kind::Question, text});
    return m_yesNo.isEmpty() ? DefaultYesNo : m_yesNo.takeFirst();
}

void DialogRecorder::ShowError(const QString& text)
{
    m_log.append({Kind::Error, text});
    // qWaitFor keeps events running while it polls the condition; on a timeout only the flag
    // records it, and the call returns anyway.
    if (HoldErrorBoxUntil && !QTest::qWaitFor(HoldErrorBoxUntil, HoldTimeoutMs))
        HeldBoxTimedOut = true;
}

bool DialogRecorder::AskSecurityPassword()
{
    m_log.append({Kind::PasswordPrompt, QString()});
    return m_passwords.isEmpty() ? DefaultPassword : m_passwords.takeFirst();
}

bool DialogRecorder::ConfirmNewPassword(const QString& newPassword)
{
    m_log.append({Kind::PasswordConfirmation, newPassword});
    // This queue is shared with AskSecurityPassword, so prompts and confirmations consume answers
    // in the order they occur.
    return m_passwords.isEmpty() ? DefaultPassword : m_passwords.takeFirst();
}
