/*
 * Runs the general options dialog, where each box acts as soon as it is clicked. The two
 * settings-row boxes edit their fields through EditSettings; the startup box also writes the
 * registry, and the browser and splash boxes go to TRegistryOptions alone. The colour square is a
 * frame watched by the event filter: a press opens a QColorDialog, and an accepted colour is
 * painted, saved at once and applied to the window. FormShow reloads every box whenever code shows
 * the window, done saves the row once, and the engine switches the browser box through the
 * callback registered in the constructor.
 */
#include "ui/uOpcoes.h"

#include "app/Artwork.h"
#include "app/EngineServices.h"
#include "app/RegistryOptions.h"
#include "app/uUtil.h"
#include "core/Errors.h"
#include "data/uDM.h"
#include "ui/HelpTopic.h"
#include "ui/Look.h"
#include "ui/PrincipalArt.h"
#include "ui_uOpcoes.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QShowEvent>

TfrmOpcoes::TfrmOpcoes(IEngineServices& engine, QWidget* parent)
    : QDialog(parent)
    , m_engine(engine)
    , m_dm(engine.DM())
    , ui(std::make_unique<Ui::TfrmOpcoes>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(size());
    Look::ApplyDialogBackground(this);
    ui->imgResumo->setPixmap(Artwork::InformationPicture(32));
    ui->imgInicializacao->setPixmap(PrincipalArt::ToolImage(PrincipalArt::TToolImage::Options, 32));
    ui->imgAtalho->setPixmap(Artwork::ProgramPicture(32));
    // The splash picture is scaled down to 32 pixels, keeping its proportions.
    ui->imgSplash->setPixmap(Artwork::SplashPicture().scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ui->btnOK->setIcon(PrincipalArt::ConfirmPicture());
    // The frame has no click signal, so eventFilter turns its mouse presses into shpCorMouseDown.
    ui->shpCor->installEventFilter(this);

    connect(ui->ckbInformarGastos, &QCheckBox::clicked, this,
            Guarded([this](bool checked) { ckbInformarGastosClick(checked); }));
    connect(ui->ckbAbrirComWindows, &QCheckBox::clicked, this,
            Guarded([this](bool checked) { ckbAbrirComWindowsClick(checked); }));
    connect(ui->ckbAtalhoIE, &QCheckBox::clicked, this, Guarded([this](bool checked) { ckbAtalhoIEClick(checked); }));
    connect(ui->ckbSplash, &QCheckBox::clicked, this, Guarded([this](bool checked) { ckbSplashClick(checked); }));
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);

    // The callback follows later changes, and the next line sets the box for the state as it is
    // now.
    m_engine.RegisterEditingControls(this, Guarded([this](bool enabled) { ui->ckbAtalhoIE->setEnabled(enabled); }));
    ui->ckbAtalhoIE->setEnabled(m_engine.EditingControlsEnabled());
    HelpTopic::Install(this, m_engine, HelpTopic::Opcoes);
    HelpTopic::InstallOn(ui->ckbAtalhoIE, HelpTopic::AtalhoNavegador);

    const QColor detail = CurrentDetailColor(m_dm);
    // The square starts with the stored colour, which also becomes m_square, the colour dialog's
    // starting choice.
    PaintSquare(detail);
    Look::ApplyDetailColor(this, detail);
    Look::CentreOnScreen(this);
}

TfrmOpcoes::~TfrmOpcoes() = default;

void TfrmOpcoes::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        RunGuarded([this] { FormShow(); });
}

void TfrmOpcoes::FormShow()
{
    // Showing a state writes nothing: only a click changes an option.
    ui->ckbInformarGastos->setChecked(m_dm.Setting(m_dm.cdsConfigInformarGastos).AsBoolean());
    ui->ckbAbrirComWindows->setChecked(m_dm.Setting(m_dm.cdsConfigAbrirComWindows).AsBoolean());
    TRegistryOptions& registry = m_engine.RegistryOptions();
    ui->ckbAtalhoIE->setChecked(registry.BrowserButtonInstalled());
    ui->ckbSplash->setChecked(registry.ReadShowSplash());
}

void TfrmOpcoes::ckbInformarGastosClick(bool checked)
{
    m_dm.EditSettings([&] { m_dm.cdsConfigInformarGastos->SetAsBoolean(checked); });
}

