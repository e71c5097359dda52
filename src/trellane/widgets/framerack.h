#pragma once

#include "trellane/models/devicetypes.h"
#include "trellane/models/viewmodes.h"
#include "trellane/widgets/movableframe.h"

#include <memory>

class QListWidgetItem;
class QToolButton;
class RackDeviceItem;
class RackDevicesList;

namespace Ui
{
class FrameRack;
}

// The frame of one rack on the scene: the title row with the rack's name
// and its Add, Remove, PEQ and MUTE buttons (PEQ and MUTE stay hidden), and
// below it the list of the rack's unit slots. It only reports what the
// user does; its rack controller places and removes device rows through
// it. GUI thread only.
class FrameRack : public MovableFrame
{
    Q_OBJECT

public:
    explicit FrameRack(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~FrameRack() override;

    RackDevicesList* devicesList() const;
    QToolButton* muteButton() const;

    // Setup shows Add and Remove and the rows in the stored setup mode;
    // System hides both and shows the rows in the stored system mode.
    void setProgramMode(tl::ProgramMode mode);
    // Stored and passed to the rows, also while the other page shows.
    void setViewMode(tl::SetupViewModes mode);
    void setSysViewMode(tl::SysViewModes mode);

    void addEmptyUnit();
    void addReservedUnit();
    void highlightItem(RackDeviceItem* row, const QColor& color);
    void resetItemHighlight(RackDeviceItem* row);
    // See RackDevicesList::insertDeviceItem.
    RackDeviceItem* insertDeviceItem(int row, tl::SetupViewModes mode);
    // Remove is enabled exactly while the list has a current row.
    void updateButtons();

signals:
    // A model of the Add menu was chosen.
    void addDeviceType(tl::DeviceTypes type);
    // The current row was emptied by the user.
    void removeDevice(int deviceIndex);
    // A row holding a device became current (clicked).
    void itemActivated(RackDeviceItem* itemView);

private slots:
    void onAddDeviceType();
    void onRemoveDevice();
    void onCustomContextMenuRequested(QPoint pos);
    void onItemSelectionChanged();
    void onCurrentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);

private:
    std::unique_ptr<Ui::FrameRack> m_ui;
    tl::SetupViewModes m_viewMode = tl::SetupViewModes::Preset;
    tl::SysViewModes m_sysViewMode = tl::SysViewModes::Preset;
};
