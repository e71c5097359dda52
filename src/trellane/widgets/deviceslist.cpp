/*
 * Keeps one row per discovered device, keyed by the encoded name-and-address pair. Additions go
 * through addDevice, which queues the pair in m_pending with its key in m_pendingKeys. A
 * zero-interval single-shot timer then runs onFillRows, which turns queued entries into rows
 * through buildRow. removeRow either cancels a queued key or deletes a built item. The key stored
 * on each item is later read back for the identify signal and the drag payload.
 */
#include "trellane/widgets/deviceslist.h"

#include "trellane/models/deviceinfo.h"
#include "trellane/widgets/deviceitemview.h"

#include <QDrag>
#include <QMimeData>

DevicesList::DevicesList(QWidget* parent) : QListWidget(parent)
{
    // requestAddDevice may run on any thread; the automatic connection queues the call to the
    // list's thread when the emitter is elsewhere, so addDevice touches the widgets only there.
    connect(this, &DevicesList::sigAddDevice, this, &DevicesList::addDevice);
    m_fillTimer.setSingleShot(true);
    // Interval 0 makes each slice run once the event loop has handled the events already waiting.
    m_fillTimer.setInterval(0);
    connect(&m_fillTimer, &QTimer::timeout, this, &DevicesList::onFillRows);
}

DevicesList::~DevicesList() = default;

void DevicesList::requestAddDevice(const QString& name, const QString& address)
{
    emit sigAddDevice(name, address);
}

void DevicesList::removeDevice(const QString& name, const QString& address)
{
    const QByteArray key = encodeDeviceInfo({name, address});
    // Queued from another thread; dropped by Qt if the list is gone by then.
    QMetaObject::invokeMethod(this, [this, key] { removeRow(key); });
}

void DevicesList::addDevice(const QString& name, const QString& address)
{
    QByteArray key = encodeDeviceInfo({name, address});
    if (m_rows.contains(key) || m_pendingKeys.contains(key))
        return;
    m_pendingKeys.insert(key);
    m_pending.push_back({std::move(key), name, address});
    // A running timer already covers this entry, and while held, setFillingHeld(false) starts it
    // instead.
    if (!m_fillTimer.isActive() && !m_fillingHeld)
        m_fillTimer.start();
}

void DevicesList::setFillingHeld(bool held)
{
    m_fillingHeld = held;
    if (held)
        m_fillTimer.stop();
    else if (!m_pending.empty())
        m_fillTimer.start();
}

void DevicesList::onFillRows()
{
    const auto deadline = std::chrono::steady_clock::now() + FILL_SLICE;
    while (!m_pending.empty()) {
        const PendingRow row = std::move(m_pending.front());
        m_pending.pop_front();
        // Removed while it waited.
        if (!m_pendingKeys.remove(row.key))
            continue;
        buildRow(row);
        // The deadline is checked after each build, so every slice builds at least one row even
        // when one build takes longer than FILL_SLICE.
        if (std::chrono::steady_clock::now() >= deadline)
            break;
    }
    if (!m_pending.empty())
        m_fillTimer.start();
}

void DevicesList::buildRow(const PendingRow& row)
{
    auto* view = new DeviceItemView(this);
    view->setTitle(row.name);
    view->setIpAddress(row.address);
    auto* item = new QListWidgetItem;
    item->setSizeHint(view->sizeHint());
    item->setData(Qt::UserRole, row.key);
    addItem(item);
    setItemWidget(item, view);
    connect(view, &DeviceItemView::sigIdentifyClicked, this, &DevicesList::onIdentifyClicked);
    m_rows.insert(row.key, item);
}

void DevicesList::removeRow(const QByteArray& key)
{
    // A queued pair only loses its key here; its deque entry stays and onFillRows skips it.
    if (m_pendingKeys.remove(key))
        return;
    const auto row = m_rows.find(key);
    if (row == m_rows.end())
        return;
    delete row.value();
    m_rows.erase(row);
}

void DevicesList::onIdentifyClicked()
{
    auto* view = qobject_cast<DeviceItemView*>(sender());
    if (!view)
        return;
    for (QListWidgetItem* item : qAsConst(m_rows)) {
        if (itemWidget(item) != view)
            continue;
        if (const auto info = decodeDeviceInfo(item->data(Qt::UserRole).toByteArray()))
            emit sigDeviceSelected(info->name, info->address);
    }
}

QMimeData* DevicesList::selectionMimeData() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    // Only the first selected row travels, and its stored key is the payload, so a drop yields the
    // same encoded pair that keys m_rows.
    data->setData(DeviceInfoMimeFormat, selected.first()->data(Qt::UserRole).toByteArray());
    return data;
}

void DevicesList::startDrag(Qt::DropActions)
{
    QMimeData* data = selectionMimeData();
    if (!data)
        return;
    QListWidgetItem* item = selectedItems().first();
    auto* drag = new QDrag(this);
    if (QWidget* view = itemWidget(item))
        drag->setPixmap(view->grab());
    drag->setMimeData(data);
    // QDrag takes ownership of the mime data; exec blocks until the drop ends and offers only a
    // copy, so the row stays in the list.
    drag->exec(Qt::CopyAction);
}
