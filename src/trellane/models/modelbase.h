#pragma once

#include <QString>

class QDomElement;

namespace tl
{

// Base of the rack, device and group models: an identifier, a display name
// and a workspace tag. Models live on the GUI thread; the scene's apply
// worker only reads them while the busy dialog keeps the user out.
class ModelBase
{
public:
    // A new object: a fresh identifier (a braced UUID, 38 characters), the
    // name and an empty tag.
    explicit ModelBase(const QString& name);
    virtual ~ModelBase();

    // Fixed for the object's life; groups name their members by it. One
    // read from a file is the file's text, empty or repeated as it may be
    // (lookups by identifier take the first match).
    const QString& id() const { return m_id; }
    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    // The workspace; an empty tag counts as the workspace "Default".
    const QString& tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

    // Writes "id", "name" and "tag" (also when empty) on the element.
    void save(QDomElement& element) const;

protected:
    // Empty fields; the subclass's element constructor reads them.
    ModelBase() = default;
    // Reads "id", "name" and "tag" as text, unchanged; an absent attribute
    // gives an empty text.
    void load(const QDomElement& element);

private:
    QString m_id;
    QString m_name;
    QString m_tag;
};

} // namespace tl
