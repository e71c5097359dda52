#pragma once

#include "common/forms/biquadresponse.h"
#include "common/models/paramrange.h"
#include "common/forms/responseaxis.h"
#include "common/forms/viewband.h"

#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QVector>

#include <complex>
#include <map>
#include <optional>

class QPainter;

// Plots the magnitude response of a set of filter bands on a logarithmic
// frequency axis (20 Hz to 30 kHz) and a level axis in 3 dB steps: one curve
// per enabled band, optionally their mean, and a numbered marker per enabled
// band that the user drags to change the band's frequency and level.
class PEQView : public QFrame
{
    Q_OBJECT

public:
    // One column of the combined curve: x in widget pixels and the sum of the
    // enabled bands' levels there (the curve is drawn at level / count).
    struct SumPoint
    {
        double x;
        double level;
    };

    explicit PEQView(QWidget* parent = nullptr);

    // Creates band `band` or replaces all its fields; repaints at once.
    void addBand(int band, int filterType, double fc, double q, double boost, double gain,
                 const QColor& color, bool enabled);
    // Each sets one field and repaints at once; an index without a band
    // first gets a zero, disabled band.
    void setBandFilter(int band, int filterType);
    void setBandEnabled(int band, bool enabled);
    void setBandGain(int band, double gain);
    void setBandBoost(int band, double boost);
    void setBandFreq(int band, double fc);
    void setBandQ(int band, double q);
    void clearBands();

    // Draw the mean of the enabled bands' curves (on by default).
    void setShowSum(bool show);
    // Restrict dragging to the frequency axis (off by default).
    void setFreqDragOnly(bool freqOnly);
    // Limits of the values a drag may produce; a dragged value is clamped
    // into its range before the view stores and emits it. Without ranges
    // only the frequency axis (20 Hz to 30 kHz) limits a drag.
    void setDragRanges(const ParamRange& fc, const ParamRange& boost, const ParamRange& gain);

    int bandCount() const { return static_cast<int>(m_bands.size()); }
    // The view's copy of a band; a zero band for an index it does not hold.
    ViewBand band(int band) const;
    const ResponseAxis& axis() const { return m_axis; }
    // The marker of a band in widget coordinates; a null rectangle when the
    // band is missing or the view is too small to plot.
    QRect markerRect(int band) const;
    // The combined curve's columns of the last paint with the sum shown.
    const QVector<SumPoint>& sumPoints() const { return m_sumPoints; }

signals:
    void bandFreqChanged(int bandIndex, double freq);
    void bandBoostChanged(int bandIndex, double boost);
    void bandGainChanged(int bandIndex, double gain);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    virtual void drawResponse(QPainter* painter, const QRect& plotRect);

private:
    // Coefficients and per-column levels of one band, kept until the band's
    // response or the view's width changes.
    struct BandCurve
    {
        BiquadCoefficients coefficients;
        QVector<float> levels;
        QVector<QPointF> polyline; // the drawable points, simplified
    };

    ViewBand& bandRef(int band);
    void bandResponseChanged(int band);
    const BandCurve& curve(int band, const ViewBand& viewBand);
    void updatePhasors();
    void drawFrequencyGrid(QPainter* painter, const QRect& plotRect);
    void drawLevelGrid(QPainter* painter, const QRect& plotRect);
    void drawMarkers(QPainter* painter, const QRect& plotRect);
    static QString frequencyLabel(double frequency);

    ResponseAxis m_axis;
    std::map<int, ViewBand> m_bands;
    QVector<SumPoint> m_sumPoints;
    bool m_freqDragOnly = false;
    bool m_showSum = true;
    bool m_dragging = false;
    QPoint m_pressPos;
    int m_dragBand = 0;
    ViewBand m_pressBand;
    std::optional<ParamRange> m_fcRange;
    std::optional<ParamRange> m_boostRange;
    std::optional<ParamRange> m_gainRange;

    std::map<int, BandCurve> m_curves;
    QImage m_grid; // plot background, grids and labels at the current size
    QVector<std::complex<double>> m_z1; // e^(-jw) per pixel column
    QVector<std::complex<double>> m_z2; // e^(-2jw) per pixel column
};
