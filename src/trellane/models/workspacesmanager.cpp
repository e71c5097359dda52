/*
 * Derives workspaces from object tags on every call and holds no state. showWorkspace sets
 * visibility from them, workspaces lists them and hasTag compares raw tags.
 */
#include "trellane/models/workspacesmanager.h"

#include "trellane/models/itaggedobject.h"

#include <QSet>

namespace tl::parts
{

const QString& WorkspacesManager::defaultWorkspace()
{
    // The function-local static is built once, so the returned reference stays valid for the whole
    // run.
    static const QString name = QStringLiteral("Default");
    return name;
}

QString WorkspacesManager::workspaceOf(const QString& tag)
{
    return tag.isEmpty() ? defaultWorkspace() : tag;
}

void WorkspacesManager::showWorkspace(const QString& name, const std::vector<ITaggedObject*>& objects)
{
    for (ITaggedObject* object : objects)
        if (object)
            object->setVisible(workspaceOf(object->tag()) == name);
}

bool WorkspacesManager::hasTag(const QString& name, const ITaggedObject* object)
{
    return object && object->tag() == name;
}

QStringList WorkspacesManager::workspaces(const std::vector<ITaggedObject*>& objects)
{
    QStringList names;
    QSet<QString> seen;
    for (const ITaggedObject* object : objects) {
        if (!object)
            continue;
        const QString name = workspaceOf(object->tag());
        // The set gives quick duplicate checks while the list keeps first-appearance order; for
        // example, tags "", "A", "" give Default, A.
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    }
    return names;
}

} // namespace tl::parts
