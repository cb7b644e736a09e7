#pragma once

#include <QCalendarWidget>

class QLabel;

// The drop-down calendar of a date box, titled "Selecione a data". The popup
// has no title bar of its own, so the title sits above the month; the
// calendar counts it in its size, so that the popup shows every week.
class TDateCalendar final : public QCalendarWidget {
    Q_OBJECT

public:
    explicit TDateCalendar(QWidget* parent);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

private:
    QSize WithTitle(QSize size) const;

    QLabel* m_title = nullptr;
};
