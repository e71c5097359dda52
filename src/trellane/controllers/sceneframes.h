#pragma once

class QWidget;

namespace tl {

// A rack's or group's frame on the graphics scene: deleted with the proxy
// item that holds it (or alone when it is on no scene), shown or hidden
// through that proxy. Null frames are ignored. GUI thread.
void deleteSceneFrame(QWidget* frame);
void setSceneFrameVisible(QWidget* frame, bool visible);

}  // namespace tl
