#pragma once

#include <QColor>
#include <QDialog>

#include <memory>

class IEngineServices;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class TDM;

namespace Ui {
class TfrmOpcoes;
}

// "Opções Gerais": the connection summary after each connection and the
// colour of window details (settings row), starting with the desktop session
// (settings row and registry, with its autostart entry), the browser button
// (registry, with its menu launcher) and the splash (registry).
//
// The registry options take effect as their boxes are clicked; a refused
// write is shown in the error box and the box keeps its new state. The
// settings row is saved however the window closes. While a connection is up
// the browser button box is off.
class TfrmOpcoes final : public QDialog {
    Q_OBJECT

public:
    explicit TfrmOpcoes(IEngineServices& engine, QWidget* parent = nullptr);
    ~TfrmOpcoes() override;

    // Runs when the window is shown: every box from where its option is kept.
    void FormShow();
    void ckbInformarGastosClick(bool checked);
    void ckbAbrirComWindowsClick(bool checked);
    void ckbAtalhoIEClick(bool checked);
    void ckbSplashClick(bool checked);
    // The colour square pressed: the colour dialog, then the new colour
    // stored and shown.
    void shpCorMouseDown();

    QColor SquareColor() const { return m_square; }
    QCheckBox* SummaryBox() const;
    QCheckBox* StartupBox() const;
    QCheckBox* BrowserButtonBox() const;
    QCheckBox* SplashBox() const;
    QFrame* ColorSquare() const;
    QLabel* ColorCaption() const;
    QPushButton* OkButton() const;

    // The settings' DetailColor of a colour: red in the low byte.
    static int ColorValue(const QColor& color);

public Q_SLOTS:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PaintSquare(const QColor& color);

    IEngineServices& m_engine;
    TDM& m_dm;
    std::unique_ptr<Ui::TfrmOpcoes> ui;
    QColor m_square;
    bool m_saved = false;
};

// Shows the general options modally; the window is freed on return.
void ShowGeneralOptions(IEngineServices& engine, QWidget* parent);
