/*
 * A modal dialog over the tariff table and the settings row of the data module. It fills a state
 * list from the tariff rows, shows the operator and price of the current row, and writes the
 * chosen tariff, pulse minutes and closing day back to the settings. Each list entry keeps the
 * bookmark of its row in m_entries. Signals from the table refresh the texts while those bookmarks
 * hold, and rebuild the list when they no longer do. FormShow fills the controls when the window
 * is shown, and done saves the two spin box values once, however the window closes.
 */
#include "ui/uTelefone.h"

#include "app/Artwork.h"
#include "app/EngineServices.h"
#include "app/uUtil.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "core/UserDialogs.h"
#include "data/uDM.h"
#include "ui/HelpTopic.h"
#include "ui/Look.h"
#include "ui/PrincipalArt.h"
#include "ui/uFrmCadastrarEstados.h"
#include "ui/uTarifa.h"
#include "ui_uTelefone.h"

#include <QLineEdit>
#include <QPointer>
#include <QShowEvent>

namespace {

// The closing day as the settings keep it: 0 stands for the 20th.
constexpr int DefaultClosingDay = 20;

} // namespace

// Builds the form, wires the user actions through Guarded and follows the tariff table's signals.
// The controls get their values only later, from FormShow.
TfrmTelefone::TfrmTelefone(IEngineServices& engine, QWidget* parent)
    : QDialog(parent)
    , m_engine(engine)
    , m_dm(engine.DM())
    , ui(std::make_unique<Ui::TfrmTelefone>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Freezes the size the designer form gave the dialog, so it cannot be resized.
    setFixedSize(size());
    Look::ApplyDialogBackground(this);
    Look::ApplyDropDownLists(this);
    ui->btnAlterarTarifa->setIcon(PrincipalArt::ToolImage(PrincipalArt::TToolImage::PhoneTariff, 20));
    ui->imgAtualizacao->setPixmap(Artwork::TariffUpdatePicture(32));
    ui->btnOK->setIcon(PrincipalArt::ConfirmPicture());
    // The numbers change by the arrows only.
    for (QSpinBox* box : {ui->spnMinutosPulso, ui->spnDiaFechaConta}) {
        // Only the inner editor is made read-only; the box itself stays enabled, so its arrow
        // buttons and keys still step the value.
        box->findChild<QLineEdit*>()->setReadOnly(true);
        Look::HighlightFocus(box);
    }
    Look::HighlightFocus(ui->cmbEstado);

    // activated is emitted only for a choice made by the user, so the programmatic selections in
    // SelectEntryOfCurrentRow never save settings.
    connect(ui->cmbEstado, &QComboBox::activated, this, Guarded([this](int index) { cmbEstadoChange(index); }));
    connect(ui->ckbAtualizarTarifa, &QCheckBox::clicked, this, Guarded([this](bool checked) {
                // Bound to the field: the change waits in the settings row for
                // the next save, at the latest the one made on closing.
                m_dm.EditSettings([&] { m_dm.cdsConfigAtualizarTarifa->SetAsBoolean(checked); });
            }));
    connect(ui->btnAlterarTarifa, &QToolButton::clicked, this, Guarded([this] { btnAlterarTarifaClick(); }));
    connect(ui->btnTarifas, &QPushButton::clicked, this, Guarded([this] { btnTarifasClick(); }));
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);

    // The texts follow the current tariff row, whoever moves or changes it.
    TTable* tarifas = m_dm.cdsTarifas;
    // Moving to another row or editing a row only needs the texts refreshed. A data change may
    // have replaced the rows, so it goes through the bookmark check in TariffRowsChanged.
    connect(tarifas, &TTable::CurrentChanged, this, Guarded([this](int) { ShowCurrentRow(); }));
    connect(tarifas, &TTable::RecordChanged, this, Guarded([this](int) { ShowCurrentRow(); }));
    connect(tarifas, &TTable::DataChanged, this, Guarded([this] { TariffRowsChanged(); }));

    m_engine.RegisterEditingControls(this, Guarded([this](bool enabled) { SetEditingControlsEnabled(enabled); }));
    // Applies the engine's present state at once rather than waiting for its next change.
    SetEditingControlsEnabled(m_engine.EditingControlsEnabled());
    HelpTopic::Install(this, m_engine, HelpTopic::Telefone);

    Look::ApplyDetailColor(this, CurrentDetailColor(m_dm));
    Look::CentreOnScreen(this);
}

TfrmTelefone::~TfrmTelefone() = default;

void TfrmTelefone::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimizing;
    // skipping them keeps unsaved spin values from being reloaded over.
    if (!event->spontaneous())
        RunGuarded([this] { FormShow(); });
}

bool TfrmTelefone::TariffsReadable() const
{
    // An inactive table counts as having no rows; every method here checks this before reading
    // rows.
    return m_dm.cdsTarifas->Active();
}

