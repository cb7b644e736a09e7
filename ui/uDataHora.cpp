/*
 * Edits the date-and-time part of the settings row. The two check boxes write their fields through
 * EditSettings as soon as they are clicked, while the two spin boxes are read only when the dialog
 * finishes. FormShow loads every control from the row each time code shows the window. done stores
 * everything once, whichever way the dialog ends. ShowDateTimeSettings runs the dialog modally and
 * frees it afterwards.
 */
#include "ui/uDataHora.h"

#include "app/EngineServices.h"
#include "app/uUtil.h"
#include "core/Errors.h"
#include "data/uDM.h"
#include "ui/HelpTopic.h"
#include "ui/Look.h"
#include "ui/PrincipalArt.h"
#include "ui_uDataHora.h"

#include <QLineEdit>
#include <QPointer>
#include <QShowEvent>

TfrmDataHora::TfrmDataHora(IEngineServices& engine, QWidget* parent)
    : QDialog(parent)
    , m_dm(engine.DM())
    , ui(std::make_unique<Ui::TfrmDataHora>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Fixed at the size the form was laid out with.
    setFixedSize(size());
    Look::ApplyDialogBackground(this);
    ui->btnOK->setIcon(PrincipalArt::ConfirmPicture());
    for (QSpinBox* box : {ui->spnFusoHorario, ui->spnTempoEspera}) {
        // The spin box's inner line edit is found as a child and made read-only; the arrows and
        // arrow keys still step the value within the box's range.
        box->findChild<QLineEdit*>()->setReadOnly(true);
        Look::HighlightFocus(box);
    }

    // The check boxes are bound to their fields: a click edits the row.
    const auto bind = [this](QCheckBox* box, TField* field) {
        connect(box, &QCheckBox::clicked, this,
                Guarded([this, field](bool checked) { m_dm.EditSettings([&] { field->SetAsBoolean(checked); }); }));
    };
    bind(ui->ckbAtualizarHora, m_dm.cdsConfigAtualizarHora);
    bind(ui->ckbHorarioVerao, m_dm.cdsConfigHorarioVerao);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    HelpTopic::Install(this, engine, HelpTopic::DataHora);

    Look::ApplyDetailColor(this, CurrentDetailColor(m_dm));
    Look::CentreOnScreen(this);
}

TfrmDataHora::~TfrmDataHora() = default;

void TfrmDataHora::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only shows made by code reload the controls, so a show sent by the window system does not
    // overwrite spin-box values that have not been saved yet.
    if (!event->spontaneous())
        RunGuarded([this] { FormShow(); });
}

void TfrmDataHora::FormShow()
{
    ui->ckbAtualizarHora->setChecked(m_dm.Setting(m_dm.cdsConfigAtualizarHora).AsBoolean());
    ui->ckbHorarioVerao->setChecked(m_dm.Setting(m_dm.cdsConfigHorarioVerao).AsBoolean());
    // A stored value out of range shows (and is saved as) its nearest bound.
    ui->spnFusoHorario->setValue(m_dm.Setting(m_dm.cdsConfigFusoHorario).AsInteger());
    ui->spnTempoEspera->setValue(m_dm.Setting(m_dm.cdsConfigTempoEspera).AsInteger());
}

void TfrmDataHora::done(int result)
{
    // m_saved makes any later call of done close the dialog without saving a second time.
    if (!m_saved) {
        m_saved = true;
        RunGuarded([this] { SaveSettings(); });
    }
    QDialog::done(result);
}

void TfrmDataHora::SaveSettings()
{
    // Both values are read from the widgets before the save, so the lambda writes plain numbers.
    const int wait = ui->spnTempoEspera->value();
    const int zone = ui->spnFusoHorario->value();
    // The check boxes' changes are in the same edit.
    m_dm.SaveSettings([&] {
        m_dm.cdsConfigTempoEspera->SetAsInteger(wait);
        m_dm.cdsConfigFusoHorario->SetAsInteger(zone);
    });
}

QCheckBox* TfrmDataHora::UpdateBox() const
{
    return ui->ckbAtualizarHora;
}
QCheckBox* TfrmDataHora::DaylightSavingBox() const
{
    return ui->ckbHorarioVerao;
}
QSpinBox* TfrmDataHora::ZoneBox() const
{
    return ui->spnFusoHorario;
}
QSpinBox* TfrmDataHora::WaitBox() const
{
    return ui->spnTempoEspera;
}
QPushButton* TfrmDataHora::OkButton() const
{
    return ui->btnOK;
}

void ShowDateTimeSettings(IEngineServices& engine, QWidget* parent)
{
    // Deletion goes through the QPointer: if the window is destroyed during exec, data() is null
    // and deleting null does nothing.
    QPointer<TfrmDataHora> window = new TfrmDataHora(engine, parent);
    window->exec();
    delete window.data();
}
