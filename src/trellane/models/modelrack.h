#pragma once

#include "trellane/models/modelbase.h"
#include "trellane/models/storedrect.h"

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
    // A rack read from a file without "units_count".
    static constexpr int defaultUnits = 4;

    // Null rectangle, muted, the count, no devices.
    ModelRack(const QString& name, int unitsCount);
    // A "rack" element with its "device" children, every value kept as the
    // file holds it: the rack controller decides what it can show (a units
    // count outside 1 to 99, devices in rows it lacks or in a row another
    // device already holds).
    ModelRack(const QDomElement& element, const QString& where, SceneReadLog& log);
    ~ModelRack() override;

    // The frame's rectangle as a frame is built from it (StoredRect::toRect);
    // null until the frame reports one. The stored values are saved.
    QRect rect() const { return m_rect.toRect(); }
    void setRect(const QRect& rect) { m_rect = StoredRect::fromRect(rect); }
    bool isMuted() const { return m_muted; }
    void setMuted(bool muted) { m_muted = muted; }
    // As created or read; the rack controller shows 1 to 99 rows of it.
    int unitsCount() const { return m_unitsCount; }

    // A copy of the list, in order of placement; callers iterate it and see
    // no later change.
    std::vector<std::shared_ptr<ModelDevice>> devices() const { return m_devices; }
    // Appends without checking the row or repeats, except that the device
    // goes before any device the list already holds in its row: a rack
    // shows the first device of each row, and a file may name several. A
    // device placed in a row shown empty is then the one shown again after
    // saving and opening the scene.
    void addDevice(std::shared_ptr<ModelDevice> device);
    // Erases that device, if the rack holds it.
    void removeDevice(const std::shared_ptr<ModelDevice>& device);

    void save(QDomElement& element) const;

private:
    StoredRect m_rect;
    bool m_muted = true;
    int m_unitsCount = defaultUnits;
    std::vector<std::shared_ptr<ModelDevice>> m_devices;
};

} // namespace tl
