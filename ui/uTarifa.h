#pragma once

#include <QDialog>

#include <memory>

class IEngineServices;
class QLineEdit;
class QPushButton;
class TDM;

namespace Ui {
class TfrmTarifa;
}

// "Alterar tarifa...": a new price for the current row of cdsTarifas, which
// also becomes the selected tariff of the settings. The entry takes one digit,
// a fixed comma and five digits; blank positions show as "_". A price with a
// blank position between its digits is refused with the conversion error and
// nothing changes; blanks after the last digit are ignored ("0,1____" is
// 0,1). While a connection is up "&OK" is off.
class TfrmTarifa final : public QDialog {
    Q_OBJECT

public:
    explicit TfrmTarifa(IEngineServices& engine, QWidget* parent = nullptr);
    ~TfrmTarifa() override;

    // The entry's text ("0,10295").
    void SetTariffText(const QString& text);
    // The entry's text converted (comma decimals); throws EConvertError
    // naming the text as shown when it is not a number.
    double TypedTariff() const;

    // "&OK": the price into the tariff row and the settings, then closes.
    void btnOKClick();

    QLineEdit* TariffEdit() const;
    QPushButton* OkButton() const;
    QPushButton* CancelButton() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    IEngineServices& m_engine;
    TDM& m_dm;
    std::unique_ptr<Ui::TfrmTarifa> ui;
};
