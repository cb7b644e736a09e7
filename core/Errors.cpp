#include "core/Errors.h"

#include "core/ThreadSteps.h"
#include "core/UserDialogs.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QThread>

namespace {

// Texts whose box is waiting or on screen (main thread only).
QSet<QString>& WaitingTexts()
{
    static QSet<QString> texts;
    return texts;
}

// The receiver of the queued boxes, so that they can be shown on their own
// without delivering anything else that waits in the event queue.
QObject* BoxQueue(bool create)
{
    static QPointer<QObject> queue;
    if (!queue && create)
        queue = new QObject(QCoreApplication::instance());
    return queue;
}

void ShowErrorLater(const QString& text)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        UserDialogs().ShowError(text);
        return;
    }
    if (QThread::currentThread() != app->thread()) {
        PostToMainThread([text] { ShowErrorLater(text); });
        return;
    }
    if (WaitingTexts().contains(text))
        return;
    WaitingTexts().insert(text);
    QMetaObject::invokeMethod(
        BoxQueue(true),
        [text] {
            // The text counts as waiting until its box is closed.
            const struct Closed {
                QString text;
                ~Closed() { WaitingTexts().remove(text); }
            } closed{text};
            UserDialogs().ShowError(text);
        },
        Qt::QueuedConnection);
}

} // namespace

Exception::Exception(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
{
}

QString ErrorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void HandleException()
{
    QString message;
    try {
        throw;
    } catch (const EAbort&) {
        return;
    } catch (const Exception& e) {
        message = e.Message();
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message = QStringLiteral("Erro desconhecido");
    }
    ShowErrorLater(ErrorBoxText(message));
}

void ShowPendingErrors()
{
    if (QObject* queue = BoxQueue(false))
        QCoreApplication::sendPostedEvents(queue, QEvent::MetaCall);
}

bool RunGuarded(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (...) {
        HandleException();
        return false;
    }
}
