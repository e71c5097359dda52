#pragma once

#include <QFrame>

#include <memory>

namespace Ui
{
class FrameLimiterExt;
}

// The limiter's tile in a channel strip: a "Limiter" button over a bar that
// shows the gain reduction, reaching from red at the right towards green at
// the left as the reduction grows.
class FrameLimiterExt : public QFrame
{
    Q_OBJECT

public:
    explicit FrameLimiterExt(QWidget* parent = nullptr);
    ~FrameLimiterExt() override;

    // Gain reduction as a fraction, 0 (none) to 1 (full); values outside,
    // and one that is not a number, are taken as the nearer end (0 for NaN).
    void setLevel(float fraction);
    float level() const { return m_level; }

signals:
    void buttonClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<Ui::FrameLimiterExt> m_ui;
    int m_mode = 1;
    float m_level = 0.0f;
};
