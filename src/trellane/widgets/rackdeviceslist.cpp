/*
 * Manages a rack's list rows. Each row holds a RackUnitItem placeholder, a RackDeviceItem, or,
 * once reserved, no widget at all. m_rowItems maps each device row to its list item, so mode
 * switches, highlights and rowOf need no scan of the list; inserting adds to it and removing takes
 * from it. m_shownMode keeps the last mode shown, so a device inserted later opens in it. During a
 * drag, dragMoveEvent records the hovered empty unit and dropMimeData reports that unit's row.
 */
#include "trellane/widgets/rackdeviceslist.h"

#include "common/logging/logger.h"
#include "trellane/models/deviceinfo.h"
#include "trellane/widgets/rackdeviceitem.h"
#include "trellane/widgets/rackunititem.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMoveEvent>
#include <QResizeEvent>

namespace
{

// A hidden control gets its first move and resize events only when its
// window is first painted, and the first paint of a rack does that for
// every hidden control of every row at once: with hundreds of rows, a
// tenth of a second in one go. Sent as each row is made, the cost falls
// into the time slices that place the rows.
void sendFirstGeometryEvents(QWidget* row)
{
    for (QWidget* child : row->findChildren<QWidget*>()) {
        // Each pending flag is cleared before its event is sent, so Qt does not send it a second
        // time at the first paint.
        if (child->testAttribute(Qt::WA_PendingMoveEvent)) {
            child->setAttribute(Qt::WA_PendingMoveEvent, false);
            // A first move has no earlier position, so the old and new positions are the same.
            QMoveEvent moved(child->pos(), child->pos());
            QCoreApplication::sendEvent(child, &moved);
        }
        if (child->testAttribute(Qt::WA_PendingResizeEvent)) {
            child->setAttribute(Qt::WA_PendingResizeEvent, false);
            // The invalid old size matches the first resize event Qt would send.
            QResizeEvent resized(child->size(), QSize());
            QCoreApplication::sendEvent(child, &resized);
        }
    }
}

} // namespace

const QColor RackDevicesList::highlightColor(150, 150, 150);

