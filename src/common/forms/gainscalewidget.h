#pragma once

#include <QSize>
#include <QWidget>

// The static dB scale beside a gain fader: a tick and a label per row of
// the gain scale table, the labels right-aligned next to the ticks. The
// label room is 20 by 12 pixels where the font allows; a larger font gets
// the room its widest label needs, so that no sign or digit is cut, and the
// widget asks for the width that holds it (26 pixels with small fonts).
class GainScaleWidget : public QWidget
{
    Q_OBJECT

public:
    explicit GainScaleWidget(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // In the current font: the advance of the widest label, and the room
    // of each label.
    int widestLabel() const;
    QSize labelSize() const;
};
