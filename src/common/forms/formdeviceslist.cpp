#include "common/forms/formdeviceslist.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QSpacerItem>
#include <QTreeWidget>
#include <QVBoxLayout>

class Ui_FormDevicesList
{
public:
    QAction* actionRenameDevice;
    QAction* actionResetDeviceName;
    QVBoxLayout* verticalLayout;
    QTreeWidget* treeWidget;
    QHBoxLayout* horizontalLayout;
    QSpacerItem* horizontalSpacer;
    QPushButton* buttonSelect;
    QPushButton* buttonCancel;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QString::fromUtf8("FormDevicesList"));
        dialog->resize(379, 534);
        actionRenameDevice = new QAction(dialog);
        actionRenameDevice->setObjectName(QString::fromUtf8("actionRenameDevice"));
        actionResetDeviceName = new QAction(dialog);
        actionResetDeviceName->setObjectName(QString::fromUtf8("actionResetDeviceName"));
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));

        treeWidget = new QTreeWidget(dialog);
        treeWidget->setObjectName(QString::fromUtf8("treeWidget"));
        QFont font;
        font.setPointSize(10);
        font.setBold(true);
        treeWidget->setFont(font);
        treeWidget->setContextMenuPolicy(Qt::ActionsContextMenu);
        treeWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
        treeWidget->setAlternatingRowColors(true);
        treeWidget->setIconSize(QSize(0, 32));
        treeWidget->setSortingEnabled(true);
        verticalLayout->addWidget(treeWidget);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer);
        buttonSelect = new QPushButton(dialog);
        buttonSelect->setObjectName(QString::fromUtf8("buttonSelect"));
        horizontalLayout->addWidget(buttonSelect);
        buttonCancel = new QPushButton(dialog);
        buttonCancel->setObjectName(QString::fromUtf8("buttonCancel"));
        horizontalLayout->addWidget(buttonCancel);
        verticalLayout->addLayout(horizontalLayout);

        retranslateUi(dialog);
        QObject::connect(buttonSelect, &QPushButton::clicked, dialog, &QDialog::accept);
        QObject::connect(buttonCancel, &QPushButton::clicked, dialog, &QDialog::reject);
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("FormDevicesList", "Devices List", nullptr));
        actionRenameDevice->setText(
            QCoreApplication::translate("FormDevicesList", "Rename device", nullptr));
        actionResetDeviceName->setText(
            QCoreApplication::translate("FormDevicesList", "Reset device name", nullptr));
        buttonSelect->setText(QCoreApplication::translate("FormDevicesList", "Select", nullptr));
        buttonCancel->setText(QCoreApplication::translate("FormDevicesList", "Cancel", nullptr));
    }
};

namespace Ui
{
class FormDevicesList : public Ui_FormDevicesList
{
};
} // namespace Ui

FormDevicesList::FormDevicesList(QWidget* parent)
    : QDialog(parent), ui(new Ui::FormDevicesList),
      askName([](QWidget* parent, const QString& title, const QString& currentName) {
          return QInputDialog::getText(parent, title, QString(), QLineEdit::Normal, currentName);
      })
{
    ui->setupUi(this);
    ui->buttonSelect->setEnabled(false);
    ui->treeWidget->setHeaderLabels({tr("Device Name"), tr("IP Address")});
    ui->treeWidget->setColumnWidth(0, 200);
    ui->treeWidget->sortByColumn(1, Qt::AscendingOrder);
    ui->treeWidget->addAction(ui->actionRenameDevice);
    ui->treeWidget->addAction(ui->actionResetDeviceName);

    connect(ui->treeWidget, &QTreeWidget::currentItemChanged, this,
            &FormDevicesList::onCurrentItemChanged);
    connect(ui->treeWidget, &QTreeWidget::itemDoubleClicked, this,
            &FormDevicesList::onItemDoubleClicked);
    connect(ui->actionRenameDevice, &QAction::triggered, this, &FormDevicesList::onRenameDevice);
    connect(ui->actionResetDeviceName, &QAction::triggered, this, &FormDevicesList::onResetRenaming);
}

FormDevicesList::~FormDevicesList()
{
    delete ui;
}

void FormDevicesList::setNameAsker(NameAsker asker)
{
    askName = std::move(asker);
}

void FormDevicesList::addDevice(int /*type*/, QString ip, QString name)
{
    auto* item = new QTreeWidgetItem();
    item->setData(0, Qt::UserRole, name);
    item->setText(0, devicesMeta.contains(ip) ? devicesMeta.value(ip) : name);
    item->setText(1, ip);
    item->setData(1, Qt::UserRole, ip);
    item->setSizeHint(0, QSize(0, 40));
    ui->treeWidget->addTopLevelItem(item);
}

void FormDevicesList::onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* /*previous*/)
{
    const QString ip = current ? current->data(1, Qt::UserRole).toString() : QString();
    ui->buttonSelect->setEnabled(current != nullptr);
    emit deviceChanged(ip);
}

void FormDevicesList::onItemDoubleClicked(QTreeWidgetItem* item, int /*column*/)
{
    if (item)
        accept();
}

void FormDevicesList::onRenameDevice()
{
    QTreeWidgetItem* item = ui->treeWidget->currentItem();
    if (!item)
        return;
    const QString name = askName(this, tr("Specify new device name"), item->text(0));
    if (name.isEmpty())
        return;
    item->setText(0, name);
    devicesMeta.setValue(item->data(1, Qt::UserRole).toString(), name);
}

void FormDevicesList::onResetRenaming()
{
    QTreeWidgetItem* item = ui->treeWidget->currentItem();
    if (!item)
        return;
    item->setText(0, item->data(0, Qt::UserRole).toString());
    devicesMeta.remove(item->data(1, Qt::UserRole).toString());
}
