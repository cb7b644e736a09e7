#include "ui/Look.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOptionComboBox>

namespace {

// The windows are laid out for Tahoma and Arial. Where those are not
// installed, the fonts closest in width take their place, so that dates,
// times and figures still fit their columns. Done once for the whole program,
// as soon as it has its application object.
void InstallFontSubstitutes()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                                          QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans"), QStringLiteral("Helvetica"),
                                                         QStringLiteral("DejaVu Sans")});
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallFontSubstitutes)

namespace Look {

QColor DialogBackground()
{
    return QColor(244, 238, 238);
}

QColor FocusHighlight()
{
    return QColor(167, 196, 210);
}

void ApplyDialogBackground(QWidget* window)
{
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, DialogBackground());
    window->setPalette(pal);
    window->setAutoFillBackground(true);
}

void SetEnabledColor(QPalette& palette, std::initializer_list<QPalette::ColorRole> roles, const QColor& color)
{
    for (const QPalette::ColorRole role : roles) {
        palette.setColor(QPalette::Active, role, color);
        palette.setColor(QPalette::Inactive, role, color);
    }
}

void ApplyDetailColor(QWidget* root, const QColor& color)
{
    const auto paint = [&color](QWidget* w) {
        if (auto* frame = qobject_cast<TDottedFrame*>(w))
            frame->SetOutlineColor(color);
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QGroupBox*>(w)) {
            QPalette pal = w->palette();
            SetEnabledColor(pal, {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}, color);
            w->setPalette(pal);
        }
    };
    paint(root);
    for (QWidget* child : root->findChildren<QWidget*>())
        paint(child);
}

void SetTextColor(QWidget* widget, const QColor& color)
{
    QPalette pal = widget->palette();
    SetEnabledColor(pal, {QPalette::WindowText}, color);
    widget->setPalette(pal);
}

void CentreOnScreen(QWidget* window)
{
    if (const QScreen* where = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(where->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

namespace {

// The drop-down look of combo boxes. Styles such as Fusion show a drop-down
// list as a push button, whose colour comes from the button role, and open
// it as a menu of every item whatever the box's line limit. Here a drop-down
// list is drawn as the field of an edit box (its background is the edit
// colour, which the focus highlight changes) and opens as a scrolling list
// that honours the limit. Everything else is the application's own style.
class TDropDownStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        if (const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option);
            control == CC_ComboBox && box && !box->editable) {
            // The frame, field and arrow of an edit box; the box draws its
            // current item over the field itself.
            QStyleOptionComboBox field(*box);
            field.editable = true;
            QProxyStyle::drawComplexControl(control, &field, painter, widget);
            return;
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
};

// One style object for every box, owned by the application (a widget does
// not own the style it is given), on top of the style the program runs with.
QStyle* DropDownStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new TDropDownStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

void ApplyDropDownLook(QComboBox* box)
{
    box->setMaxVisibleItems(DropDownLines);
    if (box->style() != DropDownStyle())
        box->setStyle(DropDownStyle());
}

// True when `owner` is `widget` or one of its parents, across windows (a
// box's drop-down list is a window of its own, child of the box).
bool OwnedBy(const QObject* widget, const QObject* owner)
{
    for (; widget; widget = widget->parent())
        if (widget == owner)
            return true;
    return false;
}

// Swaps the edit colour of the box it watches as the focus comes and goes.
class FocusHighlighter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut))
            return false;
        // A pop-up taking the keyboard for a while — the box's own drop-down
        // list, an edit's context menu — leaves the box highlighted, as it is
        // while the user picks an item there.
        if (event->type() == QEvent::FocusOut && (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason ||
                                                  OwnedBy(QApplication::focusWidget(), w)))
            return false;
        QPalette pal = w->palette();
        if (event->type() == QEvent::FocusIn) {
            SetEnabledColor(pal, {QPalette::Base}, FocusHighlight());
        } else {
            const QPalette window = QApplication::palette(w);
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
                pal.setColor(group, QPalette::Base, window.color(group, QPalette::Base));
        }
        w->setPalette(pal);
        return false;
    }
};

} // namespace

void ApplyDropDownLists(QWidget* root)
{
    if (auto* box = qobject_cast<QComboBox*>(root))
        ApplyDropDownLook(box);
    for (QComboBox* box : root->findChildren<QComboBox*>())
        ApplyDropDownLook(box);
}

void HighlightFocus(QWidget* edit)
{
    // A drop-down list shows the edit colour only when drawn as a field.
    if (auto* box = qobject_cast<QComboBox*>(edit); box && !box->isEditable())
        ApplyDropDownLook(box);
    edit->installEventFilter(new FocusHighlighter(edit));
}

} // namespace Look

TDottedFrame::TDottedFrame(QWidget* parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

void TDottedFrame::SetOutlineColor(const QColor& color)
{
    m_outline = color;
    update();
}

void TDottedFrame::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A disabled group is outlined in the style's disabled text colour, as
    // its disabled controls are written.
    const QColor outline = isEnabled() ? m_outline : palette().color(QPalette::Disabled, QPalette::WindowText);
    p.setPen(QPen(outline, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}
