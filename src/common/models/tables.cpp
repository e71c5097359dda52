/*
 * Holds the shared lookup tables of the editors: display names of PEQ and crossover filter codes,
 * band colours, gain scale labels, the fixed ranges of the extended limiter's parameters,
 * parameter keys, default ranges and two checked-button style sheets. nameOfCode and
 * extLimParamRange scan a list and return its first entry with a matching code or index. bandColor
 * wraps any band number onto the colour list.
 */
#include "common/models/tables.h"

namespace
{
// Only fills fields. The tuning bounds are stored apart from the value bounds and differ from them
// in several of the ranges below.
ParamRange makeRange(float minValue, float maxValue, float tuningMin, float tuningMax, double step,
                     const char* suffix)
{
    ParamRange range;
    range.minValue = minValue;
    range.maxValue = maxValue;
    range.tuningMinValue = tuningMin;
    range.tuningMaxValue = tuningMax;
    range.step = step;
    range.suffix = suffix;
    return range;
}

QColor bandColour(int r, int g, int b)
{
    // Every band colour has alpha 100 of 255, so each is drawn partly transparent.
    return QColor(r, g, b, 100);
}
} // namespace

const QList<CodeName> filterTypeNames = {
    {FilterPeaking, QStringLiteral("Peaking Filter")},
    {FilterLowShelf, QStringLiteral("Tone Low Shelf")},
    {FilterHighShelf, QStringLiteral("Tone High Shelf")},
    {FilterGeneralLP, QStringLiteral("General LP")},
    {FilterGeneralHP, QStringLiteral("General HP")},
    {FilterButterworthLP, QStringLiteral("Butterworth LP")},
    {FilterButterworthHP, QStringLiteral("Butterworth HP")},
    {FilterBesselLP, QStringLiteral("Bessel LP")},
    {FilterBesselHP, QStringLiteral("Bessel HP")},
};

// Codes are family * 16 + order: 0x23 is family 2, order 3, shown as Butterworth 36. The number in
// each filter name is 12 times the order.
const QList<CodeName> xoverFilterTypeNames = {
    {0x11, QStringLiteral("Linkwitz-Riley 12")}, {0x12, QStringLiteral("Linkwitz-Riley 24")},
    {0x13, QStringLiteral("Linkwitz-Riley 36")}, {0x14, QStringLiteral("Linkwitz-Riley 48")},
    {0x21, QStringLiteral("Butterworth 12")},    {0x22, QStringLiteral("Butterworth 24")},
    {0x23, QStringLiteral("Butterworth 36")},    {0x24, QStringLiteral("Butterworth 48")},
    {0x31, QStringLiteral("Bessel 12")},         {0x32, QStringLiteral("Bessel 24")},
    {0x33, QStringLiteral("Bessel 36")},         {0x34, QStringLiteral("Bessel 48")},
    {0x41, QStringLiteral("FIR 1")},             {0x42, QStringLiteral("FIR 2")},
    {0x43, QStringLiteral("FIR 3")},             {0x44, QStringLiteral("FIR 4")},
};

const QList<QColor> bandColors = {
    bandColour(255, 0, 0),   bandColour(0, 255, 0),   bandColour(0, 0, 255),
    bandColour(255, 0, 255), bandColour(0, 255, 255), bandColour(255, 0, 255),
    bandColour(255, 255, 0), bandColour(255, 0, 0),   bandColour(0, 255, 0),
    bandColour(0, 0, 255),
};

// Positions rise 0.2 for every 12 dB, so 0 dB sits at 0.76 of the height and -36 dB at 0.16.
const QList<ScaleLabel> gainScaleLabels = {
    {QStringLiteral("-36"), 0.16}, {QStringLiteral("-24"), 0.36}, {QStringLiteral("-12"), 0.56},
    {QStringLiteral("0"), 0.76},   {QStringLiteral("12"), 0.96},
};

// Entries are found by their index, not their place, so the list's order does not matter to
// extLimParamRange. Index 3 has no entry and gives nullptr.
const QList<ExtLimParamRange> extLimParamRanges = {
    {4, makeRange(-24, 0, -24, 0, 0.5, "dB")},  {5, makeRange(1, 10000, 0, 10000, 10, "dB/s")},
    {6, makeRange(5, 23, 5, 23, 1, "dB/s")},    {0, makeRange(-24, 0, -24, 0, 0.5, "dB")},
    {1, makeRange(1, 1000, 0, 1000, 10, "ms")}, {2, makeRange(0, 10000, 0, 10000, 10, "dB/s")},
};

QColor bandColor(int band)
{
    const int n = bandColors.size();
    // The double modulo keeps negative numbers in range: with 10 colours, band -1 gives colour 9
    // and band 23 gives colour 3.
    return bandColors.at(((band % n) + n) % n);
}

QString nameOfCode(const QList<CodeName>& table, int code)
{
    for (const CodeName& entry : table)
        if (entry.code == code)
            return entry.name;
    return QString();
}

const ParamRange* extLimParamRange(int index)
{
    for (const ExtLimParamRange& entry : extLimParamRanges)
        if (entry.index == index)
            return &entry.range;
    return nullptr;
}

const QString paramKeyGain = QStringLiteral("gain");
const QString paramKeyDelayInput = QStringLiteral("delay_input");
const QString paramKeyDelayOutput = QStringLiteral("delay_output");
const QString paramKeyLimiter = QStringLiteral("limiter");
const QString paramKeyXOverFc = QStringLiteral("xover_fc");
const QString paramKeyXOverGain = QStringLiteral("xover_gain");
const QString paramKeyPeqFc = QStringLiteral("peq_fc");
const QString paramKeyPeqQ = QStringLiteral("peq_q");
const QString paramKeyPeqBoost = QStringLiteral("peq_boost");

const ParamRange defaultGainRange = makeRange(-96, 12, -12, 12, 0.25, "dB");
const ParamRange defaultDelayInputRange = makeRange(0, 10000, -5, 5, 0.1, "ms");
const ParamRange defaultDelayOutputRange = makeRange(0, 32, -5, 5, 0.1, "ms");
const ParamRange defaultLimiterRange = makeRange(-96, 12, -12, 12, 0.25, "dB");
const ParamRange defaultFrequencyRange = makeRange(20, 28000, -100, 100, 1, "Hz");
const ParamRange defaultQRange = makeRange(0.05f, 20, -1, 1, 0.01, "");

const QString checkedPushButtonStyle = QStringLiteral("QPushButton:checked {\tcolor: rgb(255, 20, 20); }");
const QString checkedToolButtonStyle = QStringLiteral("QToolButton:checked {\tcolor: rgb(255, 20, 20); }");
