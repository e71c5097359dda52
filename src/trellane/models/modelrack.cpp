/*
 * Keeps a rack's frame rectangle, mute flag, unit count and device list, and moves them to and
 * from a "rack" element with nested "device" elements. Devices are held by shared pointer, so
 * devices() and the scene's lookup hand out the same ModelDevice objects, and the scene sets their
 * preset indexes in place.
 */
#include "trellane/models/modelrack.h"

#include "trellane/models/modeldevice.h"
#include "trellane/models/scenereadlog.h"
#include "trellane/models/scenexml.h"

#include <QDomElement>

#include <algorithm>

namespace tl
{

ModelRack::ModelRack(const QString& name, int unitsCount) : ModelBase(name), m_unitsCount(unitsCount) {}

ModelRack::ModelRack(const QDomElement& element, const QString& where, SceneReadLog& log)
{
    load(element);
    m_rect = readRect(element, QStringLiteral("rect"), m_rect, where, log);
    m_muted = readInt(element, QStringLiteral("muted")) != 0;
    // Without the attribute the count stays at defaultUnits, which is 4. When the attribute is
    // present, the count is whatever readInt returns for its text.
    if (element.hasAttribute(QStringLiteral("units_count")))
        m_unitsCount = readInt(element, QStringLiteral("units_count"));
    for (QDomElement child = element.firstChildElement(QStringLiteral("device")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("device")))
        m_devices.push_back(std::make_shared<ModelDevice>(
            child, QStringLiteral("%1, device %2").arg(where).arg(m_devices.size() + 1), log));
}

ModelRack::~ModelRack() = default;

void ModelRack::addDevice(std::shared_ptr<ModelDevice> device)
{
    if (!device)
        return;
    const int row = device->indexInRack();
    // With devices in rows 0, 2 and 2, a new device for row 2 goes in at position 1, before both
    // of them. For row 5 no device matches, find_if returns end, and the device is appended.
    const auto sameRow = std::find_if(m_devices.begin(), m_devices.end(),
                                      [row](const auto& placed) { return placed->indexInRack() == row; });
    m_devices.insert(sameRow, std::move(device));
}

void ModelRack::removeDevice(const std::shared_ptr<ModelDevice>& device)
{
    // Pointers are compared, not identifiers, so a different object with the same id stays in the
    // list.
    const auto it = std::find(m_devices.begin(), m_devices.end(), device);
    if (it != m_devices.end())
        m_devices.erase(it);
}

void ModelRack::save(QDomElement& element) const
{
    ModelBase::save(element);
    element.setAttribute(QStringLiteral("rect"), m_rect.toText());
    element.setAttribute(QStringLiteral("muted"), m_muted ? 1 : 0);
    element.setAttribute(QStringLiteral("units_count"), m_unitsCount);
    for (const auto& device : m_devices) {
        QDomElement child = element.ownerDocument().createElement(QStringLiteral("device"));
        device->save(child);
        element.appendChild(child);
    }
}

} // namespace tl
