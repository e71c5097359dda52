/*
 * Animates a busy spinner. Each timer tick advances an angle by 30 degrees and repaints twelve
 * rounded bars, each rotated 30 degrees behind the one before and fainter. The timer id doubles as
 * the running flag: -1 means stopped, and every start, stop and delay change keeps it that way.
 */
#include "common/forms/qprogressindicator.h"

#include <QPainter>

#include <algorithm>

QProgressIndicator::QProgressIndicator(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

QProgressIndicator::Capsule QProgressIndicator::capsuleFor(int side)
{
    Capsule c;
    // For side 121: outer 60, inner int(22.8) = 22, height 38, width int(38 * 0.23) = 8 since side
    // > 32, corner radius 4.
    c.outerRadius = static_cast<int>((side - 1) * 0.5);
    c.innerRadius = static_cast<int>((side - 1) * 0.5 * 0.38);
    c.height = c.outerRadius - c.innerRadius;
    c.width = static_cast<int>(side > 32 ? c.height * 0.23 : c.height * 0.35);
    c.radius = c.width / 2;
    return c;
}

void QProgressIndicator::startAnimation()
{
    m_angle = 0;
    // Starting while already running only resets the angle; no second timer is started.
    if (m_timerId == -1)
        m_timerId = startTimer(m_delay, Qt::CoarseTimer);
}

void QProgressIndicator::stopAnimation()
{
    if (m_timerId != -1)
        killTimer(m_timerId);
    m_timerId = -1;
    update();
}

void QProgressIndicator::setAnimationDelay(int delay)
{
    m_delay = delay;
    if (m_timerId != -1) {
        killTimer(m_timerId);
        // A running timer is replaced to apply the new delay; when stopped, the delay is just
        // stored for the next start.
        m_timerId = startTimer(m_delay, Qt::CoarseTimer);
    }
}

void QProgressIndicator::setDisplayedWhenStopped(bool state)
{
    m_displayedWhenStopped = state;
    update();
}

void QProgressIndicator::setColor(QColor color)
{
    m_color = color;
    update();
}

QSize QProgressIndicator::sizeHint() const
{
    return QSize(120, 120);
}

int QProgressIndicator::heightForWidth(int w) const
{
    return w;
}

void QProgressIndicator::timerEvent(QTimerEvent*)
{
    m_angle = (m_angle + 30) % 360;
    update();
}

void QProgressIndicator::paintEvent(QPaintEvent*)
{
    if (!m_displayedWhenStopped && !isAnimated())
        return;
    const int W = width();
    const int H = height();
    const Capsule c = capsuleFor(std::min(W, H));

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < 12; ++i) {
        QColor color = m_color;
        // Bar i gets alpha 1 - i/12, so the leading bar is opaque and the last one has alpha 1/12.
        color.setAlphaF(1.0f - i / 12.0f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.save();
        painter.translate((W - 1) / 2, (H - 1) / 2);
        painter.rotate(m_angle - 30 * i);
        // Upright in the rotated frame, each bar spans from the outer radius in to the inner
        // radius.
        painter.drawRoundedRect(static_cast<int>(-c.width * 0.5), -c.outerRadius, c.width, c.height, c.radius,
                                c.radius, Qt::AbsoluteSize);
        painter.restore();
    }
}
