/*
 * Builds the limiter tile from its designer form, re-emits the form's button clicks as the tile's
 * own buttonClicked signal and paints the gain-reduction bar over the frame. setLevel stores a
 * clamped fraction and schedules a repaint. paintEvent then fills a fixed gradient bar, letting it
 * show only through a clip that grows leftward from the bar's right end in proportion to that
 * fraction.
 */
#include "common/forms/framelimiterext.h"

#include "ui_framelimiterext.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

FrameLimiterExt::FrameLimiterExt(QWidget* parent)
    : QFrame(parent)
    , m_ui(std::make_unique<Ui::FrameLimiterExt>())
{
    m_ui->setupUi(this);
    m_mode = 1;
    connect(m_ui->pushButton, &QPushButton::clicked, this, &FrameLimiterExt::buttonClicked);
    show();
}

FrameLimiterExt::~FrameLimiterExt() = default;

void FrameLimiterExt::setLevel(float fraction)
{
    m_level = fraction > 0.0f ? std::min(fraction, 1.0f) : 0.0f;
    update();
}

void FrameLimiterExt::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (m_mode != 1)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = width() - 1;
    const int h = height() - 1;
    // The bar runs from x = 10 to w - 10 and is 8 pixels high, 8 pixels above the bottom edge.
    const QRect bar(QPoint(10, h - 15), QPoint(w - 10, h - 8));
    QLinearGradient gradient(QPointF(10, h - 15), QPointF(w - 10, h - 15));
    gradient.setColorAt(0.0, Qt::darkGreen);
    gradient.setColorAt(0.8, Qt::yellow);
    gradient.setColorAt(1.0, Qt::red);

    // Halves round to even, as the default floating-point rounding does.
    const double f = double(w - 19) * double(m_level);
    // Worked through for a width of 120 (w = 119) at level 0.25: f = 100 * 0.25 = 25, a = 110 - 25
    // = 85, b = 25, so the clip covers x 85 to 109, the rightmost 25 of the bar's 100 pixels; at
    // level 1 it covers all of them.
    const int a = int(std::nearbyint(double(w - 9) - f));
    const int b = int(std::nearbyint(f));
    // The whole bar is filled but only the clipped part shows, so each colour keeps its place (red
    // at the right end) whatever the level.
    painter.setClipRect(QRect(a, bar.top(), b, bar.height()), Qt::ReplaceClip);
    painter.fillRect(bar, gradient);
}
