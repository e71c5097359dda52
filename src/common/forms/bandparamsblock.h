#pragma once

#include "common/models/paramrange.h"

class DoubleSpinEx;
class QComboBox;
class QToolButton;

// The widgets of one band column of the PEQ editor and the ranges they were
// built with. The widgets are children of the editor.
struct BandParamsBlock
{
    int index = 0;
    QToolButton* button = nullptr;
    QComboBox* filter = nullptr;
    DoubleSpinEx* fc = nullptr;
    DoubleSpinEx* q = nullptr;
    DoubleSpinEx* boost = nullptr;
    DoubleSpinEx* gain = nullptr;
    ParamRange fcRange;
    ParamRange qRange;
    ParamRange boostRange;
    // Set by setBandArended: the band is locked against editing.
    bool locked = false;
};
