#include "trellane/controllers/ctrsceneitem.h"

#include "trellane/models/modelbase.h"
#include "trellane/widgets/sceneitemframe.h"

#include <QGraphicsProxyWidget>

namespace tl {

CtrSceneItem::CtrSceneItem(std::shared_ptr<ModelBase> model) : m_model(std::move(model)) {}

CtrSceneItem::~CtrSceneItem()
{
    // Deleting the embedded frame also takes its proxy off the scene.
    if (m_view) {
        if (QGraphicsProxyWidget* proxy = m_view->graphicsProxyWidget())
            delete proxy;
        else
            delete m_view;
    }
}

SceneItemFrame* CtrSceneItem::createView()
{
    if (!m_view) {
        m_view = new SceneItemFrame;
        updateView(*m_view);
    }
    return m_view;
}

void CtrSceneItem::setTag(const QString& tag)
{
    m_model->setTag(tag);
}

QString CtrSceneItem::tag() const
{
    return m_model->tag();
}

void CtrSceneItem::setVisible(bool visible)
{
    if (!m_view)
        return;
    if (QGraphicsProxyWidget* proxy = m_view->graphicsProxyWidget())
        proxy->setVisible(visible);
    else
        m_view->setVisible(visible);
}

}  // namespace tl
