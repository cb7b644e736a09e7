#pragma once

#include "data/Table.h"

#include <QDialog>
#include <QVector>

#include <memory>

class IEngineServices;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;
class TDM;

namespace Ui {
class TfrmTelefone;
}

// "Configurações de Telefone/Tarifa": which tariff row applies (state and
// operator), the minutes of one pulse, the closing day of the telephone bill
// and the automatic tariff update.
//
// The state list has one entry per tariff row, in the table's order when the
// window opens; a state served by several operators is listed once per
// operator, and each entry keeps the row it was built from, whatever order the
// tariff view gives the table later. Choosing an entry saves the selected
// tariff at once; the minutes and the closing day are saved however the
// window closes. While a connection is up the state list, both up-down boxes
// and the tariff button are off.
class TfrmTelefone final : public QDialog {
    Q_OBJECT

public:
    explicit TfrmTelefone(IEngineServices& engine, QWidget* parent = nullptr);
    ~TfrmTelefone() override;

    // Runs when the window is shown: the two boxes, the state list and the
    // current tariff row from the settings.
    void FormShow();
    // An entry of the state list chosen by the user.
    void cmbEstadoChange(int index);
    // The tariff button: the change dialog for the current row.
    void btnAlterarTarifaClick();
    // "&Tarifas": the tariff view, then the selected row again.
    void btnTarifasClick();

    // The row each entry of the state list stands for.
    const QVector<TBookmark>& EntryRows() const { return m_entries; }

    QComboBox* StateBox() const;
    QLabel* OperatorText() const;
    QLabel* TariffText() const;
    QSpinBox* MinutesBox() const;
    QSpinBox* ClosingDayBox() const;
    QCheckBox* UpdateBox() const;
    QToolButton* TariffButton() const;
    QPushButton* TariffsButton() const;
    QPushButton* OkButton() const;

public Q_SLOTS:
    // However the window closes, the minutes and the closing day are saved.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void RebuildStateList();
    // Makes the row of EstadoSelecionado current (the last row when none
    // matches) and selects its entry.
    void SelectStoredRow();
    void SelectEntryOfCurrentRow();
    // The operator and tariff texts of the current row.
    void ShowCurrentRow();
    void SetEditingControlsEnabled(bool enabled);
    void UpdateTariffButton();
    bool TariffsReadable() const;
    // A tariff update replaced the rows the entries stand for.
    void TariffRowsChanged();
    void SaveLineSettings();

    IEngineServices& m_engine;
    TDM& m_dm;
    std::unique_ptr<Ui::TfrmTelefone> ui;
    QVector<TBookmark> m_entries;
    bool m_editingEnabled = true;
    bool m_saved = false;
};

// Shows the phone and tariff settings modally; the window is freed on return.
void ShowPhoneSettings(IEngineServices& engine, QWidget* parent);