void TfrmTelefone::FormShow()
{
    ui->spnMinutosPulso->setValue(m_dm.Setting(m_dm.cdsConfigMinutosPulso).AsInteger());
    const int closingDay = m_dm.Setting(m_dm.cdsConfigDiaFechaConta).AsInteger();
    // A stored 5 shows as 5. A stored 0 shows as 20, and the save on closing then writes 20 in its
    // place.
    ui->spnDiaFechaConta->setValue(closingDay == 0 ? DefaultClosingDay : closingDay);
    // The list must exist before SelectStoredRow, since selecting an entry looks up the current
    // bookmark in m_entries.
    RebuildStateList();
    SelectStoredRow();
    ui->ckbAtualizarTarifa->setChecked(m_dm.Setting(m_dm.cdsConfigAtualizarTarifa).AsBoolean());
    ui->ckbAtualizarTarifa->setEnabled(true);
}

void TfrmTelefone::RebuildStateList()
{
    // Keeps the combo box silent while it is cleared and refilled; the blocker is released when
    // quiet leaves scope.
    const QSignalBlocker quiet(ui->cmbEstado);
    ui->cmbEstado->clear();
    m_entries.clear();
    if (TariffsReadable()) {
        TTable* tarifas = m_dm.cdsTarifas;
        const int estado = m_dm.cdsTarifasEstado->Index();
        // Entries and combo items are appended in the same loop, so combo index i always stands
        // for m_entries[i]. With three rows, indices 0 to 2 map to the bookmarks of rows 0 to 2.
        for (int row = 0; row < tarifas->RecordCount(); ++row) {
            m_entries << tarifas->BookmarkAt(row);
            ui->cmbEstado->addItem(tarifas->DisplayTextAt(row, estado));
        }
    }
    // The tariff button depends on whether rows exist, so it is rechecked after every rebuild.
    UpdateTariffButton();
}

void TfrmTelefone::SelectStoredRow()
{
    TTable* tarifas = m_dm.cdsTarifas;
    if (!TariffsReadable() || tarifas->IsEmpty()) {
        ShowCurrentRow();
        return;
    }
    const QString code = m_dm.Setting(m_dm.cdsConfigEstadoSelecionado).AsString();
    // When no row carries the stored code, the last row becomes current instead.
    if (!tarifas->Locate(QStringLiteral("CodigoTarifa"), code))
        tarifas->Last();
    SelectEntryOfCurrentRow();
    ShowCurrentRow();
}

void TfrmTelefone::SelectEntryOfCurrentRow()
{
    const QSignalBlocker quiet(ui->cmbEstado);
    TTable* tarifas = m_dm.cdsTarifas;
    // indexOf gives -1 when the current row has no entry, and setCurrentIndex(-1) then leaves the
    // list with no selection.
    const int entry = TariffsReadable() && !tarifas->IsEmpty() ? int(m_entries.indexOf(tarifas->GetBookmark())) : -1;
    ui->cmbEstado->setCurrentIndex(entry);
}

void TfrmTelefone::ShowCurrentRow()
{
    TTable* tarifas = m_dm.cdsTarifas;
    // The texts are blanked unless the table is active, has rows and reports a positive record
    // number.
    const bool row = TariffsReadable() && !tarifas->IsEmpty() && tarifas->RecNo() > 0;
    ui->txtOperadora->setText(row ? m_dm.cdsTarifasOperadora->AsString() : QString());
    ui->txtTarifa->setText(row ? m_dm.cdsTarifasTarifa->DisplayText() : QString());
}

void TfrmTelefone::TariffRowsChanged()
{
    // A new order leaves every entry on its row; a tariff update that
    // replaced the rows leaves entries without one: the list is built anew.
    TTable* tarifas = m_dm.cdsTarifas;
    // Suppose five rows are only reordered: all five bookmarks stay valid and just the texts
    // refresh. A differing count or any invalid bookmark rebuilds the list and reselects the
    // stored row.
    const bool entriesStand = TariffsReadable() && m_entries.size() == tarifas->RecordCount() &&
                              std::all_of(m_entries.cbegin(), m_entries.cend(),
                                          [tarifas](TBookmark row) { return tarifas->BookmarkValid(row); });
    if (entriesStand) {
        ShowCurrentRow();
        return;
    }
    RebuildStateList();
    SelectStoredRow();
}

void TfrmTelefone::cmbEstadoChange(int index)
{
    // Index -1 arrives when the list has no selection; it and out-of-range indices are ignored.
    if (index < 0 || index >= m_entries.size() || !TariffsReadable())
        return;
    TTable* tarifas = m_dm.cdsTarifas;
    // A stale bookmark triggers the rebuild instead of moving the table.
    if (!tarifas->BookmarkValid(m_entries.at(index))) {
        TariffRowsChanged();
        return;
    }
    // Makes the entry's row current, so the field reads below come from that row.
    tarifas->GotoBookmark(m_entries.at(index));
    const QString code = m_dm.cdsTarifasCodigoTarifa->AsString();
    // Only the state code is saved; TarifaSelecionada keeps its previous value.
    if (m_dm.cdsTarifasTarifa->IsNull()) {
        // A row without a price: chosen all the same, but the price in use
        // stays until one is typed for it.
        m_dm.SaveSettings([&] { m_dm.cdsConfigEstadoSelecionado->SetAsString(code); });
        ShowInfo(QStringLiteral("A tarifa escolhida não tem valor. O valor em uso continua valendo até que você "
                                "informe o novo valor no botão ao lado do Estado."));
        return;
    }
    const double tariff = m_dm.cdsTarifasTarifa->AsFloat();
    // Price and code are written in one SaveSettings call, so they are saved together.
    m_dm.SaveSettings([&] {
        m_dm.cdsConfigTarifaSelecionada->SetAsFloat(tariff);
        m_dm.cdsConfigEstadoSelecionado->SetAsString(code);
    });
}

