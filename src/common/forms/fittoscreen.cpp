/*
 * Shifts a pop-up left and up by as much as its minimum size hint overruns the screen. A left edge
 * at 1850 with a width of 100, on a screen whose right edge is 1919, moves it 30 pixels left.
 */
#include "common/forms/fittoscreen.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QWidget>

#include <algorithm>

void fitToScreen(QWidget* popup)
{
    if (!popup)
        return;
    QWidget* anchor = popup->parentWidget() ? popup->parentWidget() : popup;
    const QRect screen = QApplication::desktop()->screenGeometry(anchor);
    const QPoint topLeft = popup->mapToGlobal(QPoint(0, 0));
    const QSize size = popup->minimumSizeHint();
    const int overRight = std::max(0, topLeft.x() + size.width() - 1 - screen.right());
    const int overBottom = std::max(0, topLeft.y() + size.height() - 1 - screen.bottom());
    if (overRight > 0 || overBottom > 0)
        popup->move(popup->pos() - QPoint(overRight, overBottom));
}
