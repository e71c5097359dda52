#pragma once

#include "trellane/parts/idiscovereddevicessink.h"

#include <QByteArray>
#include <QListWidget>
#include <QMap>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <deque>

class QMimeData;

// The devices that discovery currently finds, one row each (display name,
// address, identify button), and the source of drag and drop: a dragged
// row carries its device-information payload ("apptrln/device-info"). The
// same payload keys the rows; a dragged row stays in the list.
//
// Rows are built from the event loop, in the order they were added, in
// slices of at most about FILL_SLICE, so hundreds of devices (a scanner
// replaying what it knows to a new list) never hold the GUI thread in one
// piece; count() holds the rows built so far.
//
// Threads: the discovery scanner adds rows from its receiving thread and
// removes them from its scanning thread; both reach the widgets only on
// the list's own (GUI) thread, queued. Everything else on the GUI thread.
class DevicesList : public QListWidget, public tl::IDiscoveredDevicesSink
{
    Q_OBJECT

public:
    // Time the GUI thread spends building rows before it handles its other
    // events again.
    static constexpr std::chrono::milliseconds FILL_SLICE{20};

    explicit DevicesList(QWidget* parent = nullptr);
    ~DevicesList() override;

    // Any thread: the row is added on the list's thread.
    void requestAddDevice(const QString& name, const QString& address) override;
    // Any thread: the row of that pair goes on the list's thread; a pair
    // the list does not hold changes nothing.
    void removeDevice(const QString& name, const QString& address) override;

    // While held, rows wait in their queue and none is built: an opened
    // scene builds its racks' rows first. Releasing resumes the building.
    void setFillingHeld(bool held);
    // The drag data of the first selected row; null when no row is
    // selected. The caller owns it.
    QMimeData* selectionMimeData() const;

public slots:
    // GUI thread: queues a row, built from the event loop after the rows
    // queued before it. A pair already listed or queued keeps its one row;
    // a removal takes a queued pair out before it is built.
    void addDevice(const QString& name, const QString& address) override;
    void onIdentifyClicked();

signals:
    void sigAddDevice(QString name, QString ipAddr);
    // The identify button of the row of that device was pressed.
    void sigDeviceSelected(QString name, QString ipAddr);

protected:
    void startDrag(Qt::DropActions supportedActions) override;

private:
    struct PendingRow
    {
        QByteArray key;
        QString name;
        QString address;
    };

    void removeRow(const QByteArray& key);
    // One slice of building the queued rows.
    void onFillRows();
    void buildRow(const PendingRow& row);

    QMap<QByteArray, QListWidgetItem*> m_rows;
    // Rows not built yet, in order. A pair removed while queued leaves
    // m_pendingKeys and its entry is skipped when its turn comes.
    std::deque<PendingRow> m_pending;
    QSet<QByteArray> m_pendingKeys;
    QTimer m_fillTimer;
    bool m_fillingHeld = false;
};
