#include "trellane/models/modelrack.h"

#include "common/logging/logger.h"
#include "trellane/models/modeldevice.h"
#include "trellane/models/scenereadlog.h"
#include "trellane/models/scenexml.h"

#include <QDomElement>
#include <QSet>

#include <algorithm>

namespace tl
{

ModelRack::ModelRack(const QString& name, int unitsCount)
    : ModelBase(name), m_unitsCount(std::clamp(unitsCount, minUnits, maxUnits))
{
}

ModelRack::ModelRack(const QDomElement& element, const QString& where, SceneReadLog& log)
{
    load(element);
    m_rect = readRect(element, QStringLiteral("rect"), QRect(), where, log);
    m_muted = readInt(element, QStringLiteral("muted")) != 0;
    if (element.hasAttribute(QStringLiteral("units_count"))) {
        const int count = readInt(element, QStringLiteral("units_count"));
        m_unitsCount = std::clamp(count, minUnits, maxUnits);
        if (m_unitsCount != count)
            log.problem(QStringLiteral("%1: units count clamped to %2").arg(where).arg(m_unitsCount));
    }
    QSet<int> usedRows;
    for (QDomElement child = element.firstChildElement(QStringLiteral("device")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("device"))) {
        const QString deviceWhere = QStringLiteral("%1, device %2").arg(where).arg(m_devices.size() + 1);
        auto device = std::make_shared<ModelDevice>(child, deviceWhere, log);
        const int row = device->indexInRack();
        if (row < 0 || row >= m_unitsCount)
            log.problem(QStringLiteral("%1: row %2 is not in the rack; not shown").arg(deviceWhere).arg(row));
        else if (usedRows.contains(row))
            log.problem(QStringLiteral("%1: row %2 holds another device; not shown").arg(deviceWhere).arg(row));
        else
            usedRows.insert(row);
        m_devices.push_back(std::move(device));
    }
}

ModelRack::~ModelRack() = default;

void ModelRack::addDevice(std::shared_ptr<ModelDevice> device)
{
    if (device)
        m_devices.push_back(std::move(device));
}

void ModelRack::removeDevice(const QString& deviceId)
{
    const auto it = std::find_if(m_devices.begin(), m_devices.end(),
                                 [&](const auto& device) { return device->id() == deviceId; });
    if (it != m_devices.end())
        m_devices.erase(it);
}

std::shared_ptr<ModelDevice> ModelRack::findDeviceByIndexInRack(int index) const
{
    for (const auto& device : m_devices)
        if (device->indexInRack() == index)
            return device;
    LOG_ERROR() << "Device with index" << index << "not found";
    return {};
}

void ModelRack::save(QDomElement& element) const
{
    ModelBase::save(element);
    element.setAttribute(QStringLiteral("rect"), rectText(m_rect));
    element.setAttribute(QStringLiteral("muted"), m_muted ? 1 : 0);
    element.setAttribute(QStringLiteral("units_count"), m_unitsCount);
    for (const auto& device : m_devices) {
        QDomElement child = element.ownerDocument().createElement(QStringLiteral("device"));
        device->save(child);
        element.appendChild(child);
    }
}

} // namespace tl
