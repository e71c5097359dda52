/*
 * A spin box that reports every value change as changed. A double click in its text field opens a
 * modal ValueInputPad below it, and the pad's results are clamped into the box's range.
 */
#include "common/forms/doublespinex.h"

#include "common/forms/fittoscreen.h"
#include "common/forms/valueinputpad.h"

#include <QEvent>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

DoubleSpinEx::DoubleSpinEx(QWidget* parent)
    : QDoubleSpinBox(parent)
{
    setKeyboardTracking(false);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    connect(this, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &DoubleSpinEx::onValueChanged);
    // The filter goes on the spin box's inner line edit, found by Qt's object name, because double
    // clicks land there rather than on the box.
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("qt_spinbox_lineedit")))
        edit->installEventFilter(this);
}

void DoubleSpinEx::setParamRange(const ParamRange& r)
{
    m_range = r;
    setRange(r.minValue, r.maxValue);
    setSingleStep(r.step);
}

bool DoubleSpinEx::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonDblClick || !isEnabled())
        return QDoubleSpinBox::eventFilter(watched, event);

    const QPoint corner = mapToGlobal(QPoint(0, height() - 1));
    setFocus(Qt::OtherFocusReason);

    auto* pad = new ValueInputPad(this);
    // The pad lives only while it is open.
    pad->setAttribute(Qt::WA_DeleteOnClose);
    pad->resize(100, 100);
    pad->setupFrom(this);
    pad->setUnits(QString::fromStdString(m_range.suffix));
    pad->move(corner);
    fitToScreen(pad);
    connect(pad, &ValueInputPad::valueChanged, this, &DoubleSpinEx::onPadValueChanged);
    pad->exec();
    // The double click is consumed once the modal pad has closed.
    return true;
}

void DoubleSpinEx::onValueChanged(double value)
{
    emit changed(value);
}

void DoubleSpinEx::onPadValueChanged(double value)
{
    // A NaN from the pad is ignored; other values are clamped, so 25 against 0..20 gives 20.
    if (std::isnan(value))
        return;
    setValue(std::clamp(value, minimum(), maximum()));
}
