#include "app/AppDialogs.h"
#include "app/Application.h"
#include "app/Artwork.h"
#include "app/DataFolder.h"
#include "app/RegistryOptions.h"
#include "app/SingleInstance.h"
#include "app/TrayIcon.h"
#include "app/uEngine.h"
#include "app/uSplash.h"
#include "app/uUtil.h"
#include "components/HKProgressBr.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "core/UserDialogs.h"
#include "data/uDM.h"
#include "platform/linux/DialUpRunFolder.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/SerialFolders.h"
#include "ui/WindowHub.h"
#include "ui/uProgressForm.h"
#include "ui/uSenhaSeguranca.h"

#include <QPointer>
#include <QSessionManager>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    TApplication app(argc, argv);

    // One copy per session: a second start wakes the first and leaves without
    // touching any file, setting or window.
    TSingleInstance instance;
    if (instance.SendToRunning(TSingleInstance::WakeUpMessage))
        return 0;
    switch (instance.Listen()) {
    case TSingleInstance::TListenResult::Listening: break;
    case TSingleInstance::TListenResult::AnotherCopy:
        // Another copy is starting at this very moment: wake it once it listens.
        for (int attempt = 0; attempt < 30; ++attempt) {
            if (instance.SendToRunning(TSingleInstance::WakeUpMessage, 500))
                return 0;
            QThread::msleep(100);
        }
        return 0;
    case TSingleInstance::TListenResult::Unavailable:
        // Tracking the connections matters more than being woken up.
        std::fprintf(stderr, "Pulsim: %s; uma segunda execução do programa não conseguirá chamar esta.\n",
                     instance.ErrorString().toLocal8Bit().constData());
        break;
    }

    // Every window, and the task bar, shows the program's own icon; the
    // desktop matches the windows with the installed pulsim.desktop entry.
    QApplication::setWindowIcon(Artwork::ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("pulsim"));

    SetFormatSettings(TFormatSettings::FromSystemLocale());
    // A test may point the dial-up backend at a run folder of its own; it is
    // honoured only inside a network namespace of the program's own, and the
    // folder in use is said, so the test knows before it brings a line up.
    platform::DialUpSources dialUpSources;
    const char* requestedRunFolder = std::getenv(platform::DialUpRunFolderVariable);
    dialUpSources.runFolder = platform::DialUpRunFolder(requestedRunFolder);
    if (requestedRunFolder)
        std::fprintf(stderr, "Pulsim: linhas discadas procuradas em %s\n", dialUpSources.runFolder.c_str());
    // The serial ports likewise, under the same condition.
    const char* requestedDeviceFolder = std::getenv(platform::SerialDeviceFolderVariable);
    const char* requestedLockFolder = std::getenv(platform::SerialLockFolderVariable);
    const platform::SerialSources serialSources = platform::SerialFolders(requestedDeviceFolder, requestedLockFolder);
    platform::LinuxPlatform linuxPlatform(dialUpSources, serialSources);
    if (requestedDeviceFolder || requestedLockFolder)
        std::fprintf(stderr, "Pulsim: portas seriais procuradas em %s, travas em %s\n",
                     serialSources.deviceFolder.c_str(), linuxPlatform.SerialPorts().LockFolder().c_str());
    const platform::Platform platform = linuxPlatform.Get();
    TAppDialogs dialogs(*platform.systemInfo);
    SetUserDialogs(&dialogs);
    SetProgressWindowFactory(&TProgressForm::Create);

    // Ended by a signal or by the end of the desktop session, nobody is there
    // to answer a box: failures go to standard error instead, so the way out
    // never waits.
    app.QuitOnTerminationSignals();
    QObject::connect(&app, &TApplication::TerminationSignalled, &app, [&dialogs] { dialogs.SetUnattended(true); });
    // The end of the desktop session is never refused: the program just ends
    // the ordinary way and writes its tables.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [&dialogs](QSessionManager&) { dialogs.SetUnattended(true); });

    // Wake-ups may arrive while the tables load: they wait for the engine.
    QPointer<TEngine> engineReady;
    QList<int> pendingMessages;
    QObject::connect(&instance, &TSingleInstance::MessageReceived, &app, Guarded([&](int message) {
        if (engineReady)
            engineReady->ApplicationEvents1Message(message);
        else
            pendingMessages << message;
    }));

    QPointer<QWidget> splash;
    if (TRegistryOptions(*platform.registry).ReadShowSplash()) {
        splash = new TfrmSplash();
        splash->show();
        splash->repaint();
        QCoreApplication::processEvents();
        dialogs.SetSplash(splash);
    }

    // One folder for every account of the machine (or beside a portable
    // copy); an account that cannot write it is told once, after start-up,
    // and runs on a folder of its own meanwhile.
    const DataFolder::TChoice dataFolder =
        DataFolder::Choose(DataFolder::ForThisProgram(LoggedOnUserName(*platform.systemInfo)));
    DataFolder::Prepare(dataFolder);
    if (DataFolder::ShouldTell(*platform.registry, dataFolder.Problem))
        QTimer::singleShot(0, &app, [problem = dataFolder.Problem] { ShowInfo(problem); });
    const QString folder = dataFolder.Folder;
    auto dm = std::make_unique<TDM>();
    dm->DataModuleCreate(folder);
    dialogs.PasswordPrompt = [&dm] { return PromptSecurityPassword(*dm); };
    dialogs.PasswordConfirmation = [&dm](const QString& password) { return PromptPasswordConfirmation(*dm, password); };
    std::unique_ptr<TWindowHub> windows;
    auto engine = std::make_unique<TEngine>(*dm, platform, folder, nullptr, [&](TEngine& e) {
        windows = std::make_unique<TWindowHub>(e);
        e.SetWindows(windows.get());
        e.SetSplash(splash);
        dialogs.SetTrayIcon(&e.Tray());
    });
    dialogs.HintWindow(); // created once at start and reused by every notice
    engineReady = engine.get();
    for (int message : std::as_const(pendingMessages))
        RunGuarded([&] { engine->ApplicationEvents1Message(message); });

    // A signal during start-up ends the program as soon as start-up is
    // through, instead of waiting in the loop for another one.
    const int result = app.TerminationRequested() ? 0 : app.exec();

    engine->SetWindows(nullptr);
    windows.reset();
    engine.reset();
    dm->CloseTables();
    // Boxes of errors raised on the way out (or never shown before the loop
    // ended) are shown now, or written to standard error when unattended.
    ShowPendingErrors();
    delete splash.data();
    dialogs.SetTrayIcon(nullptr);
    SetUserDialogs(nullptr);
    return result;
}
