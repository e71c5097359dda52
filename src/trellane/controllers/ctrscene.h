#pragma once

#include "trellane/models/viewmodes.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <boost/asio/io_context.hpp>

#include <memory>
#include <thread>
#include <vector>

class FormLongOperation;
class QAction;
class QGraphicsItem;
class QGraphicsScene;
class QMessageBox;
class SceneControlWidget;
class SceneWidget;

namespace kl::parts {
class UdpServer;
}

namespace tl {

class ApplyRun;
class CtrDevice;
class CtrGroup;
class CtrRack;
class ITaggedObject;
class MainWindowBase;
class ModelScene;
class ReplyRouter;
class ResponsesListener;
class WorkQueues;

// The controller of one open scene: its model, the rack and group
// controllers, the scene widget (Setup and System pages whose two views
// show one graphics scene) and the scene control bar in the main window,
// and the receiver on port 13105 at which every device of the scene
// answers. The application context makes one per new or opened scene and
// destroys it when the scene is closed or replaced.
//
// Threads: construction, destruction and every slot on the GUI thread. The
// receiver thread runs the receiver's io_context: every device reply
// handler runs there. The receiver and its routing are made in the
// constructor, before any device communicator of the scene exists, and
// stay unchanged until the destructor, so they may be read from any thread
// without a lock. Whatever waits on a device or pauses between commands
// (read-backs, the apply run's members, the records of the add-device
// mode and of a removed device, group PEQ edits) runs on the scene's work
// queues, one queue per device, and is cut short and joined first in the
// destructor.
class CtrScene : public QObject
{
    Q_OBJECT

public:
    // An empty scene with the model's defaults, its widgets placed in the
    // main window (none when it is null). A receiver that cannot bind port
    // 13105 (another program holds it) is logged ("Scene controller
    // error:") and announced through error() once the event loop runs; the
    // scene then works without device replies.
    explicit CtrScene(MainWindowBase* mainWindow);
    // Drops the apply run, cuts the work queues short (joined), stops the
    // receiver thread (joined), detaches the discovered-devices list from
    // the scanner, then releases racks and groups with their device
    // communicators, then the widgets. Returns within a second whatever
    // the devices do; nothing is sent after it.
    ~CtrScene() override;
    CtrScene(const CtrScene&) = delete;
    CtrScene& operator=(const CtrScene&) = delete;

    // Empty when port 13105 could not be bound.
    std::shared_ptr<kl::parts::UdpServer> udpServer() const { return m_receiver; }
    // The routing of the receiver's datagrams by sender address; never
    // empty (without a receiver no reply ever arrives through it).
    std::shared_ptr<ReplyRouter> replyRouter() const { return m_router; }
    // Never empty while the scene lives; stopped by its destructor.
    std::shared_ptr<WorkQueues> workQueues() const { return m_work; }

    const std::shared_ptr<ModelScene>& sceneModel() const { return m_model; }
    const std::vector<std::shared_ptr<CtrRack>>& racks() const { return m_racks; }
    const std::vector<std::shared_ptr<CtrGroup>>& groups() const { return m_groups; }
    SceneWidget* sceneWidget() const { return m_sceneWidget; }
    SceneControlWidget* controlBar() const { return m_controlBar; }
    QGraphicsScene* graphicsScene() const { return m_graphicsScene; }

    // Fills this (empty) controller from a scene read from a file: rack and
    // group controllers with their frames, the views' rectangle, geometry
    // and scroll position, the modes and page, and the workspace tabs. Call
    // it once, right after the context made this controller its scene, so
    // the device communicators the racks create find the scene's receiver.
    // The racks' device rows (and with them the device controllers and
    // communicators) are placed from the event loop in slices of at most
    // about 40 ms; devicesPlaced() tells when the last one is.
    void loadModel(std::shared_ptr<ModelScene> model);
    // Whether loaded devices still wait for their rows.
    bool placingDevices() const { return m_placingDevices; }

