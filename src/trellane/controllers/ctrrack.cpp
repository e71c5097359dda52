#include "trellane/controllers/ctrrack.h"

#include "trellane/models/modeldevice.h"
#include "trellane/models/modelrack.h"
#include "trellane/widgets/sceneitemframe.h"

namespace tl {

CtrRack::CtrRack(std::shared_ptr<ModelRack> model) : CtrSceneItem(model), m_model(std::move(model)) {}

CtrRack::~CtrRack() = default;

void CtrRack::updateView(SceneItemFrame& view) const
{
    QStringList rows;
    for (int unit = 0; unit < m_model->unitsCount(); ++unit)
        rows << QString::number(unit + 1);
    // A row holds the first device placed in it; later ones (a damaged
    // file) stay in the model only.
    QVector<bool> shown(rows.size());
    for (const auto& device : m_model->devices()) {
        const int unit = device->indexInRack();
        if (unit < 0 || unit >= rows.size() || shown[unit])
            continue;
        shown[unit] = true;
        rows[unit] += QStringLiteral(": %1  %2").arg(device->name(), device->ipAddr());
    }
    view.setTitle(m_model->name());
    view.setLines(rows);
}

}  // namespace tl
