/*
 * Draws the frequency response of each enabled PEQ band, and optionally their averaged curve, over
 * a cached grid, with a numbered square marker per band that the user can drag. Bands live in a
 * map keyed by index. Each setter updates a band and drops its cached curve; curve() rebuilds it
 * from the biquad coefficients and the per-column phasors that updatePhasors computes after each
 * resize. paintEvent draws the grid image, then the curves, then the markers. A mouse press picks
 * a marker; moves turn the pointer into Fc and Boost or Gain, write them into the band and emit
 * the change signals.
 */
#include "common/forms/peqview.h"

#include "common/forms/polylinesimplifier.h"
#include "common/models/tables.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace
{
// Coordinates are kept within this distance of the widget before they are
// handed to the painter or truncated to integers.
constexpr double coordinateLimit = 1.0e5;

// Curve points closer than this (in pixels) to the line through their
// neighbours are left out of the stroked polyline.
constexpr double curveTolerance = 0.1;

// Keeps very large or infinite values within bounds the painter and integer conversions can
// handle.
double limitCoordinate(double v)
{
    return std::clamp(v, -coordinateLimit, coordinateLimit);
}

// Without a range the value passes unchanged, NaN included; with one, NaN becomes the range
// minimum.
double clampToRange(double value, const std::optional<ParamRange>& range)
{
    if (!range)
        return value;
    if (std::isnan(value))
        return range->minValue;
    return std::clamp(value, static_cast<double>(range->minValue), static_cast<double>(range->maxValue));
}

// A band without a colour of its own is drawn in the band colour of its
// index (reused cyclically beyond the table).
QColor colorOf(int index, const ViewBand& band)
{
    return band.color.isValid() ? band.color : bandColor(index);
}

QPen gridPen(const QColor& color, Qt::PenStyle style)
{
    // Width 0 makes a cosmetic pen, one device pixel wide whatever the transform.
    return QPen(QBrush(color), 0, style, Qt::SquareCap, Qt::BevelJoin);
}
} // namespace

PEQView::PEQView(QWidget* parent)
    : QFrame(parent)
{
}

ViewBand& PEQView::bandRef(int band)
{
    // operator[] inserts a default ViewBand for an unknown index, so any setter on a new index
    // creates that band.
    return m_bands[band];
}

ViewBand PEQView::band(int band) const
{
    const auto it = m_bands.find(band);
    // Unlike bandRef, an unknown index yields a default ViewBand without inserting one.
    return it == m_bands.end() ? ViewBand() : it->second;
}

void PEQView::bandResponseChanged(int band)
{
    // Dropping the cached curve makes curve() recompute it on the next paint, which repaint runs
    // at once.
    m_curves.erase(band);
    repaint();
}

void PEQView::addBand(int band, int filterType, double fc, double q, double boost, double gain,
                      const QColor& color, bool enabled)
{
    ViewBand& b = bandRef(band);
    b.filterType = filterType;
    b.fc = fc;
    b.q = q;
    b.boost = boost;
    b.gain = gain;
    b.color = color;
    b.enabled = enabled;
    bandResponseChanged(band);
}

void PEQView::setBandFilter(int band, int filterType)
{
    bandRef(band).filterType = filterType;
    bandResponseChanged(band);
}

void PEQView::setBandEnabled(int band, bool enabled)
{
    bandRef(band).enabled = enabled;
    // Enabling or disabling does not change the response, so the cached curve is kept.
    repaint();
}

void PEQView::setBandGain(int band, double gain)
{
    bandRef(band).gain = gain;
    bandResponseChanged(band);
}

void PEQView::setBandBoost(int band, double boost)
{
    bandRef(band).boost = boost;
    bandResponseChanged(band);
}

void PEQView::setBandFreq(int band, double fc)
{
    bandRef(band).fc = fc;
    bandResponseChanged(band);
}

void PEQView::setBandQ(int band, double q)
{
    bandRef(band).q = q;
    bandResponseChanged(band);
}

void PEQView::clearBands()
{
    m_bands.clear();
    m_curves.clear();
    // A drag in progress ends, since its band is gone.
    m_dragging = false;
    repaint();
}

void PEQView::setShowSum(bool show)
{
    // No repaint here; the change shows at the next paint.
    m_showSum = show;
}

void PEQView::setFreqDragOnly(bool freqOnly)
{
    m_freqDragOnly = freqOnly;
}

// Until these are set, drags are not clamped, because clampToRange returns values unchanged for an
// empty range.
void PEQView::setDragRanges(const ParamRange& fc, const ParamRange& boost, const ParamRange& gain)
{
    m_fcRange = fc;
    m_boostRange = boost;
    m_gainRange = gain;
}

