#pragma once

#include "trellane/models/deviceinfo.h"
#include "trellane/models/devicetypes.h"
#include "trellane/models/itaggedobject.h"
#include "trellane/models/scenereadlog.h"
#include "trellane/models/viewmodes.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include <chrono>
#include <memory>
#include <vector>

class FrameRack;
class RackDeviceItem;

namespace tl {

class CtrDevice;
class ModelDevice;
class ModelRack;

// The controller of one rack on the scene: it owns the rack's model, makes
// and feeds the rack's frame and owns one device controller per filled unit
// row. A device dropped on an empty row becomes a placed device (its
// record, its controller and with it its communicator); the frame's Remove
// empties a row again. It follows the scene's modes, highlights rows for
// the groups and tells the scene when a row is clicked or a device leaves.
//
// GUI thread only. The scene's apply worker reaches the device controllers
// through a copy of devices() taken on the GUI thread.
class CtrRack : public QObject, public ITaggedObject
{
    Q_OBJECT

public:
    // Height of an empty unit row; the frame's title and buttons take
    // titleHeight more.
    static constexpr int unitHeight = 94;
    static constexpr int titleHeight = 50;
    // The unit rows a frame shows: the model's count limited to this range
    // (the new-rack dialog offers it; a file may hold any count, which the
    // model keeps).
    static constexpr int minShownUnits = 1;
    static constexpr int maxShownUnits = 99;

    // A new rack in the workspace tag.
    CtrRack(const QString& name, int unitsCount, const QString& tag);
    // A rack read from a scene file; no view, no device controllers yet.
    explicit CtrRack(std::shared_ptr<ModelRack> model);
    // Deletes the frame with its rows, then the device controllers (their
    // communicators stop), then the model.
    ~CtrRack() override;

    // Builds the frame (once): the stored place or (10, 40) and 250 wide
    // for a new rack, one empty unit per shown unit, the connections.
    FrameRack* createView();
    // Places a loaded rack's devices, each in its row, in the model's order,
    // until the deadline passes; true once every one is placed. Call it
    // after createView and the scene's modes, again until it gives true
    // (hundreds of rows are built in slices, so the window stays
    // responsive). A device whose row is not shown or already taken gets
    // one error line and is kept in the model only, so the file saves back
    // unchanged.
    bool loadDevices(std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());
    // Places a device of the model in its row; false when the row is not
    // shown or taken (logged).
    bool addDevice(std::shared_ptr<ModelDevice> device);
    // A dropped device into an empty row: a new record in the model (ahead
    // of any device a file kept hidden in that row, so it is the one shown
    // again after saving and opening) and a controller; nothing for a row
    // that is missing or taken, and nothing, with a warning naming the rack
    // and row that hold it, for a device another row of the scene holds.
    bool addDroppedDevice(int row, const DeviceInfo& info);
    // Frame height: empty units at unitHeight, device rows at the first
    // device row's size hint in the mode shown now, plus the title. Placing
    // or removing a device and every mode change call it.
    void updateSize();

    FrameRack* view() const;
    std::shared_ptr<ModelRack> model() const { return m_model; }
    std::vector<std::shared_ptr<CtrDevice>> devices() const { return m_devices; }

    // The frame shows a mode it has no panel or button for as the default
    // one (viewmodes.h); the scene keeps the mode as it is.
    void setProgramMode(ProgramMode mode);
    void setViewMode(SetupViewModes mode);
    void setSysViewMode(SysViewModes mode);

    // The rows of these devices grey; the others as they are.
    void highlightDevices(const QStringList& deviceIds);
    // Every row transparent again.
    void resetHighlight();
    // No row current.
    void clearSelection();

    void setTag(const QString& tag) override;
    QString tag() const override;
    void setVisible(bool visible) override;

signals:
    // A device row was clicked.
    void deviceActivated(QString deviceId);
    // Emitted while the device's controller still exists.
    void deviceRemoved(QString deviceId);

public slots:
    void onDeviceDropped(int itemIndex, QByteArray data);
    void onAddDeviceType(tl::DeviceTypes type);
    // Removes the device the row shows (a device a file kept hidden in that
    // row stays).
    void onRemoveDevice(int deviceIndex);
    void onGeometryChanged(QRect rect);
    void onMuteChanged(bool muted);
    void onRename(QString newName);
    void onItemActivated(RackDeviceItem* itemView);

private:
    // The model's units count limited to minShownUnits..maxShownUnits.
    int shownUnits() const;
    // The device controller whose row is the widget; null when none.
    std::shared_ptr<CtrDevice> deviceOf(const RackDeviceItem* row) const;
    // Drops the controller (its communicator stops) and its device from the
    // model.
    void removeDevice(const std::shared_ptr<CtrDevice>& device);

    QPointer<FrameRack> m_view;
    SetupViewModes m_viewMode = SetupViewModes::Preset;
    std::shared_ptr<ModelRack> m_model;
    std::vector<std::shared_ptr<CtrDevice>> m_devices;
    // A loaded rack's devices and how many of them loadDevices has taken.
    std::vector<std::shared_ptr<ModelDevice>> m_toLoad;
    size_t m_loaded = 0;
    // Lines for the loaded devices that get no row: the first ones each on
    // its own, then only a count, whatever a file holds.
    SceneReadLog m_loadLog;
};

}  // namespace tl