    // Puts the rack's or group's frame on the graphics scene and appends
    // the controller to its list; a rack is connected and given the
    // scene's modes first.
    void addRackView(std::shared_ptr<CtrRack> rack);
    void addGroupView(std::shared_ptr<CtrGroup> group);

    // The device controllers of every rack whose device id is listed, in
    // rack order, then each rack's device order.
    std::vector<std::shared_ptr<CtrDevice>> findDevicesByIds(const QStringList& ids) const;
    // Where a placed device other than `except` talks to the address (its
    // controller has a communicator for it): "rack "R", row N"; empty when
    // none does. One device, one row.
    QString placeOfAddress(const QString& address, const CtrDevice* except) const;
    // The row that talked to the address let it go (emptied, removed,
    // moved): unless another row holds it, the first row in rack order
    // waiting offline for that address takes it and comes online as any
    // row does.
    void offerAddress(const QString& address);
    // The first rack with that name; empty when none.
    std::shared_ptr<CtrRack> findRackByName(const QString& name) const;
    // "Rack 1", "Rack 2", ...: the first that no rack is named.
    QString nextRackName() const;
    // The rack or group whose frame holds the focus; empty when none.
    std::shared_ptr<CtrRack> focusedRack() const;
    std::shared_ptr<CtrGroup> focusedGroup() const;
    // Every rack's rows back to transparent.
    void resetHighlight();
    // The group's member rows grey in every rack, the other rows clear.
    void highlightGroupDevices(const std::shared_ptr<CtrGroup>& group);
    std::shared_ptr<CtrGroup> findGroupById(const QString& id) const;
    std::shared_ptr<CtrGroup> findGroupByName(const QString& name) const;
    // "Group 1", "Group 2", ...: the first no group is named.
    QString nextGroupName() const;
    // The smallest number from 1 that no group has.
    int nextGroupNumber() const;
    // The device's input channels back to the default channel record, on
    // its queue (with the pauses between the commands).
    void resetDeviceSettings(const QString& deviceId);

    // Starts an apply run (ApplyRun) that replaces any earlier one: for
    // every group, its channel records (loadPresets false) or its members'
    // stored presets (true) go to the members found in the racks, each on
    // its own device queue. What it sends is copied here. The busy dialog
    // shows while it runs, with the number of devices it still waits for,
    // and the scene's widgets take no input meanwhile; the main window
    // stays closable (closing the scene cuts the run short). A warning
    // naming the members not reached follows when there are any, beside
    // the window, which it leaves closable; the next run's start closes it.
    // The main window's close takes the dialog and the warning with it, and
    // no warning shows after it.
    void applyGroupSettings(bool loadPresets);
    // Posts one group's part to the listed members' queues without waiting
    // for them (the add-device mode).
    void applyGroupSettingsToDevices(const std::shared_ptr<CtrGroup>& group, const QStringList& ids,
                                     bool loadPresets);

