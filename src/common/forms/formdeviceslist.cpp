/*
 * A dialog listing discovered devices by name and address. Each row keeps the device's reported
 * name in column 0 and its address in column 1 under Qt::UserRole. DevicesMeta maps addresses to
 * names the user chose: a stored name replaces the shown one when a row is added, is written on
 * rename and is removed on reset. Selecting a row enables the select button and reports its
 * address, and a double click on a row accepts the dialog.
 */
#include "common/forms/formdeviceslist.h"

#include "ui_formdeviceslist.h"

#include "common/forms/userprompts.h"

FormDevicesList::FormDevicesList(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::FormDevicesList>()),
      m_askName([](QWidget* parent, const QString& title, const QString& currentName) {
          return UserPrompts::askText(parent, title, currentName);
      })
{
    m_ui->setupUi(this);
    m_ui->buttonSelect->setEnabled(false);
    m_ui->treeWidget->setHeaderLabels({tr("Device Name"), tr("IP Address")});
    m_ui->treeWidget->setColumnWidth(0, 200);
    m_ui->treeWidget->sortByColumn(1, Qt::AscendingOrder);
    m_ui->treeWidget->addAction(m_ui->actionRenameDevice);
    m_ui->treeWidget->addAction(m_ui->actionResetDeviceName);

    connect(m_ui->treeWidget, &QTreeWidget::currentItemChanged, this,
            &FormDevicesList::onCurrentItemChanged);
    connect(m_ui->treeWidget, &QTreeWidget::itemDoubleClicked, this,
            &FormDevicesList::onItemDoubleClicked);
    connect(m_ui->actionRenameDevice, &QAction::triggered, this, &FormDevicesList::onRenameDevice);
    connect(m_ui->actionResetDeviceName, &QAction::triggered, this, &FormDevicesList::onResetRenaming);
}

FormDevicesList::~FormDevicesList() = default;

void FormDevicesList::setNameAsker(NameAsker asker)
{
    m_askName = std::move(asker);
}

void FormDevicesList::addDevice(int /*type*/, QString ip, QString name)
{
    auto* item = new QTreeWidgetItem();
    item->setData(0, Qt::UserRole, name);
    // A stored custom name for this address wins over the reported one, which stays in UserRole so
    // a later reset can restore it.
    item->setText(0, m_devicesMeta.contains(ip) ? m_devicesMeta.value(ip) : name);
    item->setText(1, ip);
    item->setData(1, Qt::UserRole, ip);
    item->setSizeHint(0, QSize(0, 40));
    m_ui->treeWidget->addTopLevelItem(item);
}

void FormDevicesList::onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* /*previous*/)
{
    // With no current row, the address sent is an empty string and the select button is disabled.
    const QString ip = current ? current->data(1, Qt::UserRole).toString() : QString();
    m_ui->buttonSelect->setEnabled(current != nullptr);
    emit deviceChanged(ip);
}

void FormDevicesList::onItemDoubleClicked(QTreeWidgetItem* item, int /*column*/)
{
    if (item)
        accept();
}

void FormDevicesList::onRenameDevice()
{
    QTreeWidgetItem* item = m_ui->treeWidget->currentItem();
    if (!item)
        return;
    const QString name = m_askName(this, tr("Specify new device name"), item->text(0));
    // An empty answer counts as a cancel and leaves both the row and the stored name unchanged.
    if (name.isEmpty())
        return;
    item->setText(0, name);
    m_devicesMeta.setValue(item->data(1, Qt::UserRole).toString(), name);
}

void FormDevicesList::onResetRenaming()
{
    QTreeWidgetItem* item = m_ui->treeWidget->currentItem();
    if (!item)
        return;
    item->setText(0, item->data(0, Qt::UserRole).toString());
    m_devicesMeta.remove(item->data(1, Qt::UserRole).toString());
}
