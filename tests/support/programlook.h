#pragma once

#include "common/forms/appstartup.h"
#include "common/forms/programstyle.h"

#include <QApplication>
#include <QColor>
#include <QPalette>

#include <algorithm>
#include <cmath>

// While it lives, widgets are drawn with the programs' own style and dark
// palette, as in the pictures a user sees; the palette is put back
// afterwards (the style stays: it draws everything but checked buttons as
// fusion does). Needs kl_forms.
struct ProgramLook
{
    ProgramLook()
    {
        QApplication::setStyle(new ProgramStyle());
        QApplication::setPalette(darkApplicationPalette());
    }
    ~ProgramLook() { QApplication::setPalette(palette); }

    QPalette palette = QApplication::palette();
};

// The contrast ratio of two colours as the web's accessibility guidelines
// define it: 1 for equal colours, 21 for black and white.
inline double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