void TfrmTelefone::btnAlterarTarifaClick()
{
    TTable* tarifas = m_dm.cdsTarifas;
    if (!TariffsReadable() || tarifas->IsEmpty())
        return;
    // The QPointer is null if the dialog was destroyed during exec, and deleting null does
    // nothing.
    QPointer<TfrmTarifa> dialog = new TfrmTarifa(m_engine, this);
    dialog->move(pos() + QPoint(192, 0));
    // A null price opens the dialog with empty text.
    dialog->SetTariffText(m_dm.cdsTarifasTarifa->IsNull() ? QString() : FloatToStr(m_dm.cdsTarifasTarifa->AsFloat()));
    dialog->exec();
    delete dialog.data();
    // The texts are reread after the dialog closes, so they show the row as it stands then.
    ShowCurrentRow();
}

void TfrmTelefone::btnTarifasClick()
{
    QPointer<TfrmCadastrarEstados> view = new TfrmCadastrarEstados(m_engine, this);
    view->exec();
    delete view.data();
    TTable* tarifas = m_dm.cdsTarifas;
    if (TariffsReadable() && !tarifas->IsEmpty())
        tarifas->Locate(QStringLiteral("CodigoTarifa"), m_dm.Setting(m_dm.cdsConfigEstadoSelecionado).AsString());
    SelectEntryOfCurrentRow();
    ShowCurrentRow();
}

void TfrmTelefone::SetEditingControlsEnabled(bool enabled)
{
    // Kept because UpdateTariffButton also runs from RebuildStateList, which has no argument to
    // pass.
    m_editingEnabled = enabled;
    ui->cmbEstado->setEnabled(enabled);
    ui->spnMinutosPulso->setEnabled(enabled);
    ui->spnDiaFechaConta->setEnabled(enabled);
    UpdateTariffButton();
}

// The button is enabled only when editing is allowed, the table is active and it holds at least
// one row.
void TfrmTelefone::UpdateTariffButton()
{
    // With no tariff row there is no price to change.
    ui->btnAlterarTarifa->setEnabled(m_editingEnabled && TariffsReadable() && !m_dm.cdsTarifas->IsEmpty());
}

void TfrmTelefone::done(int result)
{
    // done can be reached more than once for the same window; the flag limits the settings write
    // to the first call.
    if (!m_saved) {
        m_saved = true;
        // The save runs inside RunGuarded before the base done closes the window.
        RunGuarded([this] { SaveLineSettings(); });
    }
    QDialog::done(result);
}

void TfrmTelefone::SaveLineSettings()
{
    const int minutes = ui->spnMinutosPulso->value();
    const int closingDay = ui->spnDiaFechaConta->value();
    m_dm.SaveSettings([&] {
        m_dm.cdsConfigMinutosPulso->SetAsInteger(minutes);
        m_dm.cdsConfigDiaFechaConta->SetAsInteger(closingDay);
    });
}

// The accessors below hand out widgets from the form built by setupUi.
QComboBox* TfrmTelefone::StateBox() const
{
    return ui->cmbEstado;
}
QLabel* TfrmTelefone::OperatorText() const
{
    return ui->txtOperadora;
}
QLabel* TfrmTelefone::TariffText() const
{
    return ui->txtTarifa;
}
QSpinBox* TfrmTelefone::MinutesBox() const
{
    return ui->spnMinutosPulso;
}
QSpinBox* TfrmTelefone::ClosingDayBox() const
{
    return ui->spnDiaFechaConta;
}
QCheckBox* TfrmTelefone::UpdateBox() const
{
    return ui->ckbAtualizarTarifa;
}
QToolButton* TfrmTelefone::TariffButton() const
{
    return ui->btnAlterarTarifa;
}
QPushButton* TfrmTelefone::TariffsButton() const
{
    return ui->btnTarifas;
}
QPushButton* TfrmTelefone::OkButton() const
{
    return ui->btnOK;
}

void ShowPhoneSettings(IEngineServices& engine, QWidget* parent)
{
    // Same QPointer pattern as the child dialogs: the pointer is null if the window was already
    // destroyed, so the delete is then a no-op.
    QPointer<TfrmTelefone> window = new TfrmTelefone(engine, parent);
    window->exec();
    delete window.data();
}