QRect PEQView::markerRect(int band) const
{
    const auto it = m_bands.find(band);
    if (it == m_bands.end() || !m_axis.isUsable())
        return QRect();
    const ViewBand& b = it->second;
    // The marker centre: x from Fc plus the left margin, and y raised above the 0 dB line by boost
    // plus gain at pxPer3dB pixels per 3 dB. With boost 6, gain 0 and 20 pixels per 3 dB, it sits
    // 40 pixels above.
    const double cx = m_axis.freqToX(b.fc) + ResponseAxis::leftMargin;
    const double cy = m_axis.zeroDbY() - (b.boost + b.gain) * m_axis.pxPer3dB() / 3.0;
    // Checked before the integer conversion below, since converting NaN to int is undefined.
    if (std::isnan(cx) || std::isnan(cy))
        return QRect();
    const int left = static_cast<int>(limitCoordinate(cx - 12.0));
    const int top = static_cast<int>(limitCoordinate(cy - 12.0));
    return QRect(left, top, 24, 24);
}

void PEQView::changeEvent(QEvent* event)
{
    // Grid labels depend on the font, so a font change drops the cached grid image.
    if (event->type() == QEvent::FontChange)
        m_grid = QImage();
    QFrame::changeEvent(event);
}

void PEQView::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The axis is resized before updatePhasors, which reads the new axis width; the grid and
    // curves are dropped since both depend on the size.
    m_grid = QImage();
    m_axis.resize(width(), height());
    m_curves.clear();
    updatePhasors();
}

void PEQView::updatePhasors()
{
    // An unusable axis gives zero columns, so every curve and sum comes out empty.
    const int columns = m_axis.isUsable() ? m_axis.width() : 0;
    m_z1.resize(columns);
    m_z2.resize(columns);
    for (int x = 0; x < columns; ++x) {
        // z1 = e^-jw and z2 = e^-2jw are the z^-1 and z^-2 terms of the biquad at each column's
        // frequency; at a quarter of the sample rate, w = pi/2, z1 = -j and z2 = -1.
        const double phi = m_axis.xToFreq(x) / BiquadResponse::sampleRate;
        const double w = BiquadResponse::twoPi * phi;
        m_z1[x] = std::complex<double>(std::cos(-w), std::sin(-w));
        m_z2[x] = std::complex<double>(std::cos(-2.0 * w), std::sin(-2.0 * w));
    }
}

const PEQView::BandCurve& PEQView::curve(int band, const ViewBand& viewBand)
{
    auto it = m_curves.find(band);
    // A cached curve is reused only while its column count matches the current phasors.
    if (it != m_curves.end() && it->second.levels.size() == m_z1.size())
        return it->second;
    BandCurve& c = m_curves[band];
    c.coefficients = BiquadResponse::coefficients(viewBand.filterType, viewBand.fc, viewBand.q, viewBand.boost);
    const int columns = m_z1.size();
    c.levels.resize(columns);
    QVector<QPointF> points;
    points.reserve(columns);
    const int left = m_axis.plotRect().left();
    for (int x = 0; x < columns; ++x) {
        const float level =
            BiquadResponse::levelDb(BiquadResponse::response(c.coefficients, m_z1[x], m_z2[x]), viewBand.gain);
        // levels keep every column, non-finite ones included, for the sum curve; points keep only
        // finite ones.
        c.levels[x] = level;
        // A level that is not finite has no drawable point.
        if (std::isfinite(level))
            points.append(QPointF(left + x, limitCoordinate(m_axis.levelToY(level))));
    }
    // Points within 0.1 pixel of the line through their neighbours are dropped from the stroked
    // polyline.
    c.polyline = PolylineSimplifier::simplify(points, curveTolerance);
    return c;
}

QString PEQView::frequencyLabel(double frequency)
{
    // Six significant digits in 'g' format: 250 gives "250", 2500 gives "2.5k" and 12500 gives
    // "12.5k".
    if (frequency < 1000.0)
        return QStringLiteral("%1").arg(frequency, 0, 'g', 6);
    return QStringLiteral("%1k").arg(frequency / 1000.0, 0, 'g', 6);
}

void PEQView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option(1);
    option.initFrom(this);
    // The frame is drawn even when the axis is unusable and nothing else is.
    style()->drawPrimitive(QStyle::PE_Frame, &option, &painter, this);
    if (!m_axis.isUsable())
        return;

    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRect plot = m_axis.plotRect();
    // The plot's background, grids and labels change only with the size and
    // the font; they are drawn once into an image and reused.
    const qreal ratio = painter.device()->devicePixelRatioF();
    // The grid is rebuilt when a resize or font change cleared it, or when the device pixel ratio
    // differs from the one it was built for.
    if (m_grid.isNull() || m_grid.devicePixelRatioF() != ratio) {
        // Scaling the size by the ratio gives the image one pixel per device pixel; setting the
        // ratio on it makes drawImage place it at logical size.
        m_grid = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        m_grid.setDevicePixelRatio(ratio);
        // Transparent outside the plot so the frame drawn earlier still shows.
        m_grid.fill(Qt::transparent);
        QPainter gridPainter(&m_grid);
        gridPainter.setFont(font());
        gridPainter.setRenderHint(QPainter::Antialiasing, true);
        gridPainter.fillRect(plot, QColor(40, 40, 60));
        drawFrequencyGrid(&gridPainter, plot);
        drawLevelGrid(&gridPainter, plot);
    }
    painter.drawImage(QPoint(0, 0), m_grid);
    drawResponse(&painter, plot);
    drawMarkers(&painter, plot);
}

