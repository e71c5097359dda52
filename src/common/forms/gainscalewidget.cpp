#include "common/forms/gainscalewidget.h"

#include "common/models/tables.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace
{
// The label room as designed: 20 by 12 pixels, its top 6 pixels above the
// tick, its right edge 9 pixels inside the widget's right edge (3 pixels
// left of the tick, which ends 2 pixels inside).
const QSize gainScaleDesignedLabel(20, 12);
constexpr int gainScaleLabelAboveTick = 6;
constexpr int gainScaleLabelRightInset = 9;
// The designed width; the designed label room overhangs its left edge by
// 2 pixels, which right-aligned labels of small fonts never reach.
constexpr int gainScaleDesignedWidth = 26;
} // namespace

GainScaleWidget::GainScaleWidget(QWidget* parent)
    : QWidget(parent)
{
    // As wide as its labels need, no wider: the ticks stay next to the meter.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

int GainScaleWidget::widestLabel() const
{
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const ScaleLabel& row : gainScaleLabels)
        widest = std::max(widest, metrics.horizontalAdvance(row.label));
    return widest;
}

QSize GainScaleWidget::labelSize() const
{
    return QSize(std::max(gainScaleDesignedLabel.width(), widestLabel()),
                 std::max(gainScaleDesignedLabel.height(), QFontMetrics(font()).height()));
}

QSize GainScaleWidget::minimumSizeHint() const
{
    // A label's text ends one pixel past the right edge of its room; the
    // five rows, a fifth of the height apart, keep their labels apart.
    return QSize(std::max(gainScaleDesignedWidth, widestLabel() + gainScaleLabelRightInset - 1),
                 int(gainScaleLabels.size()) * labelSize().height());
}

QSize GainScaleWidget::sizeHint() const
{
    return minimumSizeHint();
}

void GainScaleWidget::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = height();
    const QSize label = labelSize();
    QPainter painter(this);
    for (const ScaleLabel& row : gainScaleLabels) {
        const int y = static_cast<int>(h - row.position * h);
        painter.drawLine(w - 6, y, w - 2, y);
        const QPoint topLeft(w - gainScaleLabelRightInset - label.width() + 1, y - gainScaleLabelAboveTick);
        painter.drawText(QRect(topLeft, label), Qt::AlignRight, row.label);
    }
}
