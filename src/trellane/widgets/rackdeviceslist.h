#pragma once

#include "trellane/models/viewmodes.h"

#include <QByteArray>
#include <QColor>
#include <QListWidget>
#include <QMap>

#include <optional>

class RackDeviceItem;
class RackUnitItem;

// The unit slots of one rack, one list row each: an empty-unit placeholder
// or the row of the device placed there. It is the drop target of devices
// dragged from the discovered-devices list ("apptrln/device-info"): a drag
// is accepted only over an empty unit, which shows grey while the drag
// hovers over it, and the drop is reported for that unit whatever index
// the list itself proposes. GUI thread only.
class RackDevicesList : public QListWidget
{
    Q_OBJECT

public:
    // Height of an empty unit row.
    static constexpr int unitHeight = 94;
    static const QColor highlightColor;

    explicit RackDevicesList(QWidget* parent = nullptr);
    ~RackDevicesList() override;

    // Appends an empty unit row.
    RackUnitItem* addEmptyUnit();
    // Appends a unit row kept for a device about to be placed: no
    // placeholder to build, no drop taken; insertDeviceItem fills it.
    void addReservedUnit();
    // A new device row in place of the row's placeholder, shown in the
    // mode (or in the list's System mode while the list shows one), its
    // list row sized to it; null (and an error line) for a row the list
    // lacks or one that already holds a device.
    RackDeviceItem* insertDeviceItem(int row, tl::SetupViewModes mode);
    // An empty unit again in place of the row's device row (which is
    // deleted); an error line for a row the list lacks.
    void removeDeviceItem(int row);
    // The device row in that list row; null for a placeholder or a row the
    // list lacks.
    RackDeviceItem* deviceItem(int row) const;
    // The list row that holds the device row; -1 when none.
    int rowOf(const RackDeviceItem* item) const;

    // Every device row switched to the mode, its list row sized to it; the
    // mode the list already shows changes nothing.
    void setViewMode(tl::SetupViewModes mode);
    void setSysViewMode(tl::SysViewModes mode);

    // Background of one device row's list row (transparent to reset); a
    // row the list does not hold changes nothing.
    void highlightItem(RackDeviceItem* row, const QColor& color);
    void resetItemHighlight(RackDeviceItem* row);
    // Every row's background transparent.
    void resetHighlight();

signals:
    // A device was dropped on the empty unit in row itemIndex; data is the
    // payload as the drag carried it (decoded by the receiver).
    void deviceDropped(int itemIndex, QByteArray data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    bool dropMimeData(int index, const QMimeData* data, Qt::DropAction action) override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;

private:
    // What the device rows show: a page's mode, none before the first
    // setViewMode or setSysViewMode.
    struct ShownMode
    {
        bool system;
        int mode;
        bool operator==(const ShownMode& other) const { return system == other.system && mode == other.mode; }
    };

    // Sizes every device row's list row to the row widget.
    void fitDeviceRows();

    QMap<RackDeviceItem*, QListWidgetItem*> m_rowItems;
    // The empty unit under the last accepted drag position; null otherwise.
    QListWidgetItem* m_dropTarget = nullptr;
    std::optional<ShownMode> m_shownMode;
};
