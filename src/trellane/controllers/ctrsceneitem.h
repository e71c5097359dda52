#pragma once

#include "trellane/models/itaggedobject.h"
#include "trellane/widgets/sceneitemframe.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace tl {

class ModelBase;

// A rack's or group's frame on the graphics scene: deleted with the proxy
// item that holds it (or alone when it is on no scene), shown or hidden
// through that proxy. Null frames are ignored. GUI thread.
void deleteSceneFrame(QWidget* frame);
void setSceneFrameVisible(QWidget* frame, bool visible);

// What racks and groups share on the scene: their model's tag (the
// workspace) and one frame, made by createView and shown by the scene
// controller on its graphics scene. The frame belongs to the graphics
// scene's proxy item; the controller deletes it when it goes. GUI thread.
class CtrSceneItem : public QObject, public ITaggedObject
{
    Q_OBJECT

public:
    ~CtrSceneItem() override;

    // The frame, made on the first call.
    SceneItemFrame* createView();
    SceneItemFrame* view() const { return m_view; }

    void setTag(const QString& tag) override;
    QString tag() const override;
    void setVisible(bool visible) override;

protected:
    explicit CtrSceneItem(std::shared_ptr<ModelBase> model);
    // Fills the frame from the model.
    virtual void updateView(SceneItemFrame& view) const = 0;

private:
    std::shared_ptr<ModelBase> m_model;
    QPointer<SceneItemFrame> m_view;
};

}  // namespace tl