RackDevicesList::RackDevicesList(QWidget* parent) : QListWidget(parent)
{
    // Drops only, no selection and no scroll bars; AdjustToContents lets the list grow to hold
    // every row.
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    setAlternatingRowColors(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionRectVisible(true);
}

RackDevicesList::~RackDevicesList() = default;

RackUnitItem* RackDevicesList::addEmptyUnit()
{
    auto* unit = new RackUnitItem;
    auto* item = new QListWidgetItem(this);
    // The row height is fixed at unitHeight; the width comes from the placeholder's hint.
    item->setSizeHint(QSize(unit->sizeHint().width(), unitHeight));
    setItemWidget(item, unit);
    return unit;
}

void RackDevicesList::addReservedUnit()
{
    // As wide as an empty unit would be, without building one per row.
    static const int width = RackUnitItem().sizeHint().width();
    // The row has no widget, so dragMoveEvent finds no empty unit there and takes no drop.
    // deviceItem returns null for it, so insertDeviceItem accepts it.
    auto* item = new QListWidgetItem(this);
    item->setSizeHint(QSize(width, unitHeight));
}

RackDeviceItem* RackDevicesList::insertDeviceItem(int row, tl::SetupViewModes mode)
{
    QListWidgetItem* target = item(row);
    if (!target) {
        LOG_ERROR() << "RackDevicesList::insertDeviceItem invalid insertion index" << row;
        return nullptr;
    }
    if (deviceItem(row)) {
        LOG_ERROR() << "RackDevicesList::insertDeviceItem row" << row << "already holds a device";
        return nullptr;
    }
    auto* device = new RackDeviceItem;
    device->setViewMode(mode);
    // While the list shows a System mode, that mode overrides the Setup mode given.
    if (m_shownMode && m_shownMode->system)
        device->setSysViewMode(static_cast<tl::SysViewModes>(m_shownMode->mode));
    sendFirstGeometryEvents(device);
    // The list deletes the placeholder it held.
    setItemWidget(target, device);
    // Sized after the mode is set, so the row fits the panel that shows.
    target->setSizeHint(device->sizeHint());
    m_rowItems.insert(device, target);
    return device;
}

void RackDevicesList::removeDeviceItem(int row)
{
    QListWidgetItem* target = item(row);
    if (!target) {
        LOG_ERROR() << "RackDevicesList::removeDeviceItem invalid index";
        return;
    }
    // The device is taken out of the map before setItemWidget deletes it, so the map keeps no
    // dangling pointer.
    if (RackDeviceItem* device = deviceItem(row))
        m_rowItems.remove(device);
    setItemWidget(target, new RackUnitItem);
}

RackDeviceItem* RackDevicesList::deviceItem(int row) const
{
    QListWidgetItem* target = item(row);
    return target ? qobject_cast<RackDeviceItem*>(itemWidget(target)) : nullptr;
}

int RackDevicesList::rowOf(const RackDeviceItem* device) const
{
    // The const_cast only builds the key for the lookup. A device not in the map gives null and so
    // -1.
    QListWidgetItem* target = m_rowItems.value(const_cast<RackDeviceItem*>(device));
    return target ? row(target) : -1;
}

void RackDevicesList::fitDeviceRows()
{
    for (auto it = m_rowItems.cbegin(); it != m_rowItems.cend(); ++it)
        it.value()->setSizeHint(it.key()->sizeHint());
    // doItemsLayout lays the rows out again; updateGeometry lets parent layouts pick up the list's
    // new size.
    doItemsLayout();
    updateGeometry();
}

void RackDevicesList::setViewMode(tl::SetupViewModes mode)
{
    const ShownMode shown{false, static_cast<int>(mode)};
    // Repeating the same mode returns here, so nothing is resized.
    if (m_shownMode == shown)
        return;
    m_shownMode = shown;
    for (RackDeviceItem* device : m_rowItems.keys())
        device->setViewMode(mode);
    fitDeviceRows();
}

void RackDevicesList::setSysViewMode(tl::SysViewModes mode)
{
    const ShownMode shown{true, static_cast<int>(mode)};
    if (m_shownMode == shown)
        return;
    m_shownMode = shown;
    for (RackDeviceItem* device : m_rowItems.keys())
        device->setSysViewMode(mode);
    fitDeviceRows();
}

void RackDevicesList::highlightItem(RackDeviceItem* device, const QColor& color)
{
    if (QListWidgetItem* target = m_rowItems.value(device))
        target->setBackground(color);
}

void RackDevicesList::resetItemHighlight(RackDeviceItem* device)
{
    highlightItem(device, Qt::transparent);
}

void RackDevicesList::resetHighlight()
{
    for (int i = 0; i < count(); ++i)
        item(i)->setBackground(Qt::transparent);
}

void RackDevicesList::dragEnterEvent(QDragEnterEvent* event)
{
    // Any drag is accepted on entry so that move events follow; the format and target checks
    // happen there. A target left over from an earlier drag is cleared.
    m_dropTarget = nullptr;
    resetHighlight();
    event->accept();
}

void RackDevicesList::dragMoveEvent(QDragMoveEvent* event)
{
    // The highlight is cleared on each move, so only the unit now under the pointer stays grey.
    resetHighlight();
    QListWidgetItem* target = itemAt(event->pos());
    if (event->mimeData()->hasFormat(DeviceInfoMimeFormat) && target &&
        qobject_cast<RackUnitItem*>(itemWidget(target))) {
        event->acceptProposedAction();
        target->setBackground(highlightColor);
        m_dropTarget = target;
        return;
    }
    event->ignore();
}

void RackDevicesList::dragLeaveEvent(QDragLeaveEvent* event)
{
    resetHighlight();
    QListWidget::dragLeaveEvent(event);
}

bool RackDevicesList::dropMimeData(int, const QMimeData* data, Qt::DropAction)
{
    resetHighlight();
    QListWidgetItem* target = m_dropTarget;
    // The target is taken and cleared, so a later drop cannot reuse it.
    m_dropTarget = nullptr;
    // Only a hovered empty unit takes a device; the list's own index is the
    // insertion point between rows, not the unit under the pointer.
    if (!target || !qobject_cast<RackUnitItem*>(itemWidget(target)))
        return false;
    // For example, a drop on row 3 emits 3 with the drag's raw bytes.
    emit deviceDropped(row(target), data->data(DeviceInfoMimeFormat));
    return true;
}

QStringList RackDevicesList::mimeTypes() const
{
    // Only the device format is offered for drops.
    return {DeviceInfoMimeFormat};
}

Qt::DropActions RackDevicesList::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}
