/*
 * Builds a row of a caption button, a spin box and a unit label, and re-emits every value the user
 * enters as valueChanged. The button opens a ValueInputPad under the box and runs it modally. The
 * pad writes its accepted value back into the box with the box's signals blocked, and its own
 * valueChanged is clamped before being emitted. setValue and setParamRange only update what is
 * displayed and never emit.
 */
#include "common/forms/valueinput.h"

#include "common/forms/doublespinex.h"
#include "common/forms/fittoscreen.h"
#include "common/forms/valueinputpad.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>
#include <cmath>

ValueInput::ValueInput(QWidget* parent)
    : QFrame(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ValueInput"));
    m_layout = new QHBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_layout->setContentsMargins(2, 0, 2, 0);

    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("toolButton"));
    m_button->setMinimumHeight(32);
    m_layout->addWidget(m_button);

    m_spinBox = new DoubleSpinEx(this);
    m_spinBox->setObjectName(QStringLiteral("doubleSpinBox"));
    m_layout->addWidget(m_spinBox);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_layout->addWidget(m_label);

    m_button->setText(QCoreApplication::translate("ValueInput", "Gain", nullptr));
    m_label->setText(QCoreApplication::translate("ValueInput", "dB", nullptr));

    QMetaObject::connectSlotsByName(this);
    connect(m_button, &QToolButton::clicked, this, &ValueInput::onButtonClicked);
    // Values typed into the box reach callers through onSpinValueChanged.
    connect(m_spinBox, &DoubleSpinEx::changed, this, &ValueInput::onSpinValueChanged);
}

void ValueInput::setButtonText(const QString& text)
{
    m_button->setText(text);
}

void ValueInput::setParamRange(const ParamRange& r)
{
    m_range = r;
    m_label->setText(QString::fromStdString(r.suffix));
    m_spinBox->setParamRange(r);
}

void ValueInput::setValue(float v)
{
    if (std::isnan(v))
        return;
    const QSignalBlocker blocker(m_spinBox);
    // NaN was already rejected. Other values are clamped to the box's range first: with a range of
    // -96 to 12, a value of 20 is shown as 12.
    m_spinBox->setValue(std::clamp(static_cast<double>(v), m_spinBox->minimum(), m_spinBox->maximum()));
}

void ValueInput::onButtonClicked()
{
    // The pad (and this entry with it) may be destroyed while the pad runs
    // its own event loop, if the owning dialog goes away meanwhile.
    const QPointer<ValueInput> self(this);
    // The QPointer becomes null if the pad is destroyed during exec, for example along with this
    // widget, its parent.
    const QPointer<ValueInputPad> pad = new ValueInputPad(this);
    pad->move(mapToGlobal(QPoint(m_spinBox->width() - 1, m_spinBox->height() - 1)));
    pad->resize(100, 100);
    fitToScreen(pad);
    pad->setupFrom(m_spinBox);
    pad->setUnits(m_label->text());
    connect(pad, &ValueInputPad::valueChanged, this, &ValueInput::onPadValueChanged);
    connect(pad, &QDialog::finished, this, &ValueInput::onPadFinished);
    // While the pad is open, focus given to the spin box goes to the pad instead.
    m_spinBox->setFocusProxy(pad);
    pad->exec();
    // If this widget is gone, the pad went with it as a child, so no member may be touched.
    if (!self)
        return;
    m_spinBox->setFocusProxy(nullptr);
    // A pad is deleted after every use so they do not pile up as children. If it was already
    // destroyed, data() is null and the delete does nothing.
    delete pad.data();
}

void ValueInput::onPadFinished(int result)
{
    auto* pad = qobject_cast<ValueInputPad*>(sender());
    if (result != QDialog::Accepted || !pad)
        return;
    const QSignalBlocker blocker(m_spinBox);
    // Signals are blocked, so this only updates the display; the emission comes from
    // onPadValueChanged.
    m_spinBox->setValue(pad->signedValue());
}

void ValueInput::onPadValueChanged(double value)
{
    if (std::isnan(value))
        return;
    {
        const QSignalBlocker blocker(m_spinBox);
        // The pad does not bound its value, so it is clamped here, and the clamped value is what
        // gets emitted.
        m_spinBox->setValue(std::clamp(value, m_spinBox->minimum(), m_spinBox->maximum()));
    }
    emit valueChanged(m_spinBox->value());
}

void ValueInput::onSpinValueChanged(double value)
{
    emit valueChanged(value);
}
