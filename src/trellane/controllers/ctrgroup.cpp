#include "trellane/controllers/ctrgroup.h"

#include "trellane/controllers/appcontext.h"
#include "trellane/controllers/ctrscene.h"
#include "trellane/models/modeldevice.h"
#include "trellane/models/modelgroup.h"
#include "trellane/models/modelscene.h"
#include "trellane/widgets/sceneitemframe.h"

namespace tl {

CtrGroup::CtrGroup(std::shared_ptr<ModelGroup> model) : CtrSceneItem(model), m_model(std::move(model)) {}

CtrGroup::~CtrGroup() = default;

void CtrGroup::updateView(SceneItemFrame& view) const
{
    const auto scene = AppContext::scene();
    QStringList members;
    for (const QString& id : m_model->deviceIds()) {
        const auto device = scene ? scene->sceneModel()->findDevice(id) : nullptr;
        members << (device ? device->name() : id);
    }
    view.setTitle(tr("%1 (group %2)").arg(m_model->name()).arg(m_model->number()));
    view.setLines(members);
}

}  // namespace tl
