/*
 * Sets up the drop-down calendar of a date box in Brazilian Portuguese, with weeks starting on
 * Sunday, a grid and no week numbers. It puts a bold, centred title label above the month. Both
 * size hints add that label's height, so the popup has room for the title and every week.
 */
#include "ui/DateCalendar.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLocale>

TDateCalendar::TDateCalendar(QWidget* parent)
    : QCalendarWidget(parent)
{
    setWindowTitle(QStringLiteral("Selecione a data"));
    setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    setFirstDayOfWeek(Qt::Sunday);
    setGridVisible(true);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The title goes in only when the calendar's own layout is a box layout; otherwise m_title
    // stays null and WithTitle leaves the base sizes as they are.
    if (auto* column = qobject_cast<QBoxLayout*>(layout())) {
        m_title = new QLabel(QStringLiteral("Selecione a data"), this);
        m_title->setObjectName(QStringLiteral("lblTituloCalendario"));
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(9);
        font.setBold(true);
        m_title->setFont(font);
        m_title->setAlignment(Qt::AlignCenter);
        m_title->setContentsMargins(0, 3, 0, 3);
        // Index 0 puts the label above everything else in the calendar's column, navigation bar
        // included.
        column->insertWidget(0, m_title);
    }
}

QSize TDateCalendar::minimumSizeHint() const
{
    return WithTitle(QCalendarWidget::minimumSizeHint());
}

QSize TDateCalendar::sizeHint() const
{
    return WithTitle(QCalendarWidget::sizeHint());
}

QSize TDateCalendar::WithTitle(QSize size) const
{
    // For example, a base hint 180 pixels tall and a label hint 20 tall give 200.
    if (m_title)
        size.rheight() += m_title->sizeHint().height();
    return size;
}
