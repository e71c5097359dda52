/*
 * Gives racks and groups their shared scene frame. createView makes the frame once and fills it
 * through the subclass's updateView. The tag calls pass straight to the model, and visibility and
 * deletion go through the frame's proxy item when it has one.
 */
#include "trellane/controllers/ctrsceneitem.h"

#include "trellane/models/modelbase.h"
#include "trellane/widgets/sceneitemframe.h"

#include <QGraphicsProxyWidget>

namespace tl {

CtrSceneItem::CtrSceneItem(std::shared_ptr<ModelBase> model) : m_model(std::move(model)) {}

void deleteSceneFrame(QWidget* frame)
{
    if (!frame)
        return;
    // The proxy owns the frame it embeds.
    if (QGraphicsProxyWidget* proxy = frame->graphicsProxyWidget())
        delete proxy;
    else
        delete frame;
}

void setSceneFrameVisible(QWidget* frame, bool visible)
{
    if (!frame)
        return;
    if (QGraphicsProxyWidget* proxy = frame->graphicsProxyWidget())
        proxy->setVisible(visible);
    else
        frame->setVisible(visible);
}

CtrSceneItem::~CtrSceneItem()
{
    // m_view is a QPointer, so a frame already deleted elsewhere (for example with its proxy)
    // arrives here as null and is skipped.
    deleteSceneFrame(m_view);
}

SceneItemFrame* CtrSceneItem::createView()
{
    if (!m_view) {
        m_view = new SceneItemFrame;
        // updateView is pure virtual. Calling it here rather than from the constructor lets the
        // subclass's override run.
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
    setSceneFrameVisible(m_view, visible);
}

}  // namespace tl
