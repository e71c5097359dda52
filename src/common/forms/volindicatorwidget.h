#pragma once

#include <QFrame>

// The segmented vertical level meter of a fader: a green-yellow-red bar
// growing from the bottom. It starts empty, until a level is set.
class VolIndicatorWidget : public QFrame
{
public:
    explicit VolIndicatorWidget(QWidget* parent = nullptr);

    // Level as a fraction of full scale; values above 1 are stored as 1, a
    // value that is not a number as 0. Repaints at once (GUI thread only).
    void setValue(float value);
    float value() const { return m_level; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float m_level = 0.0f;
};