    // The scene as scene-file bytes, with the setup view's geometry and
    // scroll position; empty when writing failed.
    QByteArray toXml() const;

signals:
    void error(int code, QString msg);
    // Every device of the opened scene has its row and controller.
    void devicesPlaced();
    // Emitted when an apply run starts and ends; received queued.
    void longOperationStarted(QString title);
    void longOperationFinished(bool error);

public slots:
    // Asks for the new rack's name and units, then places its frame in the
    // current workspace.
    void onAddRack();
    // Removes the focused rack or group from the scene and the model once
    // the user confirms; group memberships are left as they are.
    void onRemoveSelected();
    // Asks for the name of a new group, placed in the current workspace.
    void onAddGroup();
    // From a group's mode buttons: clicks on rack rows then add devices to
    // it (adding) or take them out.
    void onAddDeviceToGroupMode(bool adding, bool enabled);
    // "Initialize scene": the groups' channel records to their members.
    void onInitScene();
    // The members' stored presets.
    void loadScenePresetsToDevices();
    // Shows the busy dialog until the run finishes.
    void onLongOperationStarted(QString title);
    void onLongOperationFinished(bool error);
    void onViewModeChanged(tl::SetupViewModes mode);
    void onProgramModeChanged(tl::ProgramMode mode);
    void onSysViewModeChanged(tl::SysViewModes mode);
    // Shows the Setup page with both views scrolled to the origin (made
    // 1000 ms after construction, when the views have their sizes).
    void onSceneCreated();
    // The focus moved on the graphics scene: "Remove selected" follows it,
    // a rack that gets the focus loses its current row, and a focused
    // group's members are highlighted (anything else clears highlights).
    void onFocusItemChanged(QGraphicsItem* newFocusItem, QGraphicsItem* oldFocusItem, Qt::FocusReason reason);
    // A row of a rack was clicked: in the add-device mode the device joins
    // or leaves the mode group, otherwise it identifies itself.
    void onDeviceActivated(QString deviceId);
    // A device leaves its rack (its controller still exists): its input
    // channels go back to the default record once per group, and it leaves
    // every group.
    void onDeviceRemoved(QString deviceId);
    // The identify button of a discovered device: a short-lived
    // communicator without polling sends the identify command.
    void onDeviceSelectedInList(QString name, QString ipAddr);
    // Shows the racks and groups of the workspace, hides the others.
    void onWorkspaceChanged(QString workspace);
    // Removes every rack and group tagged exactly workspace from the model
    // and the scene.
    void onWorkspaceClosed(QString workspace);

private slots:
    // One slice of placing the loaded racks' devices.
    void onPlaceDevices();
    // The main window's close went through: the run's busy dialog and
    // warning go with it, and no warning shows after it.
    void onMainWindowClosed();

private:
    // A second after a scene file was read and its devices are placed: Yes
    // applies the channel records, No the stored presets.
    void askApplyScene();
    void threadService();
    void setViewsUpdating(bool updating);
    // The racks, then the groups.
    std::vector<ITaggedObject*> taggedObjects() const;

    MainWindowBase* m_mainWindow;
    std::vector<std::shared_ptr<CtrRack>> m_racks;
    std::vector<std::shared_ptr<CtrGroup>> m_groups;
    std::shared_ptr<ModelScene> m_model;
    // Owned; placed in the main window.
    SceneWidget* m_sceneWidget = nullptr;
    SceneControlWidget* m_controlBar = nullptr;
    // The tool bar's action holding the control bar; null without a window.
    QAction* m_controlBarAction = nullptr;
    // Child of this controller, shown by both views.
    QGraphicsScene* m_graphicsScene = nullptr;
    // The item that last got the focus on the graphics scene; null when
    // none. Not owned and never dereferenced: it may be gone, so it is
    // only compared with the frames' proxies.
    QGraphicsItem* m_focusItem = nullptr;
    bool m_placingDevices = false;
    // While the scene's first page flip runs, the racks keep their mode.
    bool m_holdRackModes = false;

    // Declared before the receiver: the receiver is destroyed first, with
    // its io_context still alive and stopped.
    boost::asio::io_context m_io;
    std::shared_ptr<kl::parts::UdpServer> m_receiver;
    std::shared_ptr<ReplyRouter> m_router;
    std::thread m_receiverThread;

    std::unique_ptr<ResponsesListener> m_responsesListener;
    std::shared_ptr<WorkQueues> m_work;

    // 0 none, 1 rack-row clicks add to the mode group, 2 they remove.
    int m_addDeviceMode = 0;
    std::shared_ptr<CtrGroup> m_modeGroup;
    std::unique_ptr<ApplyRun> m_applyRun;
    QPointer<FormLongOperation> m_busyDialog;
    // The last run's warning while it is open; deletes itself when closed.
    QPointer<QMessageBox> m_runWarning;
    bool m_windowClosed = false;
};

}  // namespace tl
