#pragma once

#include <QColor>
#include <QImage>
#include <QTableView>

// The colour a list paints a row's cell with, read a few pixels inside the
// cell's top left corner (clear of the grid lines and of the text).
inline QColor PixelOfRow(QTableView* grid, int row, int column)
{
    const QImage image = grid->viewport()->grab().toImage();
    return image.pixelColor(grid->columnViewportPosition(column) + 3, grid->rowViewportPosition(row) + 3);
}
