/*
 * Reads and writes one rack device's type, address and unit row as attributes of a "device"
 * element, with the shared fields going through ModelBase's load and save. The preset index is not
 * touched here: the scene sets it after reading, from group records, and groups write it when
 * saved.
 */
#include "trellane/models/modeldevice.h"

#include "trellane/models/dottedipv4.h"
#include "trellane/models/scenereadlog.h"
#include "trellane/models/scenexml.h"

#include <QDomElement>

namespace tl
{

ModelDevice::ModelDevice(const QString& name, int indexInRack) : ModelBase(name), m_indexInRack(indexInRack)
{
}

ModelDevice::ModelDevice(const QDomElement& element, const QString& where, SceneReadLog& log)
{
    load(element);
    m_type = readInt(element, QStringLiteral("type"));
    m_ipAddr = element.attribute(QStringLiteral("ipaddr"));
    // An empty address passes without a log line. Text that is not empty and fails the check is
    // logged but still kept, so saving writes it back unchanged.
    if (!m_ipAddr.isEmpty() && !isDottedIPv4(m_ipAddr))
        log.problem(QStringLiteral("%1: the address is not dotted IPv4 text; the device gets no communicator")
                        .arg(where));
    m_indexInRack = readInt(element, QStringLiteral("index"));
}

void ModelDevice::save(QDomElement& element) const
{
    ModelBase::save(element);
    element.setAttribute(QStringLiteral("type"), m_type);
    element.setAttribute(QStringLiteral("ipaddr"), xmlSafeText(m_ipAddr));
    element.setAttribute(QStringLiteral("index"), m_indexInRack);
}

} // namespace tl
