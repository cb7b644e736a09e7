/*
 * Shows and edits the security options held in the settings row. When shown, it loads each switch,
 * the modem port and the unscrambled password from that row. Clicking a switch or choosing a port
 * puts the row into edit mode and writes the field at once, while the password is written only on
 * "&Salvar". m_switches pairs each check box with its field, so loading, clicking and CheckBox
 * lookups all walk the same table. m_previousPassword, updated as the password box gains and loses
 * focus, decides whether a new password must be confirmed. "&Salvar" posts the row and has the
 * engine apply it, and every other way out cancels the row's edit.
 */
#include "ui/uSeguranca.h"

#include "app/EngineServices.h"
#include "app/uUtil.h"
#include "core/Errors.h"
#include "core/UserDialogs.h"
#include "data/uDM.h"
#include "ui/HelpTopic.h"
#include "ui/Look.h"
#include "ui/PasswordBox.h"
#include "ui/PrincipalArt.h"
#include "ui_uSeguranca.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QShowEvent>

namespace {

const QString PasswordMismatch = QStringLiteral("A senha digitada é diferente da anterior. Tente novamente.");
const QString PasswordNotStorable =
    QStringLiteral("A senha digitada contém caracteres que não podem ser guardados (letras de outros alfabetos ou "
                   "símbolos especiais, como µ). Use letras, algarismos e símbolos comuns.");
const QString HiddenTrayWarning = QStringLiteral("Atenção! Para abrir o Pulsim quando seu ícone está oculto, é "
                                                 "necessário clicar no atalho do programa novamente.");

// Safe to call with any event: only key presses are cast to QKeyEvent, and every other type
// returns false first.
bool IsEnterKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Focus that comes and goes with the whole window (another program, a menu)
// is no entering or leaving of the box.
bool MovesWithinWindow(const QEvent* event)
{
    // Called only after the caller has checked for FocusIn or FocusOut, which is what makes the
    // cast valid.
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// Matches either fragment anywhere in the path, so "/dev/ttyUSB0" counts as a USB modem and
// "/dev/ttyS0" does not.
bool IsUsbModem(const std::string& device)
{
    return device.find("/ttyACM") != std::string::npos || device.find("/ttyUSB") != std::string::npos;
}

} // namespace

// Skips ports whose exists flag is false; each other port gives a line such as "COM1 =
// /dev/ttyS0", with " (modem USB)" added for ACM and USB devices.
QString PortMapText(const std::vector<platform::SerialPortInfo>& ports)
{
    QStringList found;
    for (const platform::SerialPortInfo& port : ports) {
        if (!port.exists)
            continue;
        found << QString::fromStdString(port.name) + QStringLiteral(" = ") + QString::fromStdString(port.device) +
                     (IsUsbModem(port.device) ? QStringLiteral(" (modem USB)") : QString());
    }
    const QString rule = QStringLiteral(
        "COM1 a COM4 são /dev/ttyS0 a /dev/ttyS3. COM5 e COM6 são /dev/ttyS4 e /dev/ttyS5 ou, quando estas não "
        "existem, os modems USB (/dev/ttyACM0, /dev/ttyACM1, ..., depois /dev/ttyUSB0, /dev/ttyUSB1, ...), na ordem.");
    // With nothing found, a fixed sentence replaces the list, but the naming rule is still
    // appended.
    if (found.isEmpty())
        return QStringLiteral("Nenhuma porta serial ou modem USB foi encontrado neste computador.\n\n") + rule;
    return QStringLiteral("Portas serial e modems USB encontrados neste computador, com a porta que representa "
                          "cada um:\n\n") +
           found.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + rule;
}

TfrmSeguranca::TfrmSeguranca(IEngineServices& engine, QWidget* parent)
    : QDialog(parent)
    , m_engine(engine)
    , m_dm(engine.DM())
    , ui(std::make_unique<Ui::TfrmSeguranca>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    Look::ApplyDialogBackground(this);
    SetUpPasswordBox(ui->Edit1);
    Look::HighlightFocus(ui->Edit1);
    ui->Edit1->installEventFilter(this);
    ui->BitBtn1->setIcon(PrincipalArt::CancelPicture());
    ui->BitBtn2->setIcon(PrincipalArt::ConfirmPicture());
    // A click on either button leaves the focus where it was, so a password
    // being typed is not confirmed by "&Cancelar"; "&Salvar" confirms it
    // itself. The keyboard still reaches them (Tab, or their letters).
    for (QPushButton* button : {ui->BitBtn1, ui->BitBtn2})
        button->setFocusPolicy(Qt::TabFocus);

    // Each entry pairs a check box with the settings field it shows and edits; FormShow,
    // SwitchClicked and CheckBox all rely on this one table.
    m_switches = {
        {ui->ckbOcultarCAD, m_dm.cdsConfigOcultarCAD},
        {ui->ckbOcultarTrayIcon, m_dm.cdsConfigOcultarTrayIcon},
        {ui->ckbDetectarMudancaHora, m_dm.cdsConfigDetectarMudancaHora},
        {ui->ckbBloquearMSDOS, m_dm.cdsConfigBloquearMSDOS},
        {ui->ckbBloquearDataHora, m_dm.cdsConfigBloquearDataHora},
        {ui->ckbBloquearInternet, m_dm.cdsConfigBloquearInternet},
        {ui->ckbBloquearHorarioMulti, m_dm.cdsConfigBloquearHorarioMulti},
        {ui->ckbBloquarAberturaPulsim, m_dm.cdsConfigBloquarAberturaPulsim},
        {ui->ckbBloquearDesativacao, m_dm.cdsConfigBloquearDesativacao},
        {ui->ckbBloquearExclusao, m_dm.cdsConfigBloquearExclusao},
        {ui->ckbBloquearUsuarios, m_dm.cdsConfigBloquearUsuarios},
    };
    // Each pair is captured by value, so a connection keeps its own box and field.
    // QCheckBox::clicked comes only from the user, so setChecked in FormShow writes nothing to the
    // row.
    for (const TSwitch& option : m_switches)
        connect(option.box, &QCheckBox::clicked, this,
                Guarded([this, option](bool checked) { SwitchClicked(option, checked); }));
    // activated is emitted only for a user's choice, so setting the index in FormShow does not put
    // the row into edit mode.
    connect(ui->cmbPorta, &QComboBox::activated, this, Guarded([this](int index) { PortChosen(index); }));
    connect(ui->Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));
    connect(ui->BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));
    connect(ui->BitBtn2, &QPushButton::clicked, this, Guarded([this] { BitBtn2Click(); }));

    Look::ApplyDetailColor(this, CurrentDetailColor(m_dm));
    // The size is settled before centring, so the window is centred at its final size.
    adjustSize();
    Look::CentreOnScreen(this);
}

