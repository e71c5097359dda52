#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tl
{
class ITaggedObject;
}

namespace tl::parts
{

// Workspaces are not objects of their own: they are the distinct tags of a
// scene's racks and groups, an empty tag counting as the workspace
// "Default". Each operation takes the racks, then the groups; null entries
// are skipped. Stateless.
class WorkspacesManager
{
public:
    // "Default", the workspace of untagged objects.
    static const QString& defaultWorkspace();
    // The workspace a tag belongs to: the tag, or "Default" when empty.
    static QString workspaceOf(const QString& tag);

    // Shows every object of the workspace name (an empty tag read as
    // "Default"), hides every other one.
    static void showWorkspace(const QString& name, const std::vector<ITaggedObject*>& objects);
    // The object's tag equals name exactly; an empty tag is not "Default"
    // here, so closing "Default" removes only objects tagged "Default".
    static bool hasTag(const QString& name, const ITaggedObject* object);
    // The distinct workspaces in order of first appearance.
    static QStringList workspaces(const std::vector<ITaggedObject*>& objects);
};

} // namespace tl::parts