void TfrmOpcoes::ckbAbrirComWindowsClick(bool checked)
{
    m_dm.EditSettings([&] { m_dm.cdsConfigAbrirComWindows->SetAsBoolean(checked); });
    // The row field is edited first, then the autostart entry is written in the registry.
    m_engine.RegistryOptions().SetRunAtStartup(checked);
}

void TfrmOpcoes::ckbAtalhoIEClick(bool checked)
{
    TRegistryOptions& registry = m_engine.RegistryOptions();
    // The button is installed or removed at once; nothing waits for OK.
    if (checked)
        registry.InstallBrowserButton();
    else
        registry.RemoveBrowserButton();
}

void TfrmOpcoes::ckbSplashClick(bool checked)
{
    m_engine.RegistryOptions().WriteShowSplash(checked);
}

bool TfrmOpcoes::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->shpCor && event->type() == QEvent::MouseButtonPress) {
        // Any mouse button, as the square is no button.
        RunGuarded([this] { shpCorMouseDown(); });
        // Returning true consumes the press, so the frame itself never receives it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

int TfrmOpcoes::ColorValue(const QColor& color)
{
    const QColor rgb = color.toRgb();
    // Packs red into bits 0–7, green into 8–15 and blue into 16–23: pure red (255, 0, 0) gives
    // 255, and pure blue (0, 0, 255) gives 255 × 65536 = 16711680.
    return rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16);
}

void TfrmOpcoes::shpCorMouseDown()
{
    // A QPointer is used because exec runs an event loop in which the dialog could be destroyed;
    // the colour is read only if the dialog still exists.
    QPointer<QColorDialog> dialog = new QColorDialog(m_square, this);
    // Qt's own dialog, with its custom colours, on every desktop.
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    const bool chosen = dialog->exec() == QDialog::Accepted;
    const QColor color = dialog ? dialog->selectedColor() : QColor();
    delete dialog.data();
    // A cancelled dialog or an invalid colour leaves both the square and the setting as they were.
    if (!chosen || !color.isValid())
        return;
    PaintSquare(color);
    const int value = ColorValue(color);
    // Saved at once with SaveSettings rather than left pending until done.
    m_dm.SaveSettings([&] { m_dm.cdsConfigDetailColor->SetAsInteger(value); });
    // The colour is read back from the row rather than taken from color, so the window shows the
    // value that was stored.
    Look::ApplyDetailColor(this, CurrentDetailColor(m_dm));
}

void TfrmOpcoes::PaintSquare(const QColor& color)
{
    m_square = color;
    // The id selector limits the rule to the square itself, and color.name() gives the colour in
    // #rrggbb form.
    ui->shpCor->setStyleSheet(QStringLiteral("QFrame#shpCor { background-color: %1; border: 1px solid #808080; "
                                             "border-radius: 5px; }")
                                  .arg(color.name()));
}

void TfrmOpcoes::done(int result)
{
    if (!m_saved) {
        m_saved = true;
        // The focus leaves the data-bound boxes, as it always has before the
        // window goes.
        if (ui->ckbAtalhoIE->isEnabled())
            ui->ckbAtalhoIE->setFocus(Qt::OtherFocusReason);
        // Clicked boxes are saved however the window is closed; none stays
        // pending in the settings row for an unrelated save to store later.
        RunGuarded([this] { m_dm.SaveSettings(); });
    }
    // The base done hides the dialog and sets its result only after the save has been attempted.
    QDialog::done(result);
}

QCheckBox* TfrmOpcoes::SummaryBox() const
{
    return ui->ckbInformarGastos;
}
QCheckBox* TfrmOpcoes::StartupBox() const
{
    return ui->ckbAbrirComWindows;
}
QCheckBox* TfrmOpcoes::BrowserButtonBox() const
{
    return ui->ckbAtalhoIE;
}
QCheckBox* TfrmOpcoes::SplashBox() const
{
    return ui->ckbSplash;
}
QFrame* TfrmOpcoes::ColorSquare() const
{
    return ui->shpCor;
}
QLabel* TfrmOpcoes::ColorCaption() const
{
    return ui->lblCor;
}
QPushButton* TfrmOpcoes::OkButton() const
{
    return ui->btnOK;
}

void ShowGeneralOptions(IEngineServices& engine, QWidget* parent)
{
    QPointer<TfrmOpcoes> window = new TfrmOpcoes(engine, parent);
    window->exec();
    // data() is null if the window was destroyed during exec, so it is never deleted twice.
    delete window.data();
}
