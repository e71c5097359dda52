#pragma once

#include "trellane/models/channelpeq.h"
#include "trellane/models/modelbase.h"
#include "trellane/models/storedrect.h"

#include <QHash>
#include <QRect>
#include <QStringList>

#include <vector>

namespace tl
{

class SceneReadLog;

// One group of devices and the channel settings it imposes on them.
class ModelGroup : public ModelBase
{
public:
    // The preset index a member had when the scene was saved.
    struct PresetIndexRecord
    {
        QString deviceId;
        int presetIndex = -1;
    };

    // Null rectangle, not muted, the number, no members, two channels of ten
    // bands (makeChannelPEQ).
    ModelGroup(int number, const QString& name);
    // A "group" element; the number is not stored in files, the scene reader
    // gives it. Members are taken in file order as the file names them,
    // empty and repeated identifiers included; each keeps the "preset_index"
    // it was saved with, whatever its value (0 when absent). The channels
    // are those the file lists, however many.
    ModelGroup(const QDomElement& element, int number, const QString& where, SceneReadLog& log);
    ~ModelGroup() override;

    // As for a rack: the rectangle a frame is built from; the stored values
    // are saved.
    QRect rect() const { return m_rect.toRect(); }
    void setRect(const QRect& rect) { m_rect = StoredRect::fromRect(rect); }
    bool isMuted() const { return m_muted; }
    void setMuted(bool muted) { m_muted = muted; }
    // The number member devices are told; distinct within a scene.
    int number() const { return m_number; }

    // Member device identifiers in order of addition, without repeats
    // unless a file held them.
    const QStringList& deviceIds() const { return m_deviceIds; }
    // Case-sensitive.
    bool hasDevice(const QString& id) const;
    // Appends when absent.
    void addDevice(const QString& id);
    // Removes every entry equal to id.
    void removeDevice(const QString& id);

    // A file may list fewer channels than the two a new group has: users ask
    // for the count and skip missing channels.
    int channelsCount() const { return static_cast<int>(m_channels.size()); }
    // Channel i; nullptr (and an error line) when the group has no such
    // channel.
    ChannelPEQ* channel(int i);
    const ChannelPEQ* channel(int i) const;
    // Replaces all channels by count default channels with ids 0 to count-1.
    void resetChannels(int count, int bandsPerChannel);

    // The stored preset index of the first record naming the device; -1 when
    // none. Only groups read from a file have records.
    int presetIndexOf(const QString& id) const;
    const std::vector<PresetIndexRecord>& presetIndexes() const { return m_presetIndexes; }

    // Writes the attributes, one "device" per member and the "peq" element.
    // A member gets "preset_index" only when it is a device of a rack of the
    // scene being saved: rackDevicePresetIndexes maps those devices'
    // identifiers to their current preset indexes.
    void save(QDomElement& element, const QHash<QString, int>& rackDevicePresetIndexes) const;

private:
    StoredRect m_rect;
    bool m_muted = false;
    int m_number = 0;
    QStringList m_deviceIds;
    std::vector<ChannelPEQ> m_channels;
    std::vector<PresetIndexRecord> m_presetIndexes;
};

} // namespace tl
