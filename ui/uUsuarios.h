#pragma once

#include <QDialog>

#include <memory>

class QPushButton;
class TDBGrid;
class TDM;
class TTableModel;

namespace Ui {
class TfrmUsuarios;
}

// The accounts allowed to go online (cdsUsuarios), edited in place in a list
// of one column, Nome. An account's name is compared with the logged-on
// user's whole name, letter case included.
//
// "&Incluir" appends a row and opens its name for typing; "&Excluir" asks and
// removes the current row; "&OK" posts a row that has a name and drops one
// that has none, then closes. Moving to another row posts as the table does;
// a row without a name is refused there with the table's own message, once,
// and stays in editing. Closing the window any other way ends the editing
// the way "&OK" does, so the table is never left half-edited.
class TfrmUsuarios final : public QDialog {
    Q_OBJECT

public:
    explicit TfrmUsuarios(TDM& dm, QWidget* parent = nullptr);
    ~TfrmUsuarios() override;

    void IncluirClick();
    void ExcluirClick();
    void OKClick();

    TDBGrid* Grid() const;
    QPushButton* IncluirButton() const;
    QPushButton* ExcluirButton() const;
    QPushButton* OKButton() const;

public Q_SLOTS:
    void reject() override;

private:
    // Posts the row being edited when it has a name, drops it otherwise.
    void FinishEditing();

    TDM& m_dm;
    std::unique_ptr<Ui::TfrmUsuarios> ui;
    TTableModel* m_model = nullptr;
};

// Shows the allowed users modally; the window is freed on return.
void ShowAllowedUsers(TDM& dm, QWidget* parent);
