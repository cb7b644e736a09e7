#pragma once

#include <QDialog>

#include <memory>

class IEngineServices;
class QPushButton;
class TDBGrid;
class TDM;
class TTableModel;

namespace Ui {
class TfrmCadastrarEstados;
}

// "Visualização de Tarifas": every row of cdsTarifas (state, operator, price
// of one pulse) in the shared list look. A click on a column title orders the
// table itself by that column, as the main window's list does, and the order
// stays when the view closes. The view adds and removes nothing.
class TfrmCadastrarEstados final : public QDialog {
    Q_OBJECT

public:
    explicit TfrmCadastrarEstados(IEngineServices& engine, QWidget* parent = nullptr);
    ~TfrmCadastrarEstados() override;

    void DBGrid1TitleClick(int column);
    // "&OK": a pending edit of the table is posted, then the view closes.
    void btnOKClick();

    TDBGrid* Grid() const;
    TTableModel* Model() const { return m_model; }
    QPushButton* OkButton() const;

private:
    TDM& m_dm;
    std::unique_ptr<Ui::TfrmCadastrarEstados> ui;
    TTableModel* m_model = nullptr;
};
