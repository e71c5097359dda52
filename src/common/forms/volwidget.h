#pragma once

#include "common/models/paramrange.h"

#include <QWidget>

#include <memory>

namespace Ui
{
class VolWidget;
}

// A vertical gain fader in tenths of a dB with a dB scale, a level meter,
// a value box with its unit, a MUTE toggle and a title.
class VolWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VolWidget(QWidget* parent = nullptr);
    ~VolWidget() override;

    // Slider trunc(min*10)..trunc(max*10), box min..max; a clamped position
    // or value is reported like a user change.
    void setRange(float max, float min);
    void setParamRange(const ParamRange& r);
    // Moves the fader to the gain truncated to tenths of a dB; the fader
    // reports the new position when it moved.
    void setGain(float dB);
    void setLevel(float fraction);
    void setName(const char* name);
    // Checks or unchecks MUTE without emitting muteChanged.
    void setMute(bool mute);
    void setMuteVisible(bool visible);
    void hideMuteAndTitle();
    void setIndex(int index) { m_index = index; }
    int index() const { return m_index; }

signals:
    void valueChanged(float value);
    void muteChanged(bool muted);

public slots:
    void onSliderValueChanged(int value);
    void onSpinValueChanged(double value);
    void onMuteClicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    // The designed minimum width holds the slider, the scale and the meter
    // in small fonts; a larger font widens the scale's labels, and the
    // fader's minimum width grows with them (up to its maximum), so that
    // a dialog laying out faders at their minimum still shows the whole
    // scale and meter.
    void fitSliderRow();

    std::unique_ptr<Ui::VolWidget> m_ui;
    int m_designedMinimumWidth = 0;
    int m_index = 0;
    ParamRange m_range;
};
