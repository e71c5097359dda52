#pragma once

#include "common/models/tables.h"

#include <QFrame>
#include <QList>

// A level bar: mode 1 horizontal with a dB scale below it, any other mode
// vertical without scale, growing upward. It starts empty: a meter shows a
// level only once its owner was given one.
class LevelIndicator : public QFrame
{
    Q_OBJECT

public:
    explicit LevelIndicator(QWidget* parent = nullptr);

    void setMode(int mode);
    int mode() const { return m_mode; }
    // Level as a fraction of full scale. Safe from any thread: the value
    // reaches the widget through a queued signal when called off the GUI
    // thread.
    void setValue(float fraction);
    float value() const { return m_value; }

signals:
    void valueChanged(float value);

public slots:
    void onValueChanged(float value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_mode = 1;
    float m_value = 0.0f;
    const QList<ScaleLabel> m_scale = gainScaleLabels;
};
