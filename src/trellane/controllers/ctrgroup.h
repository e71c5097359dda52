#pragma once

#include "trellane/controllers/ctrsceneitem.h"

namespace tl {

class ModelGroup;

// The controller of one group on the scene: its model and its frame, which
// names the group's number and members.
class CtrGroup : public CtrSceneItem
{
    Q_OBJECT

public:
    explicit CtrGroup(std::shared_ptr<ModelGroup> model);
    ~CtrGroup() override;

    const std::shared_ptr<ModelGroup>& model() const { return m_model; }

protected:
    void updateView(SceneItemFrame& view) const override;

private:
    std::shared_ptr<ModelGroup> m_model;
};

}  // namespace tl
