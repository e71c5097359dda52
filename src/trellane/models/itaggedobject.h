#pragma once

#include <QString>

namespace tl
{

// What a workspace needs of a rack or group on the scene: its model's tag
// and the visibility of its frame. Implemented by the rack and group
// controllers; used on the GUI thread.
class ITaggedObject
{
public:
    virtual ~ITaggedObject() = default;
    virtual void setTag(const QString& tag) = 0;
    virtual QString tag() const = 0;
    virtual void setVisible(bool visible) = 0;
};

} // namespace tl
