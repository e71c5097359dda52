#pragma once

#include <QWidget>

// The static dB scale beside a gain fader.
class GainScaleWidget : public QWidget
{
public:
    explicit GainScaleWidget(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
