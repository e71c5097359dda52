/*
 * Holds a group's member list, its PEQ channels and the preset indexes recorded in a file, and
 * moves them to and from a "group" element. Reading fills the member list and the record list side
 * by side from "device" children, so each listed member, repeats included, gets a record.
 * addDevice and removeDevice later change only the member list, never the records. Saving writes
 * members from the current list and takes their preset indexes from the map the scene passes in,
 * not from the records.
 */
#include "trellane/models/modelgroup.h"

#include "common/logging/logger.h"
#include "trellane/models/scenereadlog.h"
#include "trellane/models/scenexml.h"

#include <QDomElement>

namespace tl
{

ModelGroup::ModelGroup(int number, const QString& name) : ModelBase(name), m_number(number)
{
    resetChannels(2, 10);
}

ModelGroup::ModelGroup(const QDomElement& element, int number, const QString& where, SceneReadLog& log)
    : m_number(number)
{
    load(element);
    m_rect = readRect(element, QStringLiteral("rect"), m_rect, where, log);
    m_muted = readInt(element, QStringLiteral("muted")) != 0;
    // Children other than "device" and "peq" are skipped. Several "peq" elements append their
    // channels one after another, so the "channel N" labels keep counting across them.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() == QLatin1String("device")) {
            const QString id = child.attribute(QStringLiteral("id"));
            m_deviceIds.append(id);
            m_presetIndexes.push_back({id, readInt(child, QStringLiteral("preset_index"))});
        } else if (child.tagName() == QLatin1String("peq")) {
            for (QDomElement channel = child.firstChildElement(QStringLiteral("channel")); !channel.isNull();
                 channel = channel.nextSiblingElement(QStringLiteral("channel")))
                m_channels.push_back(ChannelPEQ::load(
                    channel, QStringLiteral("%1, channel %2").arg(where).arg(m_channels.size() + 1), log));
        }
    }
}

ModelGroup::~ModelGroup() = default;

bool ModelGroup::hasDevice(const QString& id) const
{
    return m_deviceIds.contains(id);
}

void ModelGroup::addDevice(const QString& id)
{
    if (!hasDevice(id))
        m_deviceIds.append(id);
}

void ModelGroup::removeDevice(const QString& id)
{
    m_deviceIds.removeAll(id);
}

ChannelPEQ* ModelGroup::channel(int i)
{
    // Forwards to the const overload so the range check and the error line exist only once.
    // Dropping const from the result is allowed here because this overload is reached only through
    // a non-const group.
    return const_cast<ChannelPEQ*>(static_cast<const ModelGroup*>(this)->channel(i));
}

const ChannelPEQ* ModelGroup::channel(int i) const
{
    // With the two channels of a new group, i = 2 and i = -1 both log an error and return nullptr.
    if (i < 0 || i >= channelsCount()) {
        LOG_ERROR() << "Group" << m_number << "has no channel" << i;
        return nullptr;
    }
    // The pointer points into m_channels and is no longer valid once resetChannels clears the
    // vector.
    return &m_channels[static_cast<size_t>(i)];
}

void ModelGroup::resetChannels(int count, int bandsPerChannel)
{
    m_channels.clear();
    for (int i = 0; i < count; ++i)
        m_channels.push_back(makeChannelPEQ(i, bandsPerChannel));
}

int ModelGroup::presetIndexOf(const QString& id) const
{
    // The search runs in file order, so for a device listed twice the first record's index wins. A
    // group built by the first constructor has no records and returns -1 for every id.
    for (const PresetIndexRecord& record : m_presetIndexes)
        if (record.deviceId == id)
            return record.presetIndex;
    return -1;
}

void ModelGroup::save(QDomElement& element, const QHash<QString, int>& rackDevicePresetIndexes) const
{
    ModelBase::save(element);
    element.setAttribute(QStringLiteral("rect"), m_rect.toText());
    element.setAttribute(QStringLiteral("muted"), m_muted ? 1 : 0);
    QDomDocument document = element.ownerDocument();
    for (const QString& id : m_deviceIds) {
        QDomElement child = document.createElement(QStringLiteral("device"));
        child.setAttribute(QStringLiteral("id"), xmlSafeText(id));
        // A member with no entry in the map gets no "preset_index" attribute, and the record it
        // was read with is not written back.
        const auto found = rackDevicePresetIndexes.constFind(id);
        if (found != rackDevicePresetIndexes.constEnd())
            child.setAttribute(QStringLiteral("preset_index"), found.value());
        element.appendChild(child);
    }
    QDomElement peq = document.createElement(QStringLiteral("peq"));
    for (const ChannelPEQ& channel : m_channels) {
        QDomElement child = document.createElement(QStringLiteral("channel"));
        channel.save(child);
        peq.appendChild(child);
    }
    element.appendChild(peq);
}

} // namespace tl
