#include "app/Application.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// Run as "--stuck-after-signals": a copy of the application that never
// returns to its event loop (as a way out stuck in a save would), so only
// the signals' own rule can end it.
int StuckAfterSignals(int argc, char** argv)
{
    TApplication app(argc, argv);
    app.QuitOnTerminationSignals();
    std::puts("ready");
    std::fflush(stdout);
    for (int second = 0; second < 30; ++second)
        ::sleep(1);
    return 3;
}

bool QtTranslationsInstalled()
{
    return QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_pt_BR.qm"));
}

} // namespace

class TestApplication final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void captionsAreLeftAsTheyAre()
    {
        // Qt appends the application's display name to every caption; the
        // program sets none, so what it reports is the plain name, whatever
        // that is.
        QCOMPARE(QGuiApplication::applicationName(), QStringLiteral("Pulsim"));
        QCoreApplication::setApplicationName(QStringLiteral("outro"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("outro"));
        QCoreApplication::setApplicationName(QStringLiteral("Pulsim"));
    }

    void qtDialogsSpeakPortuguese()
    {
        if (!QtTranslationsInstalled())
            QSKIP("Qt's pt_BR translations are not installed (Debian package qt6-translations-l10n)");
        QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("Salvar"));
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));

        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Salvar como"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text(),
                 QStringLiteral("&Nome do arquivo:"));
    }

    void secondSignalEndsAtOnce()
    {
        QProcess copy;
        copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--stuck-after-signals")});
        QVERIFY(copy.waitForReadyRead(10000));
        QCOMPARE(copy.readLine().trimmed(), QByteArray("ready"));

        ::kill(pid_t(copy.processId()), SIGTERM);
        QVERIFY2(!copy.waitForFinished(300), "the first signal asks the event loop to end; it does not kill");
        ::kill(pid_t(copy.processId()), SIGTERM);
        QVERIFY(copy.waitForFinished(2000));
        QCOMPARE(copy.exitStatus(), QProcess::CrashExit);
    }

    void firstSignalEndsTheEventLoop()
    {
        // Last: from here on, this test's own process has the signals' default action.
        auto& app = static_cast<TApplication&>(*QCoreApplication::instance());
        app.QuitOnTerminationSignals();
        QSignalSpy signalled(&app, &TApplication::TerminationSignalled);
        QVERIFY(!app.TerminationRequested());
        ::raise(SIGHUP);
        QTRY_VERIFY(app.TerminationRequested());
        QCOMPARE(signalled.count(), 1);
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--stuck-after-signals") == 0)
        return StuckAfterSignals(argc, argv);
    TApplication app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
