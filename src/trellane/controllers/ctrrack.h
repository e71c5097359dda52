#pragma once

#include "trellane/controllers/ctrsceneitem.h"

namespace tl {

class ModelRack;

// The controller of one rack on the scene: its model and its frame, which
// lists the rack's unit rows with the device placed in each.
class CtrRack : public CtrSceneItem
{
    Q_OBJECT

public:
    explicit CtrRack(std::shared_ptr<ModelRack> model);
    ~CtrRack() override;

    const std::shared_ptr<ModelRack>& model() const { return m_model; }

protected:
    void updateView(SceneItemFrame& view) const override;

private:
    std::shared_ptr<ModelRack> m_model;
};

}  // namespace tl
