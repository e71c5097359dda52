#pragma once

#include "trellane/models/viewmodes.h"
#include "trellane/widgets/movableframe.h"

#include <memory>

class QAbstractButton;

namespace Ui {
class FrameGroup;
}

// The frame of one group on the scene: the group's name (double-click to
// rename) above its buttons, add and remove members (Setup page), the
// group PEQ window (System page) and the group mute (both pages). Its
// controller connects the buttons. GUI thread.
class FrameGroup : public MovableFrame
{
    Q_OBJECT

public:
    explicit FrameGroup(QWidget* parent = nullptr);
    ~FrameGroup() override;

    QString name() const;
    // Setup shows the member buttons, System the PEQ button; other values
    // change nothing.
    void setProgramMode(tl::ProgramMode mode);

    QAbstractButton* addDeviceButton() const;
    QAbstractButton* removeDeviceButton() const;
    QAbstractButton* peqButton() const;
    QAbstractButton* muteButton() const;

private:
    std::unique_ptr<Ui::FrameGroup> m_ui;
};
