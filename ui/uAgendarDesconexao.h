#pragma once

#include <QWidget>

#include <memory>

class IEngineServices;

namespace Ui {
class TfrmAgendarDesconexao;
}

// "Programar Desconexão": the moment at which every dial-up line is hung up
// and, if asked, the computer switched off. Shown beside the other windows
// (not modal); it shows the schedule as it is each time it opens, and
// closing it destroys it. "&Programar" makes the schedule (a moment that is
// not later than now is refused and the window stays); "&Cancelar" drops a
// pending one after asking, and closes the window in every case.
class TfrmAgendarDesconexao final : public QWidget {
    Q_OBJECT

public:
    explicit TfrmAgendarDesconexao(IEngineServices& engine, QWidget* parent = nullptr);
    ~TfrmAgendarDesconexao() override;

    void btnProgramarClick();
    void btnCancelarClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    IEngineServices& m_engine;
    std::unique_ptr<Ui::TfrmAgendarDesconexao> ui;
};
