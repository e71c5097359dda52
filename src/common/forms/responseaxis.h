#pragma once

#include <QRect>

#include <array>

// Geometry of a response plot: a logarithmic frequency axis from 20 Hz to
// 30 kHz and a level axis in 3 dB steps, for a widget of a given size. The
// plot leaves 40 pixels left and right for level labels and 20 below for
// frequency labels.
class ResponseAxis
{
public:
    static constexpr int gridCount = 29;
    static const std::array<double, gridCount> gridFrequencies;
    static constexpr double minFrequency = 20.0;
    static constexpr double maxFrequency = 30000.0;
    static constexpr int leftMargin = 40;
    static constexpr int rightMargin = 40;
    static constexpr int bottomMargin = 20;
    // log10(30000 / 20)
    static constexpr double decades = 3.1760912590556813;

    // Recomputes the scales for a widget of w x h pixels.
    void resize(int width, int height);

    // False when the widget is too small for a plot (the frequency axis
    // needs a width of 82, a 3 dB step of at least one pixel a height of
    // 45); nothing may then be drawn or converted.
    bool isUsable() const { return m_usable; }

    int width() const { return m_width; }
    int height() const { return m_height; }
    QRect plotRect() const;
    double xScale() const { return m_xScale; }
    int zeroDbY() const { return m_zeroDbY; }
    int pxPer3dB() const { return m_pxPer3dB; }
    const std::array<int, gridCount>& tickX() const { return m_tickX; }

    // Offset of a frequency from the plot's left edge, and its inverse.
    double freqToX(double frequency) const;
    double xToFreq(double x) const;
    // Widget y of a level in dB.
    double levelToY(double db) const;

private:
    int m_width = 0;
    int m_height = 0;
    bool m_usable = false;
    double m_xScale = 0.0;
    int m_zeroDbY = 0;
    int m_pxPer3dB = 0;
    std::array<int, gridCount> m_tickX{};
};
