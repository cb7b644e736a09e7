/*
 * A small fixed-size dialog that shows a text and, as the settings choose, a percentage label and
 * bar and a Cancel button. Cancel only records the request in m_cancelled. ProgressWindowPlace
 * places the window on its screen before Show or ShowModal. Esc and close requests are ignored
 * until Close sets m_closing, so only Close dismisses it.
 */
#include "ui/uProgressForm.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int ClientWidth = 274;
constexpr int ClientHeight = 96;

} // namespace

TProgressForm::TProgressForm(const TProgressWindowSettings& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , lblText(new QLabel(settings.Text, this))
    , lblProg(new QLabel(QStringLiteral("0%"), this))
    , bar(new QProgressBar(this))
    , btnCancel(new QPushButton(QStringLiteral("Cancel"), this))
    , m_position(settings.FormPosition)
{
    setWindowTitle(settings.Caption);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setGeometry(10, 7, 207, 50);
    lblText->setWordWrap(true);
    lblText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblProg->setObjectName(QStringLiteral("lblProg"));
    // Right-aligned to the client edge: 274 - 10 - 47 = 217, leaving the same 10-pixel margin as
    // the text on the left.
    lblProg->setGeometry(ClientWidth - 10 - 47, 7, 47, 16);
    lblProg->setAlignment(Qt::AlignRight | Qt::AlignTop);
    bar->setObjectName(QStringLiteral("bar"));
    bar->setGeometry(10, 29, 253, 30);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false); // the percentage has its own label
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(100, 68, 74, 23);
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });

    lblProg->setVisible(settings.ShowProgress);
    bar->setVisible(settings.ShowProgress);
    btnCancel->setVisible(settings.CanCancel);
    // Without Cancel the height loses the button's height, 96 - 23 = 73, so no empty strip
    // remains.
    setFixedSize(ClientWidth, settings.CanCancel ? ClientHeight : ClientHeight - btnCancel->height());
    if (settings.KeepUserOut)
        setWindowModality(Qt::ApplicationModal);
}

std::unique_ptr<IProgressWindow> TProgressForm::Create(const TProgressWindowSettings& settings)
{
    return std::make_unique<TProgressForm>(settings);
}

void TProgressForm::PlaceOn(const QRect& screen)
{
    // The frame size, including the title bar, is used so the whole window fits the chosen place.
    const QRect frame = frameGeometry();
    const QPoint place = ProgressWindowPlace(m_position, screen.size(), frame.size());
    move(screen.topLeft() + place);
}

void TProgressForm::PlaceOnItsScreen()
{
    if (const QScreen* s = screen())
        PlaceOn(s->geometry());
}

void TProgressForm::Show()
{
    PlaceOnItsScreen();
    show();
}

void TProgressForm::ShowModal()
{
    PlaceOnItsScreen();
    // If Close already ran, exec would block with nothing left to end it, so the modal loop is
    // skipped.
    if (!m_closing)
        exec();
}

void TProgressForm::Close()
{
    m_closing = true;
    done(QDialog::Accepted); // hides the window and ends a modal loop
}

void TProgressForm::reject()
{
    // Esc: the window stays until the job has ended.
}

void TProgressForm::closeEvent(QCloseEvent* event)
{
    // Closing from the title bar is refused until Close has marked the job as ended.
    if (!m_closing)
        event->ignore();
    else
        QDialog::closeEvent(event);
}
