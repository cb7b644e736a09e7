/*
 * Asks for a filter period using two date edits with calendar pop-ups, starting with the 30 days
 * up to today. Filtrar writes the chosen days into the data module's InicioPeriodo and FimPeriodo
 * and accepts; Cancelar rejects and leaves both values as they were.
 */
#include "ui/uPeriodo.h"

#include "app/uUtil.h"
#include "core/Errors.h"
#include "data/uDM.h"
#include "ui/DateCalendar.h"
#include "ui/Look.h"
#include "ui/PrincipalArt.h"
#include "ui_uPeriodo.h"

#include <QShowEvent>

TfrmPeriodo::TfrmPeriodo(TDM& dm, TDateTime today, QWidget* parent)
    : QDialog(parent)
    , m_dm(dm)
    , ui(std::make_unique<Ui::TfrmPeriodo>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(285, 124);
    Look::ApplyDialogBackground(this);

    for (QDateEdit* edit : {ui->dtpInicio, ui->dtpFim}) {
        edit->setCalendarPopup(true);
        // Each date edit gets its own calendar, parented to that edit.
        edit->setCalendarWidget(new TDateCalendar(edit));
    }
    ui->btnCancelar->setIcon(PrincipalArt::CancelPicture());
    ui->btnFiltrar->setIcon(PrincipalArt::FilterPicture());
    Look::ApplyDetailColor(this, CurrentDetailColor(dm));

    // Only the date part of `today` is used: for 31 May the start shows 1 May, 30 days earlier,
    // and the end shows 31 May.
    const QDate day = ToQDate(DateOf(today));
    ui->dtpInicio->setDate(day.addDays(-30));
    ui->dtpFim->setDate(day);

    connect(ui->btnFiltrar, &QPushButton::clicked, this, Guarded([this] { btnFiltrarClick(); }));
    connect(ui->btnCancelar, &QPushButton::clicked, this, Guarded([this] { btnCancelarClick(); }));
}

TfrmPeriodo::~TfrmPeriodo() = default;

QDateEdit* TfrmPeriodo::InicioEdit() const
{
    return ui->dtpInicio;
}

QDateEdit* TfrmPeriodo::FimEdit() const
{
    return ui->dtpFim;
}

QPushButton* TfrmPeriodo::FiltrarButton() const
{
    return ui->btnFiltrar;
}

QPushButton* TfrmPeriodo::CancelarButton() const
{
    return ui->btnCancelar;
}

void TfrmPeriodo::btnFiltrarClick()
{
    // Whole days: the list shows what began on the first day through the
    // last one (the filter's lower bound is exclusive, its upper inclusive).
    m_dm.FimPeriodo = DateOf(FromQDate(ui->dtpFim->date())) + 1;
    // For 1 May to 31 May, InicioPeriodo becomes 1 May and FimPeriodo 1 June, so every access that
    // began on 31 May is included.
    m_dm.InicioPeriodo = DateOf(FromQDate(ui->dtpInicio->date()));
    accept();
}

void TfrmPeriodo::btnCancelarClick()
{
    reject();
}

void TfrmPeriodo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows sent by the window system are skipped, so the user's placement is kept.
    if (event->spontaneous())
        return;
    // The dialog is centred again on every show made by code, not only the first.
    Look::CentreOnScreen(this);
}
