/*
 * Runs the window that schedules a hang-up at a chosen date and time, optionally shutting the
 * computer down afterwards. Each real opening (not a window-system re-show) centres the window and
 * loads the current schedule, or defaults, into the controls. Programar hands the combined date
 * and time to the schedule control and closes the window on success; Cancelar cancels a pending
 * schedule after confirmation. Closing destroys the window.
 */
#include "ui/uAgendarDesconexao.h"

#include "ui_uAgendarDesconexao.h"

#include "app/EngineServices.h"
#include "app/ScheduleControl.h"
#include "app/uUtil.h"
#include "core/Errors.h"
#include "core/UserDialogs.h"
#include "ui/DateCalendar.h"
#include "ui/Look.h"
#include "ui/PrincipalArt.h"

#include <QShowEvent>

namespace {

// Text colours of the status label, one for an active schedule and one for none.
const QColor ActiveColor(47, 66, 139);
const QColor InactiveColor(128, 128, 128);

} // namespace

TfrmAgendarDesconexao::TfrmAgendarDesconexao(IEngineServices& engine, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_engine(engine)
    , ui(std::make_unique<Ui::TfrmAgendarDesconexao>())
{
    ui->setupUi(this);
    // Closing deletes the window, so the hub's QPointer to it turns null.
    setAttribute(Qt::WA_DeleteOnClose);
    // Fixed size, a close box and nothing else. A tool window that stays on
    // top: it is opened from the tray, with no window of the program behind it.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Fixes the size that setupUi gave.
    setFixedSize(size());
    Look::ApplyDialogBackground(this);

    // The date edit owns the calendar popup as its parent.
    ui->dtpData->setCalendarWidget(new TDateCalendar(ui->dtpData));
    Look::HighlightFocus(ui->dtpData);
    Look::HighlightFocus(ui->dtpHora);

    ui->dtpHora->setToolTip(QStringLiteral("Selecione aqui a\nhora da desconexão"));
    ui->chkDesligar->setToolTip(
        QStringLiteral("Marque essa opção se\ndeseja que o Pulsim tente\ndesligar seu computador\nao desconectar"));
    ui->Label3->setToolTip(QStringLiteral("Inforam se já existe uma\nprogramação ativada"));
    ui->btnCancelar->setToolTip(QStringLiteral("Cancela uma programação\nfeita anteriormente"));
    ui->btnProgramar->setToolTip(QStringLiteral("Programa a desconexão\npara a data/hora informada"));
    ui->btnCancelar->setIcon(PrincipalArt::CancelPicture());
    ui->btnProgramar->setIcon(PrincipalArt::ToolImage(PrincipalArt::TToolImage::DateTime, 24));

    Look::ApplyDetailColor(this, CurrentDetailColor(engine.DM()));

    connect(ui->btnProgramar, &QPushButton::clicked, this, Guarded([this] { btnProgramarClick(); }));
    connect(ui->btnCancelar, &QPushButton::clicked, this, Guarded([this] { btnCancelarClick(); }));
}

TfrmAgendarDesconexao::~TfrmAgendarDesconexao() = default;

void TfrmAgendarDesconexao::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window system re-showing the window (after a change of workspace,
    // say) is no new opening: what the user was typing stays.
    if (event->spontaneous())
        return;
    Look::CentreOnScreen(this);
    // Reloads the controls on each opening, discarding any earlier unsaved edits.
    RunGuarded([this] { FormShow(); });
}

void TfrmAgendarDesconexao::FormShow()
{
    setWindowTitle(QStringLiteral("Programar Desconexão"));
    const IScheduleControl& schedule = m_engine.ScheduleControl();
    const TDateTime moment = schedule.ScheduledHangUpTime();
    // A moment of 0 means nothing is scheduled.
    if (moment != 0) {
        ui->dtpData->setDate(ToQDate(DateOf(moment)));
        ui->dtpHora->setTime(ToQTime(TimeOf(moment)));
        ui->chkDesligar->setChecked(schedule.ShutDownAfterHangUp());
        ui->Label3->setText(QStringLiteral("Programação Ativada"));
        Look::SetTextColor(ui->Label3, ActiveColor);
    } else {
        ui->dtpData->setDate(ToQDate(DateOf(m_engine.Now())));
        // No schedule: defaults to today at 06:00, with shutdown off.
        ui->dtpHora->setTime(QTime(6, 0));
        ui->chkDesligar->setChecked(false);
        ui->Label3->setText(QStringLiteral("Programação Desativada"));
        Look::SetTextColor(ui->Label3, InactiveColor);
    }
}

void TfrmAgendarDesconexao::btnProgramarClick()
{
    // DateOf keeps the date part and TimeOf the time-of-day part, so their sum is the chosen
    // moment.
    const TDateTime moment = DateOf(FromQDate(ui->dtpData->date())) + TimeOf(FromQTime(ui->dtpHora->time()));
    // On failure the window stays open so that the date or time can be corrected.
    if (!m_engine.ScheduleControl().ScheduleHangUp(moment, ui->chkDesligar->isChecked())) {
        ShowInfo(QStringLiteral("Não foi possível programar a desconexão. A data/hora programada deve ser "
                                "obrigatoriamente maior do que a data/hora atual."));
        return;
    }
    ShowInfo(QStringLiteral("A programação foi realizada com sucesso."));
    close();
}

void TfrmAgendarDesconexao::btnCancelarClick()
{
    IScheduleControl& schedule = m_engine.ScheduleControl();
    // Asks only when a hang-up is pending; the window closes whatever the answer.
    if (schedule.HangUpPending() && AskYesNo(QStringLiteral("Deseja cancelar a programação feita anteriormente?")))
        schedule.CancelScheduledHangUp();
    close();
}
