#pragma once

#include "common/models/paramrange.h"

#include <QDoubleSpinBox>

// A spin box bound to a parameter range: no arrow buttons, no keyboard
// tracking; a double click opens the numeric keypad.
class DoubleSpinEx : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit DoubleSpinEx(QWidget* parent = nullptr);

    // Range minValue..maxValue and single step; the suffix is the keypad's
    // unit text.
    void setParamRange(const ParamRange& r);
    const ParamRange& paramRange() const { return m_range; }

    void setIndex(int index) { m_index = index; }
    int index() const { return m_index; }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // Every change of the value, by the user, the keypad or the program.
    void changed(double value);

public slots:
    void onValueChanged(double value);
    void onPadValueChanged(double value);

private:
    ParamRange m_range;
    int m_index = 0;
};
