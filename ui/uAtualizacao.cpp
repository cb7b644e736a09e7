/*
 * Runs the tariff-update window. It checks the engine's connection and refusal before asking the
 * engine to start an update, and keeps the shared log window in step with it. The log window is
 * reached through a QPointer reference held elsewhere. LogWindowBelow creates that window only
 * when it is missing, and the reference empties by itself once that window is destroyed.
 * SetProgress feeds the download's progress to the bar, and closeEvent closes the log window
 * before this one goes.
 */
#include "ui/uAtualizacao.h"

#include "app/Artwork.h"
#include "app/EngineServices.h"
#include "app/uUtil.h"
#include "core/Errors.h"
#include "core/UserDialogs.h"
#include "ui/HelpTopic.h"
#include "ui/Look.h"
#include "ui/uLogAtualizacao.h"
#include "ui_uAtualizacao.h"

#include <QCloseEvent>
#include <QScreen>
#include <QShowEvent>

TfrmAtualizacao::TfrmAtualizacao(IEngineServices& engine, QPointer<TfrmLogAtualizacao>& logWindow, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_engine(engine)
    , m_logWindow(logWindow)
    , ui(std::make_unique<Ui::TfrmAtualizacao>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // A single border with the close button only, above the other windows.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    Look::ApplyDialogBackground(this);
    ui->imgIcone->setPixmap(Artwork::TariffUpdatePicture(32));
    ui->ProgressBar1->setToolTip(QStringLiteral("Indicação do progresso\nde download do arquivo\nde atualização"));
    Look::ApplyDetailColor(this, CurrentDetailColor(engine.DM()));
    // At least 380 pixels wide: the layout's hint sets the height and may widen it further, and
    // the window cannot be resized.
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));

    connect(ui->btnAtualizar, &QPushButton::clicked, this, Guarded([this] { btnAtualizarClick(); }));
    connect(ui->btnLog, &QPushButton::clicked, this, Guarded([this] { btnLogClick(); }));
}

TfrmAtualizacao::~TfrmAtualizacao() = default;

QProgressBar* TfrmAtualizacao::ProgressBar() const
{
    return ui->ProgressBar1;
}

QPushButton* TfrmAtualizacao::LogButton() const
{
    return ui->btnLog;
}

QPushButton* TfrmAtualizacao::UpdateButton() const
{
    return ui->btnAtualizar;
}

void TfrmAtualizacao::SetProgress(int size, int totsize)
{
    // The maximum is set first because QProgressBar ignores a value outside its range; with the
    // old maximum still in place, a new larger value would be dropped.
    ui->ProgressBar1->setMaximum(totsize);
    ui->ProgressBar1->setValue(size);
}

TfrmLogAtualizacao* TfrmAtualizacao::LogWindowBelow()
{
    // A window is created only when none exists, so repeated calls reuse the one window, and its
    // help topic is installed once, at creation.
    if (!m_logWindow) {
        m_logWindow = new TfrmLogAtualizacao(m_engine.DM());
        HelpTopic::Install(m_logWindow, m_engine, HelpTopic::LogAtualizacao);
    }
    // The window is placed again on every call, so the log follows this window wherever it has
    // been moved.
    m_logWindow->PlaceBelow(*this);
    // The memo shows the log once, however often it is asked for.
    m_logWindow->SetLines(m_engine.TariffUpdateLog());
    return m_logWindow;
}

void TfrmAtualizacao::btnAtualizarClick()
{
    // Both checks come before the log window is shown, so a refused update opens nothing.
    if (!m_engine.Connected()) {
        ShowInfo(QStringLiteral("Para checar as atualizações você deve estar conectado à Internet."));
        return;
    }
    // An empty text means the engine allows the update; any other text is shown to the user as it
    // is.
    const QString refusal = m_engine.TariffUpdateRefusal();
    if (!refusal.isEmpty()) {
        ShowInfo(refusal);
        return;
    }
    LogWindowBelow()->show();
    m_engine.StartTariffUpdate();
}

void TfrmAtualizacao::btnLogClick()
{
    LogWindowBelow()->show();
}

void TfrmAtualizacao::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only shows made by code reposition the window; a show sent by the window system, as after
    // un-minimising, leaves it where the user put it.
    if (event->spontaneous())
        return;
    if (const QScreen* where = screen()) {
        const QRect desktop = where->geometry();
        // Centred horizontally on its screen, 100 pixels below the top: on a 1920-pixel-wide
        // screen at 0 with a 400-pixel frame, the left edge is (1920 − 400) / 2 = 760.
        move(desktop.left() + (desktop.width() - frameGeometry().width()) / 2, desktop.top() + 100);
    }
}

void TfrmAtualizacao::closeEvent(QCloseEvent* event)
{
    // The QPointer is null once the log window has gone, so only a live window is closed.
    if (m_logWindow)
        m_logWindow->close();
    QWidget::closeEvent(event);
}