void PEQView::drawFrequencyGrid(QPainter* painter, const QRect& plot)
{
    painter->save();
    QPainterPath lines;
    const auto& ticks = m_axis.tickX();
    for (int i = 0; i < ResponseAxis::gridCount; ++i) {
        // The 0.5 offset centres each antialiased one-pixel line on a pixel column.
        const double x = plot.left() + ticks[i] + 0.5;
        lines.moveTo(x, plot.top());
        lines.lineTo(x, plot.bottom());
    }
    painter->setPen(QColor(255, 255, 255));
    // Every second grid frequency gets a label, centred on its line by half the text width, with
    // its baseline one text height below the plot.
    for (int i = 0; i < ResponseAxis::gridCount; i += 2) {
        const double f = ResponseAxis::gridFrequencies[i];
        const QString text = frequencyLabel(f);
        const QRect bounds = painter->boundingRect(QRect(), 0, text);
        const int x = static_cast<int>(plot.left() + m_axis.freqToX(f) - bounds.width() / 2);
        painter->drawText(QPoint(x, plot.bottom() + bounds.height()), text);
    }
    painter->strokePath(lines, gridPen(QColor(255, 255, 255, 100), Qt::SolidLine));
    painter->restore();
}

void PEQView::drawLevelGrid(QPainter* painter, const QRect& plot)
{
    painter->save();
    // Antialiasing is off so that the horizontal lines at integer rows stay one pixel sharp.
    painter->setRenderHint(QPainter::Antialiasing, false);
    const int zeroY = m_axis.zeroDbY();
    const int step = m_axis.pxPer3dB();
    const QColor white(255, 255, 255);

    painter->setPen(gridPen(QColor(255, 255, 255, 100), Qt::SolidLine));
    painter->drawLine(plot.left(), zeroY, plot.right(), zeroY);
    painter->setPen(white);
    const QString zeroText = QStringLiteral("0dB");
    painter->drawText(QPoint(4, zeroY), zeroText);
    painter->drawText(QPoint(plot.right() + 4, zeroY), zeroText);

    const QPen dashPen = gridPen(QColor(255, 255, 255, 120), Qt::DashLine);
    int level = 0;
    // Lines run upward from 0 dB every step pixels, each labelled 3 dB more, and stop before the
    // plot top: with zeroY 200, step 30 and top 50 they fall at 170, 140, 110 and 80 (3 to 12 dB).
    for (int y = zeroY - step; y > plot.top(); y -= step) {
        painter->setPen(dashPen);
        painter->drawLine(plot.left(), y, plot.right(), y);
        level += 3;
        const QString text = QStringLiteral("%1dB").arg(level);
        painter->setPen(white);
        painter->drawText(QPoint(4, y + 4), text);
        painter->drawText(QPoint(plot.right() + 4, y + 4), text);
    }
    level = 0;
    for (int y = zeroY + step; y < plot.bottom(); y += step) {
        painter->setPen(dashPen);
        painter->drawLine(plot.left(), y, plot.right(), y);
        level += 3;
        const QString text = QStringLiteral("-%1dB").arg(level);
        painter->setPen(white);
        painter->drawText(QPoint(4, y + 4), text);
        painter->drawText(QPoint(plot.right() + 4, y + 4), text);
    }
    painter->restore();
}

