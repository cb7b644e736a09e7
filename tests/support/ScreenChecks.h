#pragma once

#include <QAbstractItemView>
#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QList>
#include <QPoint>

// What a widget test reads off the screen rather than from the widgets'
// properties.

// The points of `image` painted exactly in `color`.
inline QList<QPoint> PixelsOf(const QImage& image, const QColor& color)
{
    QList<QPoint> points;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                points << QPoint(x, y);
    return points;
}

// How many items the open list of `box` shows whole, top to bottom.
inline int LinesShown(const QComboBox& box)
{
    const QAbstractItemView* list = box.view();
    int shown = 0;
    for (int row = 0; row < box.count(); ++row) {
        const QRect line = list->visualRect(box.model()->index(row, box.modelColumn()));
        shown += line.top() >= 0 && line.bottom() < list->viewport()->height();
    }
    return shown;
}
