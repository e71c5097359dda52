/*
 * Draws a level bar whose value always arrives through the widget's own valueChanged signal:
 * setValue only emits, and the self-connection made in the constructor delivers the value to
 * onValueChanged, which stores it and repaints. paintEvent fills a green-yellow-red gradient bar
 * clipped to the stored fraction. In mode 1 it fills the top third of a horizontal bar and draws a
 * dB tick scale from the gain scale table below it; in any other mode it fills a vertical bar from
 * the bottom.
 */
#include "common/forms/levelindicator.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

LevelIndicator::LevelIndicator(QWidget* parent)
    : QFrame(parent)
{
    // Every value, including one set on the GUI thread, reaches the widget through this
    // connection.
    connect(this, &LevelIndicator::valueChanged, this, &LevelIndicator::onValueChanged);
}

void LevelIndicator::setMode(int mode)
{
    m_mode = mode;
    repaint();
}

void LevelIndicator::setValue(float fraction)
{
    emit valueChanged(fraction);
}

void LevelIndicator::onValueChanged(float value)
{
    // NaN is stored as 0 because std::clamp in paintEvent would pass a NaN through unchanged.
    m_value = std::isnan(value) ? 0.0f : value;
    repaint();
}

void LevelIndicator::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    const int W = width();
    const int H = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);

    const bool horizontal = m_mode == 1;
    // The bar is inset by one pixel on the two sides across its direction of growth.
    const QRect bar = horizontal ? QRect(QPoint(0, 1), QPoint(W - 1, H - 2)) : QRect(QPoint(1, 0), QPoint(W - 2, H - 1));
    const int w = bar.width();
    const int h = bar.height();

    QLinearGradient gradient = horizontal ? QLinearGradient(bar.left(), bar.top(), bar.right(), bar.top())
                                          : QLinearGradient(bar.left(), bar.bottom(), bar.left(), bar.top());
    gradient.setColorAt(0.0, Qt::darkGreen);
    gradient.setColorAt(0.8, Qt::yellow);
    gradient.setColorAt(1.0, Qt::red);

    // Values outside 0..1 draw as their nearest end; the clamp keeps the
    // pixel arithmetic inside the integer range.
    const double value = std::clamp(static_cast<double>(m_value), 0.0, 1.0);
    if (horizontal) {
        // Horizontal: the clip starts at the bar's left and is w * value pixels wide and a third
        // of the bar high; for w = 100 and value 0.5 it spans 50 pixels.
        painter.setClipRect(QRect(bar.topLeft(), QPoint(bar.left() + static_cast<int>(w * value) - 1,
                                                         bar.top() + h / 3 - 1)));
    } else {
        // Vertical: the clip's top is h - (h - 1) * value rows below the bar's top, so value 0
        // puts it below the bottom (nothing drawn); for h = 101 and value 0.5 it starts 51 rows
        // down, leaving 50 rows filled.
        painter.setClipRect(
            QRect(QPoint(bar.left(), bar.top() + static_cast<int>(h - (h - 1) * value)), bar.bottomRight()));
    }
    painter.fillRect(bar, gradient);
    // The scale text and ticks are drawn without the level clip.
    painter.setClipping(false);
    if (!horizontal)
        return;

    QFont font = painter.font();
    font.setPointSize(6);
    painter.setFont(font);
    // T is the scale's top, two pixels below the filled third; L, a fifth of the bar, is the width
    // of each label box.
    const int T = bar.top() + h / 3 + 2;
    const int L = static_cast<int>(w * 0.2);
    painter.drawText(QRect(QPoint(bar.left(), T), QPoint(bar.left() + L - 1, T + 2 * (h / 3) - 1)),
                     Qt::AlignBottom | Qt::AlignLeft, QStringLiteral("dB"));
    for (const ScaleLabel& row : m_scale) {
        // Each tick sits at its row's position fraction along the bar, with its label box of width
        // L centred under it.
        const int X = bar.left() + static_cast<int>(w * row.position);
        painter.drawLine(X, T, X, T + 2);
        painter.drawText(QRect(QPoint(X - L / 2, T + 2), QPoint(X + L - 1 - L / 2, T + 2 * (h / 3) + 3)),
                         Qt::AlignCenter, row.label);
    }
}
