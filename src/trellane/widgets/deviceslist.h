#pragma once

#include "trellane/parts/idiscovereddevicessink.h"

#include <QByteArray>
#include <QListWidget>
#include <QMap>

class QMimeData;

// The devices that discovery currently finds, one row each (display name,
// address, identify button), and the source of drag and drop: a dragged
// row carries its device-information payload ("apptrln/device-info"). The
// same payload keys the rows; a dragged row stays in the list.
//
// Threads: the discovery scanner adds rows from its receiving thread and
// removes them from its scanning thread; both reach the widgets only on
// the list's own (GUI) thread, queued. Everything else on the GUI thread.
class DevicesList : public QListWidget, public tl::IDiscoveredDevicesSink
{
    Q_OBJECT

public:
    explicit DevicesList(QWidget* parent = nullptr);
    ~DevicesList() override;

    // Any thread: the row is added on the list's thread.
    void requestAddDevice(const QString& name, const QString& address) override;
    // Any thread: the row of that pair goes on the list's thread; a pair
    // the list does not hold changes nothing.
    void removeDevice(const QString& name, const QString& address) override;

    // The drag data of the first selected row; null when no row is
    // selected. The caller owns it.
    QMimeData* selectionMimeData() const;

public slots:
    // GUI thread: appends a row. A pair already listed keeps its one row.
    void addDevice(const QString& name, const QString& address) override;
    void onIdentifyClicked();

signals:
    void sigAddDevice(QString name, QString ipAddr);
    // The identify button of the row of that device was pressed.
    void sigDeviceSelected(QString name, QString ipAddr);

protected:
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void removeRow(const QByteArray& key);

    QMap<QByteArray, QListWidgetItem*> m_rows;
};
