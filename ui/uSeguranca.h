#pragma once

#include "platform/SerialPorts.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

class IEngineServices;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TDM;
class TField;

namespace Ui {
class TfrmSeguranca;
}

// The security options: the switches of the security features, the security
// password and the modem's port, all in the settings row. The switches and
// the port edit the row as they change; nothing is stored until "&Salvar",
// which also puts the settings into effect at once. "&Cancelar", Escape and
// the title bar's close button drop the changes.
//
// A new password is confirmed when the focus leaves its box (or, typed and
// not yet confirmed, when "&Salvar" is pressed, which then saves nothing if
// the confirmation fails). A password with a character the stored form
// cannot hold is refused.
class TfrmSeguranca final : public QDialog {
    Q_OBJECT

public:
    explicit TfrmSeguranca(IEngineServices& engine, QWidget* parent = nullptr);
    ~TfrmSeguranca() override;

    // Runs when the window is shown: the first option's caption for this
    // system, the switches and the port from the settings, the password box.
    void FormShow();
    // Focus received by the password box: the password to compare with.
    void Edit1Enter();
    // Focus lost by the password box: a changed password is confirmed, or
    // the previous one comes back. True when the box's password stands.
    bool Edit1Exit();
    // "?": the serial and USB modem devices and the port name of each.
    void Button1Click();
    // "&Cancelar" and "&Salvar".
    void BitBtn1Click();
    void BitBtn2Click();

    QCheckBox* CheckBox(const QString& field) const;
    QLineEdit* PasswordBox() const;
    QComboBox* PortBox() const;
    QPushButton* PortsButton() const;
    QPushButton* CancelButton() const;
    QPushButton* SaveButton() const;

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TSwitch {
        QCheckBox* box;
        TField* field;
    };

    void SwitchClicked(const TSwitch& option, bool checked);
    void PortChosen(int index);
    void EditSettings();

    IEngineServices& m_engine;
    TDM& m_dm;
    std::unique_ptr<Ui::TfrmSeguranca> ui;
    std::vector<TSwitch> m_switches;
    // The box's text when it last received the focus (or was settled).
    QString m_previousPassword;
};

// The text of the "?" box: each device found and the port name standing for
// it, then how the names are given out.
QString PortMapText(const std::vector<platform::SerialPortInfo>& ports);

// Shows the security options modally; the window is freed on return.
void ShowSecurityOptions(IEngineServices& engine, QWidget* parent);
