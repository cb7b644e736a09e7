#pragma once

#include <QDialog>

#include <memory>

class IEngineServices;
class QCheckBox;
class QPushButton;
class QSpinBox;
class TDM;

namespace Ui {
class TfrmDataHora;
}

// "Atualização de Data/hora": the clock update after connecting, daylight
// saving, the zone's hours from Brasília (−3 to 3) and the seconds to wait
// after connecting (1 to 240). The numbers change by their arrows only. There
// is no cancel: however the window closes, everything is saved.
class TfrmDataHora final : public QDialog {
    Q_OBJECT

public:
    explicit TfrmDataHora(IEngineServices& engine, QWidget* parent = nullptr);
    ~TfrmDataHora() override;

    void FormShow();

    QCheckBox* UpdateBox() const;
    QCheckBox* DaylightSavingBox() const;
    QSpinBox* ZoneBox() const;
    QSpinBox* WaitBox() const;
    QPushButton* OkButton() const;

public Q_SLOTS:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SaveSettings();

    TDM& m_dm;
    std::unique_ptr<Ui::TfrmDataHora> ui;
    bool m_saved = false;
};

// Shows the date and time settings modally; the window is freed on return.
void ShowDateTimeSettings(IEngineServices& engine, QWidget* parent);
