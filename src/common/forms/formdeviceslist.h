#pragma once

#include "common/models/devicesmeta.h"

#include <QDialog>

#include <functional>
#include <memory>

class QTreeWidgetItem;

namespace Ui
{
class FormDevicesList;
}

// The modal list of the devices that answered discovery; the user picks one,
// and can give a device a name of their own (kept in DevicesMeta) or drop it.
class FormDevicesList : public QDialog
{
    Q_OBJECT

public:
    // Asks for a new device name; returns the answer, empty on cancel.
    // The default opens QInputDialog::getText; tests put their own in place.
    using NameAsker = std::function<QString(QWidget* parent, const QString& title,
                                            const QString& currentName)>;

    explicit FormDevicesList(QWidget* parent = nullptr);
    ~FormDevicesList() override;

    void setNameAsker(NameAsker asker);

signals:
    void deviceChanged(QString devIp);

public slots:
    void addDevice(int type, QString ip, QString name);
    void onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void onItemDoubleClicked(QTreeWidgetItem* item, int column);
    void onRenameDevice();
    void onResetRenaming();

private:
    std::unique_ptr<Ui::FormDevicesList> m_ui;
    DevicesMeta m_devicesMeta;
    NameAsker m_askName;
};