void PEQView::drawResponse(QPainter* painter, const QRect& plot)
{
    painter->save();
    painter->setClipRect(plot, Qt::ReplaceClip);
    // The sum points are rebuilt on every paint.
    m_sumPoints.resize(0);

    const int columns = m_z1.size();
    int enabledCount = 0;
    // The map iterates in ascending band index, so higher bands are drawn over lower ones.
    for (const auto& [index, viewBand] : m_bands) {
        if (!viewBand.enabled)
            continue;
        ++enabledCount;
        const BandCurve& c = curve(index, viewBand);
        if (m_showSum) {
            // The first enabled band seeds each column's x and level; later bands add their
            // levels.
            if (enabledCount == 1) {
                m_sumPoints.resize(columns);
                for (int x = 0; x < columns; ++x)
                    m_sumPoints[x] = {double(plot.left() + x), double(c.levels[x])};
            } else {
                for (int x = 0; x < columns; ++x)
                    m_sumPoints[x].level += c.levels[x];
            }
        }
        painter->setPen(QPen(QBrush(colorOf(index, viewBand)), 3.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawPolyline(c.polyline.constData(), c.polyline.size());
    }

    if (m_showSum) {
        painter->setPen(QPen(QBrush(QColor(255, 255, 255, 200)), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        if (enabledCount > 0) {
            QVector<QPointF> points;
            points.reserve(m_sumPoints.size());
            for (const SumPoint& point : qAsConst(m_sumPoints)) {
                // Dividing by the count draws the mean of the enabled levels: bands at +6 and 0 dB
                // give +3 dB.
                const double level = point.level / enabledCount;
                if (std::isfinite(level))
                    points.append(QPointF(point.x, limitCoordinate(m_axis.levelToY(level))));
            }
            const QVector<QPointF> curve = PolylineSimplifier::simplify(points, curveTolerance);
            painter->drawPolyline(curve.constData(), curve.size());
        } else {
            // With no enabled band the sum is a flat line at 0 dB.
            painter->drawLine(QPointF(plot.left(), m_axis.zeroDbY()), QPointF(plot.right(), m_axis.zeroDbY()));
        }
    }
    painter->restore();
}

void PEQView::drawMarkers(QPainter* painter, const QRect&)
{
    painter->save();
    const QColor white(255, 255, 255);
    for (const auto& [index, viewBand] : m_bands) {
        if (!viewBand.enabled)
            continue;
        const QRect r = markerRect(index);
        if (r.isNull())
            continue;
        painter->setPen(gridPen(white, Qt::SolidLine));
        painter->setBrush(QBrush(colorOf(index, viewBand)));
        painter->drawRect(r);
        // Markers are numbered from 1, so band 0 shows "1".
        painter->drawText(r, Qt::AlignHCenter | Qt::AlignVCenter, QString::number(index + 1));
    }
    painter->restore();
}

void PEQView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint pos = event->pos();
    // Where markers overlap, the enabled band with the lowest index wins.
    for (const auto& [index, viewBand] : m_bands) {
        if (!viewBand.enabled)
            continue;
        const QRect r = markerRect(index);
        if (!r.isNull() && r.contains(pos)) {
            m_dragging = true;
            m_dragBand = index;
            m_pressPos = pos;
            // The band's values at the press are kept so that Boost and Gain offsets count from
            // the press rather than adding up move by move.
            m_pressBand = viewBand;
            return;
        }
    }
}

void PEQView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Any button release ends the drag.
    m_dragging = false;
}

void PEQView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_dragging)
        return;
    if (!m_axis.isUsable() || m_bands.find(m_dragBand) == m_bands.end()) {
        m_dragging = false;
        return;
    }
    const QRect plot = m_axis.plotRect();
    // The pointer is clamped to the plot, so dragging outside keeps the marker at the edge.
    const int x = std::clamp(event->pos().x(), plot.left(), plot.right());
    const int y = std::clamp(event->pos().y(), plot.top(), plot.bottom());
    int delta = 0;
    // delta is the vertical travel in dB, truncated toward zero: with 30 pixels per 3 dB, 25
    // pixels down gives 2.5, hence 2, and lowers the value by 2.
    if (!m_freqDragOnly)
        delta = static_cast<int>((y - m_pressPos.y()) * 3.0 / m_axis.pxPer3dB());

    // The receivers of the signals may change the bands (or clear them), so
    // the band is looked up again after every emission.
    const int band = m_dragBand;
    const double f = m_axis.xToFreq(x - plot.left());
    // A pointer frequency outside the axis range leaves Fc unchanged.
    if (f >= ResponseAxis::minFrequency && f <= ResponseAxis::maxFrequency) {
        const double fc = clampToRange(f, m_fcRange);
        m_bands[band].fc = fc;
        m_curves.erase(band);
        emit bandFreqChanged(band, fc);
    }
    // The count check covers receivers of bandFreqChanged that removed the band.
    if (!m_freqDragOnly && delta != 0 && m_bands.count(band) != 0) {
        // With no modifier the drag moves Boost; with any modifier held it moves Gain.
        if (event->modifiers() == Qt::NoModifier) {
            const double boost = clampToRange(m_pressBand.boost - delta, m_boostRange);
            m_bands[band].boost = boost;
            m_curves.erase(band);
            emit bandBoostChanged(band, boost);
        } else {
            const double gain = clampToRange(m_pressBand.gain - delta, m_gainRange);
            m_bands[band].gain = gain;
            m_curves.erase(band);
            emit bandGainChanged(band, gain);
        }
    }
    // One repaint shows both changes.
    repaint();
}
