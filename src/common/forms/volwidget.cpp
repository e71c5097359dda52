#include "common/forms/volwidget.h"

#include "common/forms/sliderproxy.h"
#include "ui_volwidget.h"

#include <QEvent>
#include <QMargins>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace
{
// Slider position of a gain: tenths of a dB, truncated toward zero, kept
// within the range a slider position can hold.
int sliderPosition(double dB)
{
    constexpr double limit = 1.0e9;
    return static_cast<int>(std::clamp(dB * 10.0, -limit, limit));
}

// The same for a gain held as a float (the model's values), multiplied in
// single precision: 0.7f is 0.69999998..., which in double precision gives
// 6.9999998 and would put the slider a tenth low, while 0.7f * 10 rounds to
// 7 exactly, as it does for every tenth of a dB.
int sliderPosition(float dB)
{
    constexpr float limit = 1.0e9f;
    return static_cast<int>(std::clamp(dB * 10.0f, -limit, limit));
}
} // namespace

VolWidget::VolWidget(QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::VolWidget>())
{
    m_ui->setupUi(this);
    // Created after the slider so that, as a child of this widget, it is
    // destroyed after the slider that uses it.
    auto* proxy = new SliderProxy();
    proxy->setParent(this);
    m_ui->verticalSlider->setStyle(proxy);
    m_designedMinimumWidth = minimumWidth();
    fitSliderRow();
    setRange(12.0f, -96.0f);
    connect(m_ui->verticalSlider, &QSlider::valueChanged, this, &VolWidget::onSliderValueChanged);
    connect(m_ui->pushButtonMute, &QPushButton::clicked, this, &VolWidget::onMuteClicked);
    connect(m_ui->doubleSpinBox, &DoubleSpinEx::changed, this, &VolWidget::onSpinValueChanged);
}

VolWidget::~VolWidget() = default;

void VolWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The children have their new font by now.
    if (event->type() == QEvent::FontChange)
        fitSliderRow();
}

void VolWidget::fitSliderRow()
{
    // Its cached size goes only when the whole layout is next activated.
    m_ui->sliderRow->invalidate();
    const QMargins margins = m_ui->mainLayout->contentsMargins();
    const int needed = m_ui->sliderRow->minimumSize().width() + margins.left() + margins.right();
    setMinimumWidth(std::min(std::max(m_designedMinimumWidth, needed), maximumWidth()));
}

void VolWidget::setRange(float max, float min)
{
    if (std::isnan(max) || std::isnan(min))
        return;
    m_ui->verticalSlider->setRange(sliderPosition(min), sliderPosition(max));
    m_ui->doubleSpinBox->setRange(min, max);
}

void VolWidget::setParamRange(const ParamRange& r)
{
    m_range = r;
    setRange(r.maxValue, r.minValue);
    m_ui->doubleSpinBox->setParamRange(r);
    m_ui->label->setText(QString::fromStdString(r.suffix));
}

void VolWidget::setGain(float dB)
{
    if (std::isnan(dB))
        return;
    const QSlider* slider = m_ui->verticalSlider;
    m_ui->verticalSlider->setValue(std::clamp(sliderPosition(dB), slider->minimum(), slider->maximum()));
}

void VolWidget::setLevel(float fraction)
{
    m_ui->frame->setValue(fraction);
}

void VolWidget::setName(const char* name)
{
    m_ui->labelTitle->setText(name ? QString::fromUtf8(name) : QString());
}

void VolWidget::setMute(bool mute)
{
    m_ui->pushButtonMute->setChecked(mute);
}

void VolWidget::setMuteVisible(bool visible)
{
    m_ui->pushButtonMute->setVisible(visible);
}

void VolWidget::hideMuteAndTitle()
{
    m_ui->pushButtonMute->hide();
    m_ui->labelTitle->hide();
}

void VolWidget::onSliderValueChanged(int value)
{
    const float gain = value / 10.0f;
    {
        const QSignalBlocker blocker(m_ui->doubleSpinBox);
        m_ui->doubleSpinBox->setValue(gain);
    }
    emit valueChanged(gain);
}

void VolWidget::onSpinValueChanged(double value)
{
    {
        const QSignalBlocker blocker(m_ui->verticalSlider);
        m_ui->verticalSlider->setValue(sliderPosition(value));
    }
    emit valueChanged(static_cast<float>(value));
}

void VolWidget::onMuteClicked()
{
    emit muteChanged(m_ui->pushButtonMute->isChecked());
}
