/*
 * Keeps the update log as a list of lines and mirrors it into the memo. SetLines replaces the list
 * and AppendLines extends it; both redraw the whole text and scroll to the end.
 */
#include "ui/uLogAtualizacao.h"

#include "app/uUtil.h"
#include "ui_uLogAtualizacao.h"

#include <QPlainTextEdit>
#include <QScrollBar>

TfrmLogAtualizacao::TfrmLogAtualizacao(TDM& dm, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , ui(std::make_unique<Ui::TfrmLogAtualizacao>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(444, 221);
    // The detail colour is read once, at creation, so a later change of that setting does not
    // reach a log window that is already open.
    QPalette pal = ui->Memo1->palette();
    pal.setColor(QPalette::Text, CurrentDetailColor(dm));
    ui->Memo1->setPalette(pal);
}

TfrmLogAtualizacao::~TfrmLogAtualizacao() = default;

QPlainTextEdit* TfrmLogAtualizacao::Memo() const
{
    return ui->Memo1;
}

void TfrmLogAtualizacao::SetLines(const QStringList& lines)
{
    m_lines = lines;
    ShowLines();
}

void TfrmLogAtualizacao::AppendLines(const QStringList& lines)
{
    m_lines += lines;
    ShowLines();
}

void TfrmLogAtualizacao::ShowLines()
{
    // The memo's text is exactly the lines: an entry's empty line after it
    // shows as an empty line.
    ui->Memo1->setPlainText(m_lines.join(QLatin1Char('\n')));
    QScrollBar* bar = ui->Memo1->verticalScrollBar();
    // Scrolled to the bottom after the text is set, so the newest lines are in view.
    bar->setValue(bar->maximum());
}

void TfrmLogAtualizacao::PlaceBelow(const QWidget& window)
{
    // frameGeometry includes the title bar, so the gap is measured from that window's outer edge.
    const QRect above = window.frameGeometry();
    move(above.left(), above.top() + above.height() + 2);
}
