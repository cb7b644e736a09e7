/*
 * A modal dialog that edits the cdsUsuarios table in place through a grid showing one column,
 * Nome. Including and excluding act directly on the table after committing any pending grid edit.
 * Both OK and reject pass through FinishEditing, which posts a row that has a name and cancels
 * anything else before the window closes.
 */
#include "ui/uUsuarios.h"

#include "app/uUtil.h"
#include "core/Errors.h"
#include "core/UserDialogs.h"
#include "data/TableModel.h"
#include "data/uDM.h"
#include "ui/Grid.h"
#include "ui/Look.h"
#include "ui/PrincipalArt.h"
#include "ui_uUsuarios.h"

#include <QPointer>

namespace {

// True while the table holds an unposted change: a row being edited or a row being inserted.
bool Editing(const TTable& table)
{
    return table.State() == TDataSetState::Edit || table.State() == TDataSetState::Insert;
}

} // namespace

TfrmUsuarios::TfrmUsuarios(TDM& dm, QWidget* parent)
    : QDialog(parent)
    , m_dm(dm)
    , ui(std::make_unique<Ui::TfrmUsuarios>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(420, 300);
    Look::ApplyDialogBackground(this);
    ui->btnIncluir->setIcon(PrincipalArt::ToolImage(PrincipalArt::TToolImage::Users, 24));
    ui->btnExcluir->setIcon(PrincipalArt::ToolImage(PrincipalArt::TToolImage::DeleteAccess, 24));
    ui->btnOK->setIcon(PrincipalArt::ConfirmPicture());

    // The model is parented to the dialog and shows the one Nome column of cdsUsuarios.
    m_model = new TTableModel(dm.cdsUsuarios,
                              {{QStringLiteral("Nome"), QStringLiteral("Nome"), Qt::AlignLeft | Qt::AlignVCenter,
                                Qt::AlignLeft | Qt::AlignVCenter}},
                              this);
    TDBGrid* grid = ui->DBGrid1;
    grid->SetTableModel(m_model);
    grid->SetEditable(true);
    grid->Delegate()->SetRowColours(Grid::EditedListColours());
    grid->Header()->setStretchLastSection(true);

    const QColor detail = CurrentDetailColor(dm);
    Look::ApplyDetailColor(this, detail);
    grid->SetDetailColor(detail);
    // The warning keeps its own colour whatever the detail colour is.
    Look::SetTextColor(ui->lblAtencao, Qt::red);

    connect(ui->btnIncluir, &QPushButton::clicked, this, Guarded([this] { IncluirClick(); }));
    connect(ui->btnExcluir, &QPushButton::clicked, this, Guarded([this] { ExcluirClick(); }));
    connect(ui->btnOK, &QPushButton::clicked, this, Guarded([this] { OKClick(); }));

    Look::CentreOnScreen(this);
}

TfrmUsuarios::~TfrmUsuarios() = default;

TDBGrid* TfrmUsuarios::Grid() const
{
    return ui->DBGrid1;
}

QPushButton* TfrmUsuarios::IncluirButton() const
{
    return ui->btnIncluir;
}

QPushButton* TfrmUsuarios::ExcluirButton() const
{
    return ui->btnExcluir;
}

QPushButton* TfrmUsuarios::OKButton() const
{
    return ui->btnOK;
}

void TfrmUsuarios::IncluirClick()
{
    // Commits the text being typed in the grid to the field before Append moves the table to a new
    // row.
    ui->DBGrid1->CommitEdit();
    m_dm.cdsUsuarios->Append();
    // The new row's name opens for typing at once.
    ui->DBGrid1->setFocus();
    ui->DBGrid1->EditCurrentRow();
}

void TfrmUsuarios::ExcluirClick()
{
    ui->DBGrid1->CommitEdit();
    TTable* usuarios = m_dm.cdsUsuarios;
    // There is nothing to delete only when the table is empty and no appended row is waiting to be
    // posted.
    if (usuarios->IsEmpty() && usuarios->State() != TDataSetState::Insert)
        return;
    // The question names the current row, the one Delete will remove.
    if (!AskYesNo(QStringLiteral("Deseja retirar a permissão do usuário \"") + m_dm.cdsUsuariosNome->AsString() +
                  QStringLiteral("\"?")))
        return;
    usuarios->Delete();
}

void TfrmUsuarios::FinishEditing()
{
    ui->DBGrid1->CommitEdit();
    TTable* usuarios = m_dm.cdsUsuarios;
    // After Incluir, an OK with no name typed cancels, which drops the appended row. A row that
    // has a name is posted.
    if (Editing(*usuarios) && !m_dm.cdsUsuariosNome->AsString().isEmpty())
        usuarios->Post();
    else
        usuarios->Cancel();
}

void TfrmUsuarios::OKClick()
{
    FinishEditing();
    // Accepts only after FinishEditing, so the table is out of editing when the dialog returns.
    accept();
}

void TfrmUsuarios::reject()
{
    // Escape or the title bar's close button: a name typed is kept, a row
    // left without one is dropped, as by "&OK".
    RunGuarded([this] { FinishEditing(); });
    // The base reject closes the window only after the editing has been finished.
    QDialog::reject();
}

void ShowAllowedUsers(TDM& dm, QWidget* parent)
{
    // The QPointer is null if the window was destroyed during exec, so the delete is then a no-op.
    QPointer<TfrmUsuarios> window = new TfrmUsuarios(dm, parent);
    window->exec();
    delete window.data();
}
