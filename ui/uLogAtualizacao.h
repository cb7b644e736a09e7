#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

class QPlainTextEdit;
class TDM;

namespace Ui {
class TfrmLogAtualizacao;
}

// "Log do Processo de Atualização de Tarifas": the tariff update's log in a
// read-only memo, its text in the detail colour. A tool window that stays on
// top; at most one exists, and closing it destroys it.
class TfrmLogAtualizacao final : public QWidget {
    Q_OBJECT

public:
    explicit TfrmLogAtualizacao(TDM& dm, QWidget* parent = nullptr);
    ~TfrmLogAtualizacao() override;

    QPlainTextEdit* Memo() const;

    // The memo holds `lines` alone.
    void SetLines(const QStringList& lines);
    // Lines added at the end; the memo follows them.
    void AppendLines(const QStringList& lines);
    void Clear() { SetLines({}); }

    // Directly below `window`: its top 2 pixels under that window's frame,
    // its left on that window's left.
    void PlaceBelow(const QWidget& window);

private:
    void ShowLines();

    std::unique_ptr<Ui::TfrmLogAtualizacao> ui;
    QStringList m_lines;
};
