#pragma once

#include <QApplication>

// The application object. Besides Qt's own work it is the last net for errors:
// one that escapes an event handler without having been caught by its handler's
// guard is shown in the error box like any other, and the program goes on.
class TApplication final : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // SIGTERM, SIGINT and SIGHUP end the program the ordinary way (the tables
    // are written on the way out), as the end of a desktop session does. A
    // second signal ends it at once, whatever it is doing.
    void QuitOnTerminationSignals();
    // A termination signal arrived (possibly while start-up was still running).
    bool TerminationRequested() const { return m_terminationRequested; }

Q_SIGNALS:
    // The program is being ended by a signal, with nobody to answer a box.
    void TerminationSignalled();

private:
    bool m_terminationRequested = false;
};

// Loads Qt's own texts (standard buttons, the file and colour dialogs) in
// Brazilian Portuguese, the program's language whatever the system's. False
// when Qt's translations are not installed; Qt's texts then stay in English.
bool InstallQtTranslations(QCoreApplication& app);
