/*
 * Dialog that sets a new tariff on the current row of cdsTarifas. The engine switches "&OK" on and
 * off through RegisterEditingControls. On "&OK", TypedTariff reads the masked entry with a fixed
 * comma, the value is posted to the tariff row and saved as the selected tariff in the settings,
 * and the dialog closes.
 */
#include "ui/uTarifa.h"

#include "app/EngineServices.h"
#include "app/uUtil.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "data/uDM.h"
#include "ui/HelpTopic.h"
#include "ui/Look.h"
#include "ui/PrincipalArt.h"
#include "ui_uTarifa.h"

#include <QShowEvent>

TfrmTarifa::TfrmTarifa(IEngineServices& engine, QWidget* parent)
    : QDialog(parent)
    , m_engine(engine)
    , m_dm(engine.DM())
    , ui(std::make_unique<Ui::TfrmTarifa>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(size());
    Look::ApplyDialogBackground(this);
    Look::HighlightFocus(ui->edtTarifa);
    ui->btnCancelar->setIcon(PrincipalArt::CancelPicture());
    ui->btnOK->setIcon(PrincipalArt::ConfirmPicture());

    TTable* tarifas = m_dm.cdsTarifas;
    // The state label is filled only when the table is open and has a row.
    if (tarifas->Active() && !tarifas->IsEmpty())
        ui->txtEstado->setText(m_dm.cdsTarifasEstado->AsString());

    connect(ui->btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    connect(ui->btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    m_engine.RegisterEditingControls(this, Guarded([this](bool enabled) { ui->btnOK->setEnabled(enabled); }));
    // Right after registering, "&OK" starts out in the engine's current state.
    ui->btnOK->setEnabled(m_engine.EditingControlsEnabled());
    HelpTopic::Install(this, m_engine, HelpTopic::Tarifa);

    Look::ApplyDetailColor(this, CurrentDetailColor(m_dm));
    Look::CentreOnScreen(this);
}

TfrmTarifa::~TfrmTarifa() = default;

void TfrmTarifa::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        ui->edtTarifa->setFocus(Qt::OtherFocusReason);
        // The cursor starts at the first position, so the first digit typed fills the mask from
        // its start.
        ui->edtTarifa->setCursorPosition(0);
    }
}

void TfrmTarifa::SetTariffText(const QString& text)
{
    ui->edtTarifa->setText(text);
}

double TfrmTarifa::TypedTariff() const
{
    const QString shown = ui->edtTarifa->displayText();
    // Blank positions after the last digit are no digits at all.
    QString digits = shown;
    // Only trailing blanks are dropped: "0,1____" becomes "0,1", while "0,1_2__" becomes "0,1_2",
    // which still fails to convert.
    while (digits.endsWith(QLatin1Char('_')))
        digits.chop(1);
    // The program writes numbers with the system's separator but this entry
    // has its comma fixed: it is read with a comma whatever the system uses.
    TFormatSettings comma = FormatSettings();
    comma.DecimalSeparator = QLatin1Char(',');
    double value = 0;
    if (!TryStrToFloat(digits, value, comma))
        StrToFloat(shown, comma); // raises the conversion error naming what is shown
    return value;
}

void TfrmTarifa::btnOKClick()
{
    // Converted first: a text that is no number changes nothing.
    const double tariff = TypedTariff();
    TTable* tarifas = m_dm.cdsTarifas;
    // Checked after the conversion, so an unconvertible text is reported even when the table is
    // empty.
    if (!tarifas->Active() || tarifas->IsEmpty())
        throw Exception(QStringLiteral("Não há tarifa para alterar: a tabela de tarifas está vazia."));
    tarifas->Edit();
    m_dm.cdsTarifasTarifa->SetAsFloat(tariff);
    tarifas->Post();
    // The tariff row is posted first, then the same value is written into the settings as the
    // selected tariff.
    m_dm.SaveSettings([&] { m_dm.cdsConfigTarifaSelecionada->SetAsFloat(tariff); });
    accept();
}

QLineEdit* TfrmTarifa::TariffEdit() const
{
    return ui->edtTarifa;
}

QPushButton* TfrmTarifa::OkButton() const
{
    return ui->btnOK;
}

QPushButton* TfrmTarifa::CancelButton() const
{
    return ui->btnCancelar;
}
