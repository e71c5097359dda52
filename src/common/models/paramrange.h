#pragma once

#include <string>

// The value limits of one editable parameter.
struct ParamRange
{
    float minValue = 0.0f;        // lowest value the control accepts
    float maxValue = 0.0f;        // highest value the control accepts
    float tuningMinValue = 0.0f;  // lower end of the fine-tuning range
    float tuningMaxValue = 0.0f;  // upper end of the fine-tuning range
    double step = 0.0;            // single step of the control
    std::string suffix;           // unit shown beside the value, UTF-8

    // The value limited to [minValue, maxValue]; a value that is not a
    // number gives minValue.
    float clamp(float value) const;
};
