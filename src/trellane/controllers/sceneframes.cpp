/*
 * Each function acts on the proxy item that embeds a frame when there is one, because the scene
 * shows and owns that proxy, and on the bare widget otherwise.
 */
#include "trellane/controllers/sceneframes.h"

#include <QGraphicsProxyWidget>
#include <QWidget>

namespace tl {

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

}  // namespace tl
