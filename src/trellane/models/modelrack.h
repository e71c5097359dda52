#pragma once

#include "trellane/models/modelbase.h"

#include <QRect>

#include <memory>
#include <vector>

namespace tl
{

class ModelDevice;
class SceneReadLog;

// One rack: a named column of unit rows holding devices.
class ModelRack : public ModelBase
{
public:
    // Unit counts outside this range are clamped to it (the new-rack
    // dialog offers 1 to 99; a rack frame builds one row per unit).
    static constexpr int minUnits = 1;
    static constexpr int maxUnits = 99;
    // A rack read from a file without "units_count".
    static constexpr int defaultUnits = 4;

    // Null rectangle, muted, the count (clamped), no devices.
    ModelRack(const QString& name, int unitsCount);
    // A "rack" element with its "device" children. A units count outside
    // 1 to 99 is clamped; devices in rows the rack lacks or in a row another
    // device already holds are logged and kept.
    ModelRack(const QDomElement& element, const QString& where, SceneReadLog& log);
    ~ModelRack() override;

    // The frame's rectangle on the scene; null until the frame reports it.
    const QRect& rect() const { return m_rect; }
    void setRect(const QRect& rect) { m_rect = rect; }
    bool isMuted() const { return m_muted; }
    void setMuted(bool muted) { m_muted = muted; }
    int unitsCount() const { return m_unitsCount; }

    // A copy of the list, in order of placement; callers iterate it and see
    // no later change.
    std::vector<std::shared_ptr<ModelDevice>> devices() const { return m_devices; }
    // Appends without checking the row or repeats (the rack controller
    // places one device per empty row).
    void addDevice(std::shared_ptr<ModelDevice> device);
    // Erases the first device with that identifier, if any.
    void removeDevice(const QString& deviceId);
    // The first device in list order in that row; none: empty, and the
    // error line "Device with index <row> not found".
    std::shared_ptr<ModelDevice> findDeviceByIndexInRack(int index) const;

    void save(QDomElement& element) const;

private:
    QRect m_rect;
    bool m_muted = true;
    int m_unitsCount = defaultUnits;
    std::vector<std::shared_ptr<ModelDevice>> m_devices;
};

} // namespace tl
