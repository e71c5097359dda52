#include "trellane/controllers/ctrscene.h"

#include "common/logging/logger.h"
#include "common/parts/packetheader.h"
#include "common/parts/udpserver.h"
#include "common/forms/userprompts.h"
#include "trellane/controllers/appcontext.h"
#include "trellane/controllers/applyrun.h"
#include "trellane/controllers/ctrdevice.h"
#include "trellane/controllers/devicelink.h"
#include "trellane/controllers/ctrgroup.h"
#include "trellane/controllers/ctrrack.h"
#include "trellane/controllers/mainwindowbase.h"
#include "trellane/models/modeldevice.h"
#include "trellane/models/modelgroup.h"
#include "trellane/models/modelrack.h"
#include "trellane/models/modelscene.h"
#include "trellane/models/scenefile.h"
#include "trellane/models/workspacesmanager.h"
#include "trellane/parts/devicecommunicator.h"
#include "trellane/parts/networkscanner.h"
#include "trellane/parts/replyrouter.h"
#include "trellane/parts/responseslistener.h"
#include "trellane/parts/workqueues.h"
#include "trellane/widgets/deviceslist.h"
#include "trellane/widgets/formlongoperation.h"
#include "trellane/widgets/formnewrack.h"
#include "trellane/widgets/framegroup.h"
#include "trellane/widgets/framerack.h"
#include "trellane/widgets/scenecontrolwidget.h"
#include "trellane/widgets/scenewidget.h"

#include <QAction>
#include <QActionGroup>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>

#include <boost/asio/executor_work_guard.hpp>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>

