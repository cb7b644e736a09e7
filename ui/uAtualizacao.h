#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class IEngineServices;
class QProgressBar;
class QPushButton;
class TfrmLogAtualizacao;

namespace Ui {
class TfrmAtualizacao;
}

// "Atualização Automática de Tarifas": the progress of the tariff file's
// download, the update log and a button that starts an update at once. Shown
// 100 pixels from the top of the screen, centred; the log window opens right
// below it. Closing it closes the log window too and destroys both.
class TfrmAtualizacao final : public QWidget {
    Q_OBJECT

public:
    // `logWindow` is the program's one reference to the log window, which
    // this window creates there when it needs one.
    TfrmAtualizacao(IEngineServices& engine, QPointer<TfrmLogAtualizacao>& logWindow, QWidget* parent = nullptr);
    ~TfrmAtualizacao() override;

    QProgressBar* ProgressBar() const;
    QPushButton* LogButton() const;
    QPushButton* UpdateButton() const;

    // The download's progress: `size` of `totsize` bytes (0: unknown).
    void SetProgress(int size, int totsize);

    void btnAtualizarClick();
    void btnLogClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The log window, created if need be and placed below this one, holding
    // the latest update's log.
    TfrmLogAtualizacao* LogWindowBelow();

    IEngineServices& m_engine;
    QPointer<TfrmLogAtualizacao>& m_logWindow;
    std::unique_ptr<Ui::TfrmAtualizacao> ui;
};
