/*
 * Gives each new model a fresh UUID identifier, and writes or reads its identifier, name and tag
 * as XML attributes.
 */
#include "trellane/models/modelbase.h"

#include "trellane/models/scenexml.h"

#include <QDomElement>
#include <QUuid>

namespace tl
{

ModelBase::ModelBase(const QString& name) : m_id(QUuid::createUuid().toString()), m_name(name)
{
}

ModelBase::~ModelBase() = default;

void ModelBase::save(QDomElement& element) const
{
    // Saving passes each text through xmlSafeText, while load takes the attributes exactly as they
    // are.
    element.setAttribute(QStringLiteral("id"), xmlSafeText(m_id));
    element.setAttribute(QStringLiteral("name"), xmlSafeText(m_name));
    element.setAttribute(QStringLiteral("tag"), xmlSafeText(m_tag));
}

void ModelBase::load(const QDomElement& element)
{
    m_id = element.attribute(QStringLiteral("id"));
    m_name = element.attribute(QStringLiteral("name"));
    m_tag = element.attribute(QStringLiteral("tag"));
}

} // namespace tl
