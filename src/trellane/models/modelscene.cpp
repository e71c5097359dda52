/*
 * Reads and writes a whole scene: view modes, scene rectangle, scroll position and saved widget
 * geometry, then racks and groups in document order. Reading builds every rack and group first,
 * then copies each device's preset index from the group records, so that step must run after the
 * child loop. Saving goes the other way: it gathers each rack device's current preset index while
 * writing racks and hands that map to every group. Group elements therefore carry the live value,
 * not the one read.
 */
#include "trellane/models/modelscene.h"

#include "trellane/models/modeldevice.h"
#include "trellane/models/modelgroup.h"
#include "trellane/models/modelrack.h"
#include "trellane/models/scenereadlog.h"
#include "trellane/models/scenexml.h"

#include <QDomElement>
#include <QHash>

#include <algorithm>

namespace tl
{

ModelScene::ModelScene() = default;

ModelScene::ModelScene(const QDomElement& element, SceneReadLog& log)
{
    // The integers are cast to the enums unchecked. A value no enumerator names is kept as read
    // and written back as the same number.
    m_programMode = static_cast<ProgramMode>(readInt(element, QStringLiteral("program_mode")));
    m_viewMode = static_cast<SetupViewModes>(readInt(element, QStringLiteral("view_mode")));
    m_sysViewMode = static_cast<SysViewModes>(readInt(element, QStringLiteral("sys_view_mode")));
    m_sceneRect = readRect(element, QStringLiteral("scene_rect"), m_sceneRect, QStringLiteral("scene"), log);
    m_scrollPos = readPoint(element, QStringLiteral("scroll_pos"), m_scrollPos, QStringLiteral("scene"), log);

    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == QLatin1String("geometry")) {
            // A later "geometry" element replaces an earlier one.
            m_geometry = QByteArray::fromBase64(child.text().toLatin1());
        } else if (tag == QLatin1String("rack")) {
            // Racks are labelled by how many have been read so far, so the third "rack" element is
            // logged as "rack 3" whatever other elements lie between.
            const QString where = QStringLiteral("rack %1").arg(m_racks.size() + 1);
            m_racks.push_back(std::make_shared<ModelRack>(child, where, log));
        } else if (tag == QLatin1String("group")) {
            // Numbers are not stored: each group takes the smallest number
            // that no earlier group has, which in file order is its position.
            const int number = static_cast<int>(m_groups.size()) + 1;
            const QString where = QStringLiteral("group %1").arg(number);
            m_groups.push_back(std::make_shared<ModelGroup>(child, number, where, log));
        }
    }
    takePresetIndexesFromGroups();
}

ModelScene::~ModelScene() = default;

void ModelScene::takePresetIndexesFromGroups()
{
    // Only the first record per identifier counts, taking groups in order and then records in
    // order. If group 1 records device "a" at 3 and group 2 records it at 5, "a" gets 3.
    QHash<QString, int> firstRecord;
    for (const auto& group : m_groups)
        for (const auto& record : group->presetIndexes())
            if (!firstRecord.contains(record.deviceId))
                firstRecord.insert(record.deviceId, record.presetIndex);
    for (const auto& rack : m_racks)
        for (const auto& device : rack->devices())
            device->setPresetIndex(firstRecord.value(device->id(), -1));
}

void ModelScene::addRack(std::shared_ptr<ModelRack> rack)
{
    // A null pointer is ignored. Nothing checks for repeats, so the same rack can be added twice.
    if (rack)
        m_racks.push_back(std::move(rack));
}

void ModelScene::addGroup(std::shared_ptr<ModelGroup> group)
{
    if (group)
        m_groups.push_back(std::move(group));
}

void ModelScene::removeRack(const std::shared_ptr<ModelRack>& rack)
{
    const auto it = std::find(m_racks.begin(), m_racks.end(), rack);
    if (it != m_racks.end())
        m_racks.erase(it);
}

void ModelScene::removeGroup(const std::shared_ptr<ModelGroup>& group)
{
    const auto it = std::find(m_groups.begin(), m_groups.end(), group);
    if (it != m_groups.end())
        m_groups.erase(it);
}

std::shared_ptr<ModelDevice> ModelScene::findDevice(const QString& id) const
{
    // Each call to devices() copies that rack's list.
    for (const auto& rack : m_racks)
        for (const auto& device : rack->devices())
            if (device->id() == id)
                return device;
    return {};
}

void ModelScene::save(QDomElement& element) const
{
    element.setAttribute(QStringLiteral("program_mode"), static_cast<int>(m_programMode));
    element.setAttribute(QStringLiteral("view_mode"), static_cast<int>(m_viewMode));
    element.setAttribute(QStringLiteral("sys_view_mode"), static_cast<int>(m_sysViewMode));
    element.setAttribute(QStringLiteral("scene_rect"), m_sceneRect.toText());
    // A null point, (0, 0), is written as (1, 1), so the file then holds (1, 1) rather than the
    // stored (0, 0).
    element.setAttribute(QStringLiteral("scroll_pos"), pointText(m_scrollPos.isNull() ? QPoint(1, 1) : m_scrollPos));

    QDomDocument document = element.ownerDocument();
    QDomElement geometry = document.createElement(QStringLiteral("geometry"));
    geometry.appendChild(document.createTextNode(QString::fromLatin1(m_geometry.toBase64())));
    element.appendChild(geometry);

    // The first rack device with each identifier, as findDevice finds it.
    QHash<QString, int> rackDevicePresetIndexes;
    // Every rack is written, and the map filled, before any group is saved, because each group
    // needs the complete map. This also puts racks ahead of groups in the element.
    for (const auto& rack : m_racks) {
        QDomElement child = document.createElement(QStringLiteral("rack"));
        rack->save(child);
        element.appendChild(child);
        // Only the first device with each identifier enters the map, matching the device
        // findDevice would return.
        for (const auto& device : rack->devices())
            if (!rackDevicePresetIndexes.contains(device->id()))
                rackDevicePresetIndexes.insert(device->id(), device->presetIndex());
    }
    for (const auto& group : m_groups) {
        QDomElement child = document.createElement(QStringLiteral("group"));
        group->save(child, rackDevicePresetIndexes);
        element.appendChild(child);
    }
}

} // namespace tl