namespace tl {

namespace {
constexpr int SCENE_CREATED_DELAY_MS = 1000;
// Time the GUI thread spends building device rows before it handles its
// other events again.
constexpr std::chrono::milliseconds PLACE_DEVICES_SLICE{20};
// The question whether to apply an opened scene waits until its window
// has settled.
constexpr int APPLY_QUESTION_DELAY_MS = 1000;
enum AddDeviceMode { ModeNone = 0, ModeAdd = 1, ModeRemove = 2 };

void scrollTo(QGraphicsView* view, const QPoint& position)
{
    view->horizontalScrollBar()->setValue(position.x());
    view->verticalScrollBar()->setValue(position.y());
}

// Frames without a stored place are laid out side by side.
void placeFrame(QGraphicsProxyWidget* proxy, const QRect& stored, int ordinal)
{
    if (!stored.isNull())
        proxy->setPos(stored.topLeft());
    else
        proxy->setPos(20 + ordinal * 200, 20);
}

// Whether the item is the proxy of the frame; the item is not touched.
bool holdsFrame(const QGraphicsItem* item, const QWidget* frame)
{
    return item && frame && frame->graphicsProxyWidget() == item;
}

}  // namespace

CtrScene::CtrScene(MainWindowBase* mainWindow)
    : m_mainWindow(mainWindow), m_model(std::make_shared<ModelScene>()), m_work(std::make_shared<WorkQueues>())
{
    // The receiver first: every device communicator of the scene connects
    // to it when it is created.
    try {
        m_receiver = std::make_shared<kl::parts::UdpServer>(m_io, HOST_REPLY_PORT);
    } catch (const std::exception& e) {
        LOG_ERROR() << "Scene controller error:" << QString::fromLocal8Bit(e.what());
        // Nobody can be connected yet; the signal goes out once the loop runs.
        QTimer::singleShot(0, this, [this] { emit error(0, tr("Failed to create scene controller: Network error.")); });
    }
    m_router = ReplyRouter::create(m_receiver);
    m_receiverThread = std::thread([this] { threadService(); });

    m_sceneWidget = new SceneWidget(mainWindow);
    m_controlBar = new SceneControlWidget(m_sceneWidget, mainWindow);
    if (mainWindow) {
        mainWindow->addSceneWidget(m_sceneWidget);
        m_controlBarAction = mainWindow->addToolBarWidget(m_controlBar);
        connect(mainWindow, &MainWindowBase::closed, this, &CtrScene::onMainWindowClosed);
    }
    connect(m_sceneWidget->actionAddRack(), &QAction::triggered, this, &CtrScene::onAddRack);
    connect(m_sceneWidget->actionRemoveSelected(), &QAction::triggered, this, &CtrScene::onRemoveSelected);
    connect(m_sceneWidget->actionAddGroup(), &QAction::triggered, this, &CtrScene::onAddGroup);
    connect(m_controlBar, &SceneControlWidget::initSceneClicked, this, &CtrScene::onInitScene);
    connect(this, &CtrScene::longOperationStarted, this, &CtrScene::onLongOperationStarted, Qt::QueuedConnection);
    connect(this, &CtrScene::longOperationFinished, this, &CtrScene::onLongOperationFinished, Qt::QueuedConnection);
    // Enabled while a frame has the focus.
    m_sceneWidget->actionRemoveSelected()->setEnabled(false);
    connect(m_sceneWidget, &SceneWidget::viewModeChanged, this, &CtrScene::onViewModeChanged);
    connect(m_sceneWidget, &SceneWidget::sysViewModeChanged, this, &CtrScene::onSysViewModeChanged);
    connect(m_sceneWidget, &SceneWidget::programModeChanged, this, &CtrScene::onProgramModeChanged);
    connect(m_sceneWidget->devicesList(), &DevicesList::sigDeviceSelected, this, &CtrScene::onDeviceSelectedInList);
    connect(m_controlBar, &SceneControlWidget::workspaceChanged, this, &CtrScene::onWorkspaceChanged);
    connect(m_controlBar, &SceneControlWidget::workspaceClosed, this, &CtrScene::onWorkspaceClosed);
    m_sceneWidget->setViewMode(m_model->viewMode());

    m_graphicsScene = new QGraphicsScene(m_model->sceneRect(), this);
    for (QGraphicsView* view : {m_sceneWidget->setupView(), m_sceneWidget->systemView()}) {
        view->setScene(m_graphicsScene);
        scrollTo(view, QPoint());
    }
    connect(m_graphicsScene, &QGraphicsScene::focusItemChanged, this, &CtrScene::onFocusItemChanged);

    if (const auto scanner = AppContext::networkScanner())
        scanner->setDevicesList(m_sceneWidget->devicesList());

    QTimer::singleShot(SCENE_CREATED_DELAY_MS, this, &CtrScene::onSceneCreated);
    m_responsesListener = std::make_unique<ResponsesListener>();
}

CtrScene::~CtrScene()
{
    // Every exchange with a device ends here: pauses and waits are cut
    // short, and nothing is sent after this (a removed device's records
    // included). The run's reports still queued find it gone.
    m_applyRun.reset();
    m_work->stop();
    if (m_busyDialog) {
        m_busyDialog->hide();
        m_busyDialog->deleteLater();
    }
    m_modeGroup.reset();
    m_io.stop();
    if (m_receiverThread.joinable())
        m_receiverThread.join();
    // The scanner may be adding a row from its threads right now; after
    // this it never touches the list again.
    if (const auto scanner = AppContext::networkScanner())
        scanner->setDevicesList(nullptr);
    // A frame that goes with the focus makes the graphics scene report a
    // focus change, which must not reach the lists being emptied.
    disconnect(m_graphicsScene, nullptr, this, nullptr);
    m_racks.clear();
    m_groups.clear();
    // The tool bar's action deletes the bar with it.
    if (m_controlBarAction)
        delete m_controlBarAction;
    else
        delete m_controlBar;
    m_responsesListener.reset();
    delete m_sceneWidget;
}

void CtrScene::loadModel(std::shared_ptr<ModelScene> model)
{
    m_model = std::move(model);
    for (const auto& rack : m_model->racks())
        addRackView(std::make_shared<CtrRack>(rack));
    for (const auto& group : m_model->groups())
        addGroupView(std::make_shared<CtrGroup>(group));

    QGraphicsView* setupView = m_sceneWidget->setupView();
    m_graphicsScene->setSceneRect(m_model->sceneRect());
    setupView->setSceneRect(m_model->sceneRect());
    setupView->restoreGeometry(m_model->geometry());
    scrollTo(setupView, m_model->scrollPos());
    scrollTo(m_sceneWidget->systemView(), m_model->scrollPos());

    m_sceneWidget->setViewMode(m_model->viewMode());
    m_sceneWidget->setSysViewMode(m_model->sysViewMode());
    m_sceneWidget->setPage(static_cast<int>(m_model->programMode()));
    onProgramModeChanged(m_model->programMode());

    m_controlBar->setWorkspaces(parts::WorkspacesManager::workspaces(taggedObjects()));

    m_placingDevices = true;
    // Painted once when all are placed: repainting the growing racks after
    // every slice took longer than placing the rows. The discovered-devices
    // list waits for them too: each device's online check comes two
    // seconds after its row, so the rows come first.
    setViewsUpdating(false);
    m_sceneWidget->devicesList()->setFillingHeld(true);
    QTimer::singleShot(0, this, &CtrScene::onPlaceDevices);
    QTimer::singleShot(APPLY_QUESTION_DELAY_MS, this, &CtrScene::askApplyScene);
}

void CtrScene::askApplyScene()
{
    // The run finds its members in the racks: it waits for their rows.
    if (m_placingDevices) {
        auto* once = new QObject(this);
        connect(this, &CtrScene::devicesPlaced, once, [this, once] {
            once->deleteLater();
            askApplyScene();
        });
        return;
    }
    const int answer = UserPrompts::askQuestion(
        m_mainWindow, tr("A new system was loaded.\nWould you like to apply scene settings to the devices?"));
    applyGroupSettings(answer != QMessageBox::Yes);
}

void CtrScene::onPlaceDevices()
{
    const auto deadline = std::chrono::steady_clock::now() + PLACE_DEVICES_SLICE;
    for (const auto& rack : m_racks) {
        if (!rack->loadDevices(deadline)) {
            QTimer::singleShot(0, this, &CtrScene::onPlaceDevices);
            return;
        }
    }
    m_placingDevices = false;
    setViewsUpdating(true);
    m_sceneWidget->devicesList()->setFillingHeld(false);
    emit devicesPlaced();
}

void CtrScene::setViewsUpdating(bool updating)
{
    for (QGraphicsView* view : {m_sceneWidget->setupView(), m_sceneWidget->systemView()})
        view->viewport()->setUpdatesEnabled(updating);
}

void CtrScene::addRackView(std::shared_ptr<CtrRack> rack)
{
    QGraphicsProxyWidget* proxy = m_graphicsScene->addWidget(rack->createView());
    placeFrame(proxy, rack->model()->rect(), static_cast<int>(m_racks.size() + m_groups.size()));
    connect(rack.get(), &CtrRack::deviceActivated, this, &CtrScene::onDeviceActivated);
    connect(rack.get(), &CtrRack::deviceRemoved, this, &CtrScene::onDeviceRemoved);
    rack->setViewMode(m_model->viewMode());
    rack->setSysViewMode(m_model->sysViewMode());
    rack->setProgramMode(m_model->programMode());
    m_racks.push_back(std::move(rack));
}

void CtrScene::addGroupView(std::shared_ptr<CtrGroup> group)
{
    QGraphicsProxyWidget* proxy = m_graphicsScene->addWidget(group->createView());
    placeFrame(proxy, group->model()->rect(), static_cast<int>(m_racks.size() + m_groups.size()));
    group->setProgramMode(m_model->programMode());
    connect(group.get(), &CtrGroup::addDeviceMode, this, &CtrScene::onAddDeviceToGroupMode);
    m_groups.push_back(std::move(group));
}

QByteArray CtrScene::toXml() const
{
    const QGraphicsView* setupView = m_sceneWidget->setupView();
    m_model->setGeometry(setupView->saveGeometry());
    m_model->setScrollPos(QPoint(setupView->horizontalScrollBar()->value(), setupView->verticalScrollBar()->value()));
    return SceneFile::toXml(*m_model);
}

std::vector<std::shared_ptr<CtrDevice>> CtrScene::findDevicesByIds(const QStringList& ids) const
{
    std::vector<std::shared_ptr<CtrDevice>> found;
    for (const auto& rack : m_racks)
        for (const auto& device : rack->devices())
            if (ids.contains(device->model()->id()))
                found.push_back(device);
    return found;
}

QString CtrScene::placeOfAddress(const QString& address, const CtrDevice* except) const
{
    for (const auto& rack : m_racks)
        for (const auto& device : rack->devices())
            if (device.get() != except && device->model()->ipAddr() == address && device->communicator())
                return tr("rack \"%1\", row %2").arg(rack->model()->name()).arg(device->model()->indexInRack() + 1);
    return {};
}

void CtrScene::offerAddress(const QString& address)
{
    if (!placeOfAddress(address, nullptr).isEmpty())
        return;
    for (const auto& rack : m_racks)
        for (const auto& device : rack->devices())
            if (device->model()->ipAddr() == address && device->takeFreedAddress()) {
                LOG_INFO() << "Device" << device->model()->name() << "at" << address << "takes its address, now free";
                return;
            }
}

std::shared_ptr<CtrRack> CtrScene::findRackByName(const QString& name) const
{
    for (const auto& rack : m_racks)
        if (rack->model()->name() == name)
            return rack;
    return nullptr;
}

QString CtrScene::nextRackName() const
{
    // At most one more than there are racks.
    for (int number = 1;; ++number) {
        const QString name = tr("Rack %1").arg(number);
        if (!findRackByName(name))
            return name;
    }
}

std::shared_ptr<CtrRack> CtrScene::focusedRack() const
{
    for (const auto& rack : m_racks)
        if (holdsFrame(m_focusItem, rack->view()))
            return rack;
    return nullptr;
}

std::shared_ptr<CtrGroup> CtrScene::focusedGroup() const
{
    for (const auto& group : m_groups)
        if (holdsFrame(m_focusItem, group->view()))
            return group;
    return nullptr;
}

void CtrScene::resetHighlight()
{
    for (const auto& rack : m_racks)
        rack->resetHighlight();
}

void CtrScene::highlightGroupDevices(const std::shared_ptr<CtrGroup>& group)
{
    for (const auto& rack : m_racks) {
        rack->resetHighlight();
        rack->highlightDevices(group->model()->deviceIds());
    }
}

std::shared_ptr<CtrGroup> CtrScene::findGroupById(const QString& id) const
{
    for (const auto& group : m_groups)
        if (group->model()->id() == id)
            return group;
    return nullptr;
}

std::shared_ptr<CtrGroup> CtrScene::findGroupByName(const QString& name) const
{
    for (const auto& group : m_groups)
        if (group->model()->name() == name)
            return group;
    return nullptr;
}

QString CtrScene::nextGroupName() const
{
    for (int n = 1;; ++n) {
        const QString name = tr("Group %1").arg(n);
        if (!findGroupByName(name))
            return name;
    }
}

int CtrScene::nextGroupNumber() const
{
    for (int n = 1;; ++n) {
        const bool taken =
            std::any_of(m_groups.begin(), m_groups.end(), [n](const auto& group) { return group->model()->number() == n; });
        if (!taken)
            return n;
    }
}

void CtrScene::resetDeviceSettings(const QString& deviceId)
{
    ApplyRun::postReset(findDevicesByIds(QStringList{deviceId}));
}

void CtrScene::onAddGroup()
{
    const QString name = UserPrompts::askText(m_mainWindow, tr("Specify group name"), nextGroupName());
    if (name.isEmpty())
        return;
    auto group = std::make_shared<CtrGroup>(nextGroupNumber(), name, m_controlBar->currentWorkspace());
    m_model->addGroup(group->model());
    addGroupView(std::move(group));
}

void CtrScene::onAddRack()
{
    FormNewRack dialog(nextRackName(), m_mainWindow);
    if (UserPrompts::runDialog(dialog) != QDialog::Accepted)
        return;
    auto rack = std::make_shared<CtrRack>(dialog.rackName(), dialog.unitsCount(), m_controlBar->currentWorkspace());
    m_model->addRack(rack->model());
    addRackView(std::move(rack));
}

void CtrScene::onRemoveSelected()
{
    if (const auto rack = focusedRack()) {
        if (UserPrompts::askQuestion(m_mainWindow, tr("Are you sure you want to remove selected rack?")) !=
            QMessageBox::Yes)
            return;
        m_model->removeRack(rack->model());
        m_racks.erase(std::find(m_racks.begin(), m_racks.end(), rack));
        return;
    }
    if (const auto group = focusedGroup()) {
        if (UserPrompts::askQuestion(m_mainWindow, tr("Are you sure you want to remove selected group?")) !=
            QMessageBox::Yes)
            return;
        if (m_modeGroup == group) {
            m_modeGroup.reset();
            m_addDeviceMode = ModeNone;
        }
        m_model->removeGroup(group->model());
        m_groups.erase(std::find(m_groups.begin(), m_groups.end(), group));
    }
}

void CtrScene::onViewModeChanged(SetupViewModes mode)
{
    m_model->setViewMode(mode);
    for (const auto& rack : m_racks)
        rack->setViewMode(mode);
}

void CtrScene::onProgramModeChanged(ProgramMode mode)
{
    m_model->setProgramMode(mode);
    m_controlBar->showPage(static_cast<int>(mode));
    for (const auto& group : m_groups)
        group->setProgramMode(mode);
    if (!m_holdRackModes)
        for (const auto& rack : m_racks)
            rack->setProgramMode(mode);
}

void CtrScene::onSysViewModeChanged(SysViewModes mode)
{
    m_model->setSysViewMode(mode);
    for (const auto& rack : m_racks)
        rack->setSysViewMode(mode);
}

void CtrScene::onFocusItemChanged(QGraphicsItem* newFocusItem, QGraphicsItem* oldFocusItem, Qt::FocusReason)
{
    // Not while a run shows: its scene stays as it is.
    m_sceneWidget->actionRemoveSelected()->setEnabled(newFocusItem != nullptr && !m_busyDialog);
    m_focusItem = newFocusItem;
    // Coming from another frame, the rack starts without a current row, so
    // the first click on any row reports it.
    if (oldFocusItem)
        if (const auto rack = focusedRack())
            rack->clearSelection();
    if (!newFocusItem)
        return;
    const auto group = focusedGroup();
    if (m_addDeviceMode != ModeNone) {
        // A rack taking the focus keeps the mode; another group ends it.
        if (!group || group == m_modeGroup)
            return;
        if (m_modeGroup)
            m_modeGroup->uncheckModeButtons();
        m_addDeviceMode = ModeNone;
        m_modeGroup.reset();
        highlightGroupDevices(group);
        return;
    }
    if (group)
        highlightGroupDevices(group);
    else
        resetHighlight();
}

void CtrScene::onAddDeviceToGroupMode(bool adding, bool enabled)
{
    if (!enabled) {
        m_addDeviceMode = ModeNone;
        m_modeGroup.reset();
        return;
    }
    const auto* group = qobject_cast<CtrGroup*>(sender());
    if (!group)
        return;
    m_modeGroup = findGroupById(group->model()->id());
    m_addDeviceMode = m_modeGroup ? (adding ? ModeAdd : ModeRemove) : ModeNone;
}

void CtrScene::onDeviceActivated(QString deviceId)
{
    auto* rack = qobject_cast<CtrRack*>(sender());
    if (!rack)
        return;
    std::shared_ptr<CtrDevice> device;
    for (const auto& candidate : rack->devices()) {
        if (candidate->model()->id() == deviceId) {
            device = candidate;
            break;
        }
    }
    if (!device)
        return;
    if (!m_modeGroup) {
        device->identify();
        return;
    }
    // Held here: the group may leave the scene while the commands go out.
    // The group number goes first on the device's queue, then the records.
    const auto group = m_modeGroup;
    const int number = m_addDeviceMode == ModeAdd ? group->model()->number() : 0;
    device->postExchange([number](const DeviceLink& link, const WorkQueues::Job&) { link.setGroup(number); });
    if (m_addDeviceMode == ModeAdd) {
        group->addDevice(deviceId);
        applyGroupSettingsToDevices(group, QStringList{deviceId}, false);
        rack->highlightDevices(group->model()->deviceIds());
    } else {
        group->removeDevice(deviceId);
        rack->resetHighlight();
        rack->highlightDevices(group->model()->deviceIds());
    }
}

void CtrScene::onDeviceRemoved(QString deviceId)
{
    for (const auto& group : m_groups) {
        resetDeviceSettings(deviceId);
        group->removeDevice(deviceId);
    }
}

void CtrScene::onSceneCreated()
{
    // Each page is shown only so that its view takes its scroll position:
    // the racks get the last page's mode once, not every page's in turn
    // (hundreds of rows each time).
    m_holdRackModes = true;
    m_sceneWidget->setPage(0);
    scrollTo(m_sceneWidget->setupView(), QPoint());
    m_sceneWidget->setPage(1);
    scrollTo(m_sceneWidget->systemView(), QPoint());
    m_sceneWidget->setPage(0);
    m_holdRackModes = false;
    for (const auto& rack : m_racks)
        rack->setProgramMode(m_model->programMode());
}

void CtrScene::onDeviceSelectedInList(QString, QString ipAddr)
{
    DeviceCommunicator communicator(ipAddr, true, DeviceLinks{m_router, {}});
    if (communicator.isValid())
        communicator.identify();
    else
        LOG_ERROR() << "Failed to initialize DeviceCommunicator for" << ipAddr;
}

void CtrScene::onWorkspaceChanged(QString workspace)
{
    parts::WorkspacesManager::showWorkspace(workspace, taggedObjects());
}

void CtrScene::onWorkspaceClosed(QString workspace)
{
    // Held until the lists are consistent again: a frame that goes with the
    // focus makes the graphics scene report a focus change, and the slot
    // reads the lists.
    const auto racks = m_racks;
    const auto groups = m_groups;
    const auto closing = [&workspace](const auto& item) { return parts::WorkspacesManager::hasTag(workspace, item.get()); };
    for (const auto& rack : m_racks)
        if (closing(rack))
            m_model->removeRack(rack->model());
    m_racks.erase(std::remove_if(m_racks.begin(), m_racks.end(), closing), m_racks.end());
    for (const auto& group : m_groups)
        if (closing(group))
            m_model->removeGroup(group->model());
    m_groups.erase(std::remove_if(m_groups.begin(), m_groups.end(), closing), m_groups.end());
    if (m_modeGroup && closing(m_modeGroup)) {
        m_modeGroup.reset();
        m_addDeviceMode = ModeNone;
    }
}

void CtrScene::applyGroupSettingsToDevices(const std::shared_ptr<CtrGroup>& group, const QStringList& ids,
                                           bool loadPresets)
{
    if (group)
        ApplyRun::post(ApplyRun::plan({group}, loadPresets,
                                      [this, &ids](const CtrGroup&) { return findDevicesByIds(ids); }),
                       loadPresets);
}

void CtrScene::applyGroupSettings(bool loadPresets)
{
    // Copied here: the run never reads the scene's lists or models.
    auto members = ApplyRun::plan(m_groups, loadPresets, [this](const CtrGroup& group) {
        return findDevicesByIds(group.model()->deviceIds());
    });
    m_applyRun = std::make_unique<ApplyRun>(loadPresets, std::move(members));
    connect(m_applyRun.get(), &ApplyRun::finished, this, [this](bool error) { emit longOperationFinished(error); });
    connect(m_applyRun.get(), &ApplyRun::waitingChanged, this, [this](int count) {
        if (m_busyDialog)
            m_busyDialog->setWaitingFor(count);
    });
    emit longOperationStarted(tr("Initializing scene..."));
    m_applyRun->start();
}

void CtrScene::onInitScene()
{
    applyGroupSettings(false);
}

void CtrScene::loadScenePresetsToDevices()
{
    applyGroupSettings(true);
}

void CtrScene::onLongOperationStarted(QString title)
{
    try {
        // It was about the run this one replaces.
        if (m_runWarning)
            m_runWarning->close();
        if (m_busyDialog)
            m_busyDialog->deleteLater();
        m_busyDialog = new FormLongOperation(m_mainWindow);
        m_busyDialog->setTitle(title);
        if (m_applyRun)
            m_busyDialog->setWaitingFor(m_applyRun->waitingFor());
        // Not modal, which would swallow the main window's close button: the
        // scene's own widgets take no input instead. Shown without taking
        // the focus: the window would otherwise repaint every row as it
        // loses it and again as it gets it back.
        m_sceneWidget->setSceneEditable(false);
        m_controlBar->setEnabled(false);
        m_busyDialog->setAttribute(Qt::WA_ShowWithoutActivating);
        m_busyDialog->show();
    } catch (...) {
        LOG_ERROR() << "CtrScene::onLongOperationStarted";
    }
}

void CtrScene::onLongOperationFinished(bool error)
{
    try {
        m_sceneWidget->setSceneEditable(true);
        m_sceneWidget->actionRemoveSelected()->setEnabled(m_focusItem != nullptr);
        m_controlBar->setEnabled(true);
        if (m_busyDialog) {
            m_busyDialog->hide();
            m_busyDialog->deleteLater();
            m_busyDialog = nullptr;
        }
        // Not modal: Qt drops the window system's close of a window that a
        // modal box blocks, and the user may close the window at any moment
        // of a run, this one included.
        if (error && !m_windowClosed)
            m_runWarning = UserPrompts::openModelessWarning(m_mainWindow, ApplyRun::warning(m_applyRun.get()));
    } catch (...) {
        LOG_ERROR() << "CtrScene::onLongOperationFinished";
    }
}

void CtrScene::onMainWindowClosed()
{
    // The program ends: the scene's work is cut short when the context
    // closes the scene after the event loop.
    m_windowClosed = true;
    if (m_busyDialog) {
        m_busyDialog->hide();
        m_busyDialog->deleteLater();
        m_busyDialog = nullptr;
    }
    if (m_runWarning)
        m_runWarning->close();
}

std::vector<ITaggedObject*> CtrScene::taggedObjects() const
{
    std::vector<ITaggedObject*> objects;
    for (const auto& rack : m_racks)
        objects.push_back(rack.get());
    for (const auto& group : m_groups)
        objects.push_back(group.get());
    return objects;
}

void CtrScene::threadService()
{
    try {
        // Runs until the destructor stops it, also without a receiver.
        auto work = boost::asio::make_work_guard(m_io);
        m_io.run();
    } catch (const std::exception& e) {
        LOG_ERROR() << "CtrScene::threadService" << QString::fromLocal8Bit(e.what());
    } catch (...) {
        LOG_ERROR() << "CtrScene::threadService unknown exception";
    }
}

}  // namespace tl
