/*
 * Maps frequency and level to pixels for the current widget size. Each resize recomputes the
 * scales and the grid tick positions, or zeroes them when the widget is too small.
 */
#include "common/forms/responseaxis.h"

#include <cmath>

const std::array<double, ResponseAxis::gridCount> ResponseAxis::gridFrequencies = {
    20,   30,   40,   50,   60,   70,   80,   90,   100,  200,   300,   400,   500,   600,  700,
    800,  900,  1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000, 30000,
};

void ResponseAxis::resize(int width, int height)
{
    m_width = width;
    m_height = height;
    const int h = height - 30;
    m_usable = width > leftMargin + rightMargin + 1 && h >= 15;
    if (!m_usable) {
        m_xScale = 0.0;
        m_zeroDbY = 0;
        m_pxPer3dB = 0;
        m_tickX.fill(0);
        return;
    }
    // For width 881: 800 / 3.176 ≈ 251.9 px per decade, so 30 kHz lands at x 800.
    m_xScale = (width - 81) / decades;
    m_zeroDbY = h / 3 + 8;
    // One 3 dB step is h/15 pixels, truncated; 0 dB sits at a third of h plus 8.
    m_pxPer3dB = static_cast<int>(h / 15.0);
    for (int i = 0; i < gridCount; ++i)
        m_tickX[i] = static_cast<int>(freqToX(gridFrequencies[i]));
}

QRect ResponseAxis::plotRect() const
{
    return QRect(leftMargin, 0, m_width - leftMargin - rightMargin, m_height - bottomMargin);
}

double ResponseAxis::freqToX(double frequency) const
{
    return std::log10(frequency / minFrequency) * m_xScale;
}

double ResponseAxis::xToFreq(double x) const
{
    return minFrequency * std::pow(10.0, x / m_xScale);
}

double ResponseAxis::levelToY(double db) const
{
    return m_zeroDbY - m_pxPer3dB * db / 3.0;
}
