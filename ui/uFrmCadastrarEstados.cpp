/*
 * Shows the tariffs table in a TDBGrid through a TTableModel with three columns. A click on a
 * column title sorts the table by that column's field through Grid::SortByColumn and repaints the
 * header. OK posts any edit still open in the table and then accepts.
 */
#include "ui/uFrmCadastrarEstados.h"

#include "app/EngineServices.h"
#include "app/uUtil.h"
#include "core/Errors.h"
#include "data/TableModel.h"
#include "data/uDM.h"
#include "ui/Grid.h"
#include "ui/HelpTopic.h"
#include "ui/Look.h"
#include "ui/PrincipalArt.h"
#include "ui_uFrmCadastrarEstados.h"

TfrmCadastrarEstados::TfrmCadastrarEstados(IEngineServices& engine, QWidget* parent)
    : QDialog(parent)
    , m_dm(engine.DM())
    , ui(std::make_unique<Ui::TfrmCadastrarEstados>())
{
    ui->setupUi(this);
    // A fixed border with the system menu only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(size());
    ui->btnOK->setIcon(PrincipalArt::ConfirmPicture());

    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment centre = Qt::AlignCenter;
    // The model's parent is this dialog, so it is destroyed with it; m_model is kept so that title
    // clicks can map a column index to its field.
    m_model = new TTableModel(
        m_dm.cdsTarifas,
        {
            {QStringLiteral("Estado"), QStringLiteral("Estado"), left, left},
            {QStringLiteral("Operadora"), QStringLiteral("Operadora"), left, left},
            {QStringLiteral("Tarifa"), QStringLiteral("Tarifa"), Qt::AlignRight | Qt::AlignVCenter, centre},
        },
        this);
    TDBGrid* grid = ui->DBGrid1;
    grid->SetTableModel(m_model);
    // The widths follow the model's column order.
    grid->SetColumnWidths({153, 153, 82});
    grid->Header()->SetTitleHint(QStringLiteral("Clique no título para ordenar pela coluna desejada"));

    connect(grid, &TDBGrid::TitleClick, this, Guarded([this](int column) { DBGrid1TitleClick(column); }));
    connect(ui->btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    HelpTopic::Install(this, engine, HelpTopic::Tarifas);

    const QColor detail = CurrentDetailColor(m_dm);
    Look::ApplyDetailColor(this, detail);
    grid->SetDetailColor(detail);
    Look::CentreOnScreen(this);
}

TfrmCadastrarEstados::~TfrmCadastrarEstados() = default;

void TfrmCadastrarEstados::DBGrid1TitleClick(int column)
{
    const auto& columns = m_model->Columns();
    // A column index outside the model, or a closed table, is ignored, since there would be
    // nothing to sort.
    if (column < 0 || column >= columns.size() || !m_dm.cdsTarifas->Active())
        return;
    const QString field = columns.at(column).Field;
    // The same field is passed as the column and as the sort key, because every column here sorts
    // by exactly what it shows.
    Grid::SortByColumn(*m_dm.cdsTarifas, field, field);
    // The header's viewport is repainted explicitly, because the sort changes the table and not
    // the header, so the header would not redraw to show the new order on its own.
    ui->DBGrid1->Header()->viewport()->update();
}

void TfrmCadastrarEstados::btnOKClick()
{
    TTable* tarifas = m_dm.cdsTarifas;
    // A post happens only in Edit or Insert state; in any other state nothing is pending.
    if (tarifas->Active() && (tarifas->State() == TDataSetState::Edit || tarifas->State() == TDataSetState::Insert))
        tarifas->Post();
    accept();
}

TDBGrid* TfrmCadastrarEstados::Grid() const
{
    return ui->DBGrid1;
}

QPushButton* TfrmCadastrarEstados::OkButton() const
{
    return ui->btnOK;
}
