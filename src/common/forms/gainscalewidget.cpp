#include "common/forms/gainscalewidget.h"

#include "common/models/tables.h"

#include <QPainter>

GainScaleWidget::GainScaleWidget(QWidget* parent)
    : QWidget(parent)
{
}

void GainScaleWidget::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = height();
    QPainter painter(this);
    for (const ScaleLabel& row : gainScaleLabels) {
        const int y = static_cast<int>(h - row.position * h);
        painter.drawLine(w - 6, y, w - 2, y);
        painter.drawText(QRect(QPoint(w - 28, y - 6), QPoint(w - 9, y + 5)), Qt::AlignRight, row.label);
    }
}
