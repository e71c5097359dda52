/*
 * Builds a rack frame from the generated form and turns user actions into signals, while the list
 * of unit slots does the work. The Add menu holds one action per model table entry, carrying the
 * model's code. Remove acts on the list's current row. A change of current row reports that row's
 * RackDeviceItem. The frame stores the setup and system view modes so a page switch can reapply
 * them.
 */
#include "trellane/widgets/framerack.h"

#include "trellane/widgets/rackdeviceitem.h"
#include "trellane/widgets/rackdeviceslist.h"
#include "trellane/widgets/resources.h"
#include "ui_framerack.h"

#include <QMenu>

namespace
{
// The title row: a right-click below it is on the rows.
constexpr int titleAreaHeight = 50;
} // namespace

FrameRack::FrameRack(QWidget* parent, Qt::WindowFlags flags)
    : MovableFrame(parent, flags), m_ui(std::make_unique<Ui::FrameRack>())
{
    initTrellaneResources();
    m_ui->setupUi(this);
    setNameLabel(m_ui->labelRackName);

    auto* addMenu = new QMenu(m_ui->buttonAdd);
    // Each action keeps the model's code as data, and onAddDeviceType casts it back to
    // tl::DeviceTypes.
    for (const CodeName& model : DeviceModelTable) {
        QAction* action = addMenu->addAction(model.name);
        action->setData(model.code);
        connect(action, &QAction::triggered, this, &FrameRack::onAddDeviceType);
    }
    m_ui->buttonAdd->setMenu(addMenu);
    // The button follows the action, so enabling or disabling actionRemoveDevice in updateButtons
    // does the same to the button.
    m_ui->buttonRemove->setDefaultAction(m_ui->actionRemoveDevice);
    connect(m_ui->actionRemoveDevice, &QAction::triggered, this, &FrameRack::onRemoveDevice);

    // The menu's entry does what double-clicking the title does.
    connect(m_ui->actionRenameRack, &QAction::triggered, this, &MovableFrame::editName);
    connect(this, &QWidget::customContextMenuRequested, this, &FrameRack::onCustomContextMenuRequested);
    connect(m_ui->listDevices, &QListWidget::itemSelectionChanged, this, &FrameRack::onItemSelectionChanged);
    connect(m_ui->listDevices, &QListWidget::currentItemChanged, this, &FrameRack::onCurrentItemChanged);

    // An empty list has current row -1, so Remove starts disabled.
    updateButtons();
    m_ui->buttonPeq->hide();
    m_ui->buttonMute->hide();
}

FrameRack::~FrameRack() = default;

RackDevicesList* FrameRack::devicesList() const
{
    return m_ui->listDevices;
}

QToolButton* FrameRack::muteButton() const
{
    return m_ui->buttonMute;
}

void FrameRack::setProgramMode(tl::ProgramMode mode)
{
    // Modes other than Setup and System match no case and change nothing.
    switch (mode) {
    case tl::ProgramMode::Setup:
        m_ui->buttonAdd->show();
        m_ui->buttonRemove->show();
        // Both setters pass their mode to the list, so the stored mode of this page is reapplied
        // over whatever was set last.
        m_ui->listDevices->setViewMode(m_viewMode);
        break;
    case tl::ProgramMode::System:
        m_ui->buttonAdd->hide();
        m_ui->buttonRemove->hide();
        m_ui->listDevices->setSysViewMode(m_sysViewMode);
        break;
    }
}

void FrameRack::setViewMode(tl::SetupViewModes mode)
{
    m_viewMode = mode;
    m_ui->listDevices->setViewMode(mode);
}

void FrameRack::setSysViewMode(tl::SysViewModes mode)
{
    m_sysViewMode = mode;
    m_ui->listDevices->setSysViewMode(mode);
}

void FrameRack::addEmptyUnit()
{
    m_ui->listDevices->addEmptyUnit();
}

void FrameRack::addReservedUnit()
{
    m_ui->listDevices->addReservedUnit();
}

void FrameRack::highlightItem(RackDeviceItem* row, const QColor& color)
{
    m_ui->listDevices->highlightItem(row, color);
}

void FrameRack::resetItemHighlight(RackDeviceItem* row)
{
    m_ui->listDevices->resetItemHighlight(row);
}

RackDeviceItem* FrameRack::insertDeviceItem(int row, tl::SetupViewModes mode)
{
    RackDeviceItem* item = m_ui->listDevices->insertDeviceItem(row, mode);
    // Inserting can change the list's current row, so Remove's state is refreshed.
    updateButtons();
    return item;
}

void FrameRack::updateButtons()
{
    m_ui->actionRemoveDevice->setEnabled(m_ui->listDevices->currentRow() >= 0);
}

void FrameRack::onAddDeviceType()
{
    if (auto* action = qobject_cast<QAction*>(sender()))
        emit addDeviceType(static_cast<tl::DeviceTypes>(action->data().toInt()));
}

void FrameRack::onRemoveDevice()
{
    const int row = m_ui->listDevices->currentRow();
    if (row < 0)
        return;
    // The row leaves the list before removeDevice is emitted with the index it had.
    m_ui->listDevices->removeDeviceItem(row);
    emit removeDevice(row);
}

void FrameRack::onCustomContextMenuRequested(QPoint pos)
{
    // Only points strictly between the top edge and titleAreaHeight open the rename menu, so y =
    // 10 does and y = 50 does not.
    if (pos.y() <= 0 || pos.y() >= titleAreaHeight)
        return;
    QMenu menu(this);
    menu.addAction(m_ui->actionRenameRack);
    menu.exec(mapToGlobal(pos));
}

void FrameRack::onItemSelectionChanged()
{
    updateButtons();
}

void FrameRack::onCurrentItemChanged(QListWidgetItem* current, QListWidgetItem*)
{
    // A null current, as when the list is emptied, changes nothing here.
    if (!current)
        return;
    updateButtons();
    // Only rows whose widget is a RackDeviceItem are reported; other slots only refresh the
    // buttons.
    if (auto* device = qobject_cast<RackDeviceItem*>(m_ui->listDevices->itemWidget(current)))
        emit itemActivated(device);
}
