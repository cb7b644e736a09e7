/*
 * Shows a notice window: a frameless, always-on-top tool window in tooltip colours, with an icon,
 * a bold title, a close picture and wrapped text. ShowNotice fills in the labels, sizes the window
 * to the text and places it near the bottom-right of the primary screen. Showing the window starts
 * a ten-second single-shot timer. The timer, any key press or a left click on the close picture
 * ends in CloseHint.
 */
#include "app/uManualHint.h"

#include "app/Artwork.h"
#include "core/Errors.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

namespace {
// Text starts at 8 and is 301 wide, so it ends at 309 and leaves an 8-pixel margin on the right of
// the 317-wide window.
constexpr int ClientWidth = 317;
constexpr int TextLeft = 8;
constexpr int TextTop = 24;
constexpr int TextWidth = 301;
} // namespace

TfrmManualHint::TfrmManualHint(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_picture(new QLabel(this))
    , m_title(new QLabel(this))
    , m_close(new QLabel(this))
    , m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("frmManualHint"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    setPalette(pal);

    m_picture->setPixmap(Artwork::InformationPicture(16));
    m_picture->setGeometry(6, 4, 16, 16);

    QFont bold = font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setGeometry(26, 4, 240, 16);

    m_close->setPixmap(Artwork::ClosePicture(false));
    // Starts at 297 and is 14 wide, so it ends at 311, 6 pixels from the right edge.
    m_close->setGeometry(ClientWidth - 20, 5, 14, 14);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->installEventFilter(this);

    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->move(TextLeft, TextTop);

    m_timer.setInterval(10000);
    m_timer.setSingleShot(true);
    // Exactly ten seconds after it appeared, not whenever a coarse timer fits.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, Guarded([this] { CloseHint(); }));
}

void TfrmManualHint::ShowNotice(const QString& title, const QString& text)
{
    m_title->setText(title);
    m_text->setText(text);
    // The width of the text as one unwrapped line is what TextAreaHeight turns into the wrapped
    // height.
    const int width = m_text->fontMetrics().horizontalAdvance(text);
    const int textHeight = TextAreaHeight(width);
    m_text->resize(TextWidth, textHeight);
    // The 31 pixels above the text take in the title row; a 16-pixel text area gives a 47-pixel
    // window.
    const int clientHeight = textHeight + 31;
    setFixedSize(ClientWidth, clientHeight);

    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1024×768 area is assumed: the window goes to x = 699, so its
    // right edge sits at 1016.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    move(area.left() + area.width() - 325, area.top() + area.height() - clientHeight - 40);

    // Shown again while visible, it comes to the front but keeps its timer:
    // it still closes ten seconds after it first appeared.
    show();
    raise();
}

void TfrmManualHint::CloseHint()
{
    // Stopping the timer means a notice closed early by a key or a click has no timeout left to
    // fire later.
    m_timer.stop();
    hide();
}

void TfrmManualHint::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    activateWindow();
    m_timer.start();
}

void TfrmManualHint::keyPressEvent(QKeyEvent* event)
{
    // The key is accepted so it stops here, whichever key it is.
    event->accept();
    CloseHint();
}

bool TfrmManualHint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_close) {
        switch (event->type()) {
        case QEvent::Enter: m_close->setPixmap(Artwork::ClosePicture(true)); break;
        case QEvent::Leave: m_close->setPixmap(Artwork::ClosePicture(false)); break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                CloseHint();
                // Returning true consumes the release, so the label does not handle it as well.
                return true;
            }
            break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