TfrmSeguranca::~TfrmSeguranca() = default;

// A linear search by field name; it returns null when no switch edits that field.
QCheckBox* TfrmSeguranca::CheckBox(const QString& field) const
{
    for (const TSwitch& option : m_switches)
        if (option.field->FieldName() == field)
            return option.box;
    return nullptr;
}

QLineEdit* TfrmSeguranca::PasswordBox() const
{
    return ui->Edit1;
}

QComboBox* TfrmSeguranca::PortBox() const
{
    return ui->cmbPorta;
}

QPushButton* TfrmSeguranca::PortsButton() const
{
    return ui->Button1;
}

QPushButton* TfrmSeguranca::CancelButton() const
{
    return ui->BitBtn1;
}

QPushButton* TfrmSeguranca::SaveButton() const
{
    return ui->BitBtn2;
}

// ---- Showing ----

void TfrmSeguranca::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow reloads everything from the settings. A re-show by the window system would wipe the
    // switches and the password box while the row still holds the user's pending edits.
    if (!event->spontaneous())
        RunGuarded([this] { FormShow(); });
}

void TfrmSeguranca::FormShow()
{
    ui->ckbOcultarCAD->setText(m_engine.IsOldWindows()
                                   ? QStringLiteral("Ocultar o Pulsim da listagem de programas do Ctrl+Alt+Del")
                                   : QStringLiteral("Desabilitar o Gerenciador de Tarefas"));
    for (const TSwitch& option : m_switches)
        option.box->setChecked(m_dm.Setting(option.field).AsBoolean());
    // A stored port that is not one of the six shows none chosen.
    ui->cmbPorta->setCurrentIndex(ui->cmbPorta->findText(m_dm.Setting(m_dm.cdsConfigPortaModem).AsString()));

    // An empty or all-blank stored password shows an empty box. The baseline is then set to that
    // text, so leaving the box untouched asks for no confirmation.
    const QString stored = UnscramblePassword(m_dm.Setting(m_dm.cdsConfigSenhaSeguranca).AsString(), PasswordKey);
    ui->Edit1->setText(stored.trimmed().isEmpty() ? QString() : stored);
    m_previousPassword = ui->Edit1->text();
}

