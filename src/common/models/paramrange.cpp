/*
 * Clamps a value to the range. NaN is tested first because it fails every comparison and would
 * otherwise pass through unchanged.
 */
#include "common/models/paramrange.h"

#include <cmath>

float ParamRange::clamp(float value) const
{
    if (std::isnan(value) || value < minValue)
        return minValue;
    if (value > maxValue)
        return maxValue;
    return value;
}
