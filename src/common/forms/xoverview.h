#pragma once

#include "common/forms/peqview.h"

// The response view of the crossover editor: the same plot; the editor turns
// the combined curve off and restricts dragging to frequencies.
class XOverView : public PEQView
{
public:
    explicit XOverView(QWidget* parent = nullptr);
};
