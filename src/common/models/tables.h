#pragma once

#include "common/models/paramrange.h"

#include <QColor>
#include <QList>
#include <QString>

// Filter of a PEQ band. 0 is a flat band, which the editor does not offer.
enum FilterType : int {
    FilterNone = 0,
    FilterPeaking = 1,
    FilterLowShelf = 2,
    FilterHighShelf = 3,
    FilterGeneralLP = 4,
    FilterGeneralHP = 5,
    FilterButterworthLP = 6,
    FilterButterworthHP = 7,
    FilterBesselLP = 8,
    FilterBesselHP = 9
};

// Filter of a crossover band edge: family * 16 + order, the family in the
// high four bits (1 Linkwitz-Riley, 2 Butterworth, 3 Bessel, 4 FIR) and the
// order 1 to 4 in the low four bits.
using xoverFilterType = int;

enum XOverFamily : int {
    XOverLinkwitzRiley = 1,
    XOverButterworth = 2,
    XOverBessel = 3,
    XOverFir = 4
};

inline int xoverFamily(xoverFilterType code)
{
    return (code >> 4) & 0x0F;
}

inline int xoverOrder(xoverFilterType code)
{
    return code & 0x0F;
}

struct CodeName
{
    int code;
    QString name;
};

struct ScaleLabel
{
    QString label;
    double position; // fraction of the scale's height, from the bottom
};

struct ExtLimParamRange
{
    int index; // ExtLim_Index_t
    ParamRange range;
};

extern const QList<CodeName> filterTypeNames;
extern const QList<CodeName> xoverFilterTypeNames;
extern const QList<QColor> bandColors;
extern const QList<ScaleLabel> gainScaleLabels;
extern const QList<ExtLimParamRange> extLimParamRanges;

// The colour of band i; editors with more bands than colours reuse them
// cyclically.
QColor bandColor(int band);

// The display name of a code in one of the code tables; empty when absent.
QString nameOfCode(const QList<CodeName>& table, int code);

// The fixed range of an extended-limiter parameter; nullptr for an index
// that has none.
const ParamRange* extLimParamRange(int index);

extern const QString paramKeyGain;
extern const QString paramKeyDelayInput;
extern const QString paramKeyDelayOutput;
extern const QString paramKeyLimiter;
extern const QString paramKeyXOverFc;
extern const QString paramKeyXOverGain;
extern const QString paramKeyPeqFc;
extern const QString paramKeyPeqQ;
extern const QString paramKeyPeqBoost;

extern const ParamRange defaultGainRange;
extern const ParamRange defaultDelayInputRange;
extern const ParamRange defaultDelayOutputRange;
extern const ParamRange defaultLimiterRange;
extern const ParamRange defaultFrequencyRange;
extern const ParamRange defaultQRange;

extern const QString checkedPushButtonStyle;
extern const QString checkedToolButtonStyle;
