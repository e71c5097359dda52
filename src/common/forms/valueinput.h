#pragma once

#include "common/models/paramrange.h"

#include <QFrame>

class DoubleSpinEx;
class QHBoxLayout;
class QLabel;
class QToolButton;

// A labelled numeric entry: a caption button that opens the numeric keypad,
// a spin box and a unit label.
class ValueInput : public QFrame
{
    Q_OBJECT

public:
    explicit ValueInput(QWidget* parent = nullptr);

    void setButtonText(const QString& text);
    // Range and step of the box; the unit label shows the suffix.
    void setParamRange(const ParamRange& r);
    // Shows the value without emitting valueChanged.
    void setValue(float v);

    DoubleSpinEx* spinBox() const { return m_spinBox; }
    QToolButton* button() const { return m_button; }
    QLabel* unitLabel() const { return m_label; }

signals:
    void valueChanged(double value);

public slots:
    void onButtonClicked();
    void onPadFinished(int result);
    void onPadValueChanged(double value);
    void onSpinValueChanged(double value);

private:
    QHBoxLayout* m_layout = nullptr;
    QToolButton* m_button = nullptr;
    DoubleSpinEx* m_spinBox = nullptr;
    QLabel* m_label = nullptr;
    ParamRange m_range;
};
