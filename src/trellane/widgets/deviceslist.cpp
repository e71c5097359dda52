#include "trellane/widgets/deviceslist.h"

#include "trellane/models/deviceinfo.h"
#include "trellane/widgets/deviceitemview.h"

#include <QDrag>
#include <QMimeData>

DevicesList::DevicesList(QWidget* parent) : QListWidget(parent)
{
    connect(this, &DevicesList::sigAddDevice, this, &DevicesList::addDevice);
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
    const QByteArray key = encodeDeviceInfo({name, address});
    if (m_rows.contains(key))
        return;
    auto* view = new DeviceItemView(this);
    view->setTitle(name);
    view->setIpAddress(address);
    auto* item = new QListWidgetItem;
    item->setSizeHint(view->sizeHint());
    item->setData(Qt::UserRole, key);
    addItem(item);
    setItemWidget(item, view);
    connect(view, &DeviceItemView::sigIdentifyClicked, this, &DevicesList::onIdentifyClicked);
    m_rows.insert(key, item);
}

void DevicesList::removeRow(const QByteArray& key)
{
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
    drag->exec(Qt::CopyAction);
}
