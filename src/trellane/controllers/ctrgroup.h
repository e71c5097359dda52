#pragma once

#include "trellane/models/itaggedobject.h"
#include "trellane/models/viewmodes.h"
#include "trellane/widgets/framegroup.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace tl {

class GroupCommunicator;
class ModelGroup;

// The controller of one group on the scene: its model, its frame, the
// requests to enter or leave the add/remove-member mode of the scene, the
// group mute of every member's outputs and the group PEQ window. GUI
// thread only; the scene controller creates and destroys it.
class CtrGroup : public QObject, public ITaggedObject
{
    Q_OBJECT

public:
    // A new group: a model with two channels of ten bands, tagged, and the
    // group's broadcast channel (which sends nothing of its own).
    CtrGroup(int number, const QString& name, const QString& tag);
    // A group read from a scene file; no broadcast channel.
    explicit CtrGroup(std::shared_ptr<ModelGroup> model);
    // Deletes the frame (and its proxy on the scene).
    ~CtrGroup() override;

    // Builds the frame on the first call: at the model's rectangle, or at
    // (10, 40) in its minimum size, stored back, when the rectangle is not
    // valid.
    FrameGroup* createView();
    FrameGroup* view() const { return m_view; }
    void setProgramMode(ProgramMode mode);

    // Appends the id unless the group holds it already.
    void addDevice(const QString& deviceId);
    void removeDevice(const QString& deviceId);
    // Unchecks the add and remove buttons without reporting a mode change.
    void uncheckModeButtons();

    std::shared_ptr<ModelGroup> model() const { return m_model; }

    void setTag(const QString& tag) override;
    QString tag() const override;
    void setVisible(bool visible) override;

signals:
    // adding: the add button (true) or the remove button (false); enabled:
    // its new checked state.
    void addDeviceMode(bool adding, bool enabled);

public slots:
    void onGeometryChanged(QRect rect);
    void onRename(QString newName);
    void onAddButtonClicked(bool checked);
    void onRemoveButtonClicked(bool checked);
    // Decided by the model's muted flag, not by the button: mutes (after
    // the user's Yes) saving every member's mute states, or unmutes
    // restoring them.
    void onMuteChanged(bool muted);
    // Runs the group PEQ window over the members found in the scene.
    void onEditPEQ();

private:
    QPointer<FrameGroup> m_view;
    std::shared_ptr<GroupCommunicator> m_communicator;
    std::shared_ptr<ModelGroup> m_model;
    // Member device id to its mute states while the group is muted; in
    // memory only.
    std::map<QString, std::vector<int>> m_savedMuteStates;
};

}  // namespace tl
