#include "common/forms/volindicatorwidget.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

VolIndicatorWidget::VolIndicatorWidget(QWidget* parent)
    : QFrame(parent)
{
}

void VolIndicatorWidget::setValue(float value)
{
    m_level = std::isnan(value) ? 0.0f : std::min(value, 1.0f);
    repaint();
}

void VolIndicatorWidget::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);

    const QRect bar(QPoint(2, 2), QPoint(w - 3, h - 3));
    QLinearGradient gradient(QPointF(2, h - 3), QPointF(2, 2));
    gradient.setColorAt(0.0, Qt::darkGreen);
    gradient.setColorAt(0.8, Qt::yellow);
    gradient.setColorAt(1.0, Qt::red);

    // The fill's top row counts from the bar's own top (row 2), so that a
    // level of 0 leaves the bar empty and 1 fills it. Every level below 0
    // leaves it empty too; the clamp keeps the row inside the integer range.
    const double level = std::clamp(static_cast<double>(m_level), -1.0, 1.0);
    const int top = 2 + static_cast<int>((1.0 - level) * (h - 4));
    painter.setClipRect(QRect(QPoint(0, top), QPoint(w - 1, h - 3)));
    painter.fillRect(bar, gradient);
    painter.setClipping(false);

    painter.setPen(QPen(QBrush(Qt::darkGray), 1.2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    for (int y = h - 7; y >= -1; y -= 4)
        painter.drawLine(QPointF(2, y), QPointF(w - 2, y));
}