// ---- The switches and the port edit the settings row ----

void TfrmSeguranca::EditSettings()
{
    // Puts the row into edit mode; the change stays pending until BitBtn2Click posts it or reject
    // cancels it.
    m_dm.cdsConfig->Edit();
}

void TfrmSeguranca::SwitchClicked(const TSwitch& option, bool checked)
{
    EditSettings();
    option.field->SetAsBoolean(checked);
    // The warning appears only when hiding the tray icon is switched on, and only while the dialog
    // is visible.
    if (option.box == ui->ckbOcultarTrayIcon && checked && isVisible())
        ShowInfo(HiddenTrayWarning);
}

void TfrmSeguranca::PortChosen(int index)
{
    // A negative index names no item, so the row is left untouched.
    if (index < 0)
        return;
    EditSettings();
    m_dm.cdsConfigPortaModem->SetAsString(ui->cmbPorta->itemText(index));
}

// ---- The password box ----

bool TfrmSeguranca::eventFilter(QObject* watched, QEvent* event)
{
    // Only the password box is filtered. Focus gained or lost together with the whole window does
    // not start or end an edit, so switching programs never asks for a confirmation.
    if (watched == ui->Edit1) {
        if (event->type() == QEvent::FocusIn && MovesWithinWindow(event))
            RunGuarded([this] { Edit1Enter(); });
        else if (event->type() == QEvent::FocusOut && MovesWithinWindow(event))
            RunGuarded([this] { Edit1Exit(); });
        else if (IsEnterKey(event)) {
            // Enter types nothing: it goes on to the next control.
            focusNextChild();
            // Consuming the key keeps both the line edit and the dialog from seeing it, so no
            // default button is pressed.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSeguranca::Edit1Enter()
{
    m_previousPassword = ui->Edit1->text();
}

bool TfrmSeguranca::Edit1Exit()
{
    const QString typed = ui->Edit1->text();
    // Text that ends up equal to the baseline, even after edits, needs no confirmation.
    if (typed == m_previousPassword)
        return true;
    QString refusal;
    // Storability is checked first, so an unstorable password is refused without asking for the
    // confirmation.
    if (!FitsStoredPassword(typed))
        refusal = PasswordNotStorable;
    else if (!UserDialogs().ConfirmNewPassword(typed))
        refusal = PasswordMismatch;
    if (!refusal.isEmpty()) {
        ShowInfo(refusal);
        // The box returns to the baseline and false is returned, which makes BitBtn2Click stop
        // before anything is saved.
        ui->Edit1->setText(m_previousPassword);
        return false;
    }
    // The accepted text becomes the new baseline, so leaving the box again with it asks nothing.
    m_previousPassword = typed;
    return true;
}

// ---- The buttons ----

void TfrmSeguranca::Button1Click()
{
    ShowInfo(PortMapText(m_engine.ModemPorts()));
}

void TfrmSeguranca::BitBtn1Click()
{
    reject();
}

void TfrmSeguranca::reject()
{
    // However the window is left without saving, the changes go: none stays
    // pending in the settings row for an unrelated save to store later.
    RunGuarded([this] { m_dm.cdsConfig->Cancel(); });
    QDialog::reject();
}

void TfrmSeguranca::BitBtn2Click()
{
    // A new password typed and not yet confirmed is confirmed now; nothing
    // is saved if it is not.
    if (!Edit1Exit())
        return;
    EditSettings();
    const QString password = ui->Edit1->text();
    // An empty password is stored as an empty string, not scrambled; FormShow then shows it as an
    // empty box.
    m_dm.cdsConfigSenhaSeguranca->SetAsString(password.isEmpty() ? QString() : ScramblePassword(password, PasswordKey));
    TTable* config = m_dm.cdsConfig;
    // Posting stores the pending switch, port and password changes together.
    if (config->State() == TDataSetState::Edit || config->State() == TDataSetState::Insert)
        config->Post();
    // Called after the post, so the engine applies the values just stored.
    m_engine.ApplySecuritySettings();
    accept();
}

void ShowSecurityOptions(IEngineServices& engine, QWidget* parent)
{
    // The QPointer becomes null if the window is destroyed while exec runs; deleting a null
    // pointer then does nothing.
    QPointer<TfrmSeguranca> window = new TfrmSeguranca(engine, parent);
    HelpTopic::Install(window, engine, HelpTopic::Seguranca);
    window->exec();
    delete window.data();
}
