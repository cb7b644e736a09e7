#pragma once

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TfrmSobre;
}

// The About box: the program's icon, name and version, a credit line and the
// project's web address, shown modally from the main window's help menu.
// F1 opens the help page at its section.
class TfrmSobre final : public QDialog {
    Q_OBJECT

public:
    // `showHelp` opens the help page at the anchor it is given.
    explicit TfrmSobre(QWidget* parent = nullptr, std::function<void(const QString&)> showHelp = {});
    ~TfrmSobre() override;

    // The help page's section about this box.
    static const QString HelpAnchor;

    // "Versão " followed by the version the program was built as.
    static QString VersionText();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmSobre> ui;
    std::function<void(const QString&)> m_showHelp;
};
