#pragma once

#include <QColor>

// A response view's own copy of one band's parameters.
struct ViewBand
{
    int filterType = 0; // PEQ filter-type code; outside 1..9 a zero response
    double fc = 0.0;    // centre or corner frequency, Hz
    double q = 0.0;     // quality factor; the slope S for the shelves
    double boost = 0.0; // dB, the gain term of types 1 to 3
    double gain = 0.0;  // dB added to the whole curve and to the marker
    QColor color;       // curve colour and marker fill
    bool enabled = false;
};
