/*
 * Tests that the dialogs hide a splash before showing an error box, and that in unattended mode
 * they never block. CapturedStandardError points the process's standard error at a temporary file
 * until it is read or destroyed. BoxCloser uses a zero-delay timer to close the message box that a
 * blocking call opens, and records the box's text. The unattended test pairs that capture with a
 * repeating watchdog timer that closes any modal window that appears.
 */
#include "app/AppDialogs.h"
#include "platform/fake/FakeSystemInfo.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// Standard error written into a file while it lives.
class CapturedStandardError {
public:
    CapturedStandardError()
    {
        m_file.open();
        // Flushing first keeps text buffered before the capture out of the file.
        std::fflush(stderr);
        // Keeps the original descriptor so Restore can put it back.
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~CapturedStandardError() { Restore(); }

    QByteArray Text()
    {
        // Restoring first flushes everything written into the file before it is read.
        Restore();
        QFile read(m_file.fileName());
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    }

private:
    void Restore()
    {
        // m_saved is -1 after the first restore, so the destructor does nothing after Text.
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

// Closes the next box that comes up and tells what it said.
class BoxCloser {
public:
    QString text;
    bool seen = false;

    BoxCloser()
    {
        // A zero timer fires only once an event loop runs, here the box's own modal loop, so it
        // sees the box ShowError opened.
        QTimer::singleShot(0, qApp, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen = true;
                text = box->text();
                box->close();
            }
        });
    }
};

} // namespace

class TestAppDialogs final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aBoxHidesTheSplash()
    {
        platform::FakeSystemInfo info;
        TAppDialogs dialogs(info);
        QWidget splash(nullptr, Qt::SplashScreen | Qt::WindowStaysOnTopHint);
        splash.show();
        dialogs.SetSplash(&splash);
        // It must exist before ShowError, which blocks until the box closes.
        BoxCloser closer;
        dialogs.ShowError(QStringLiteral("cdsAcessos: Missing data provider or data packet."));
        QVERIFY(closer.seen);
        QCOMPARE(closer.text, QStringLiteral("cdsAcessos: Missing data provider or data packet."));
        QVERIFY2(!splash.isVisible(), "an always-on-top splash would cover the box");
    }

    void unattendedNothingWaits()
    {
        // Ended by a signal or by the end of the session: no box opens, errors
        // and messages go to standard error, questions are answered No.
        platform::FakeSystemInfo info;
        TAppDialogs dialogs(info);
        bool prompted = false;
        dialogs.PasswordPrompt = [&] {
            prompted = true;
            return true;
        };
        dialogs.SetUnattended(true);
        QTimer watchdog;
        bool boxOpened = false;
        // Closing any modal window keeps a wrongly opened box from hanging the test, and flags it.
        QObject::connect(&watchdog, &QTimer::timeout, &watchdog, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                boxOpened = true;
                box->close();
            }
        });
        watchdog.start(10);

        CapturedStandardError captured;
        dialogs.ShowError(QStringLiteral("cdsAcessos: não foi possível gravar o arquivo."));
        dialogs.ShowInfo(QStringLiteral("Aviso qualquer."));
        QVERIFY(!dialogs.AskYesNo(QStringLiteral("Deseja realmente desativar o Pulsim ?")));
        QVERIFY(!dialogs.AskSecurityPassword());
        QVERIFY(!dialogs.ConfirmNewPassword(QStringLiteral("nova")));
        // Only the error and the message reach standard error, each with the prefix and a newline.
        QCOMPARE(captured.Text(), QByteArray("Pulsim: cdsAcessos: não foi possível gravar o arquivo.\n"
                                             "Pulsim: Aviso qualquer.\n"));
        QVERIFY(!prompted);
        QVERIFY(!boxOpened);
    }
};

QTEST_MAIN(TestAppDialogs)
#include "tst_appdialogs.moc"
