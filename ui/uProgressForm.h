#pragma once

#include "components/HKProgressBr.h"

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

// The background runner's progress window: a text, the percentage and a bar,
// and a Cancel button that only raises the Cancelled flag. The user cannot
// close it; the runner does when the job has ended.
class TProgressForm final : public QDialog, public IProgressWindow {
    Q_OBJECT

public:
    explicit TProgressForm(const TProgressWindowSettings& settings, QWidget* parent = nullptr);

    // The runner's maker of windows (installed once by the application).
    static std::unique_ptr<IProgressWindow> Create(const TProgressWindowSettings& settings);

    void Show() override;
    void ShowModal() override;
    bool Cancelled() const override { return m_cancelled; }
    void Close() override;

    // Moves the window (its frame, where it has one) to its place on a screen
    // with this geometry.
    void PlaceOn(const QRect& screen);

    QLabel* const lblText;
    QLabel* const lblProg;
    QProgressBar* const bar;
    QPushButton* const btnCancel;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PlaceOnItsScreen();

    TFormPositions m_position;
    bool m_cancelled = false;
    bool m_closing = false;
};
