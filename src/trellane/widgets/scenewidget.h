#pragma once

#include "trellane/models/viewmodes.h"

#include <QStackedWidget>

#include <memory>

class DevicesList;
class QAction;
class QActionGroup;
class QGraphicsView;

namespace Ui {
class SceneWidget;
}

// The central widget of an open scene: page 0 (Setup) with the discovered
// devices, the add and remove buttons, the Setup mode buttons and the
// setup view; page 1 (System) with the System mode buttons and the system
// view. Both views show the scene controller's one graphics scene. The
// widget only turns the user's choices into signals; the scene controller
// passes them on to the model, the racks and the groups. Right-clicks on a
// view go to the frames on the scene (the views have no menu of their
// own). GUI thread.
class SceneWidget : public QStackedWidget
{
    Q_OBJECT

public:
    explicit SceneWidget(QWidget* parent = nullptr);
    ~SceneWidget() override;

    void setPage(int index);
    // Check the first button of the page whose value is mode, without a
    // signal; a value without a button (Mute on the System page, or a
    // number a file held) checks the default one (viewmodes.h).
    void setViewMode(tl::SetupViewModes mode);
    void setSysViewMode(tl::SysViewModes mode);

    QAction* actionAddRack() const;
    QAction* actionAddGroup() const;
    QAction* actionRemoveSelected() const;
    DevicesList* devicesList() const;
    QGraphicsView* setupView() const;
    QGraphicsView* systemView() const;
    // While false, the racks and groups on both views take no input, Add
    // rack, Add Group and Remove selected are off and nothing is dragged
    // from the discovered-devices list (a run shows). Without disabling the
    // pages: hundreds of rows would each repaint and take a new palette.
    // Remove selected stays off when it comes back on; its owner enables it
    // when something has the focus.
    void setSceneEditable(bool editable);
    QActionGroup* viewModeGroup() const { return m_viewModes; }
    QActionGroup* sysViewModeGroup() const { return m_sysViewModes; }

signals:
    void programModeChanged(tl::ProgramMode mode);
    void viewModeChanged(tl::SetupViewModes mode);
    void sysViewModeChanged(tl::SysViewModes mode);

private slots:
    void onViewModeTriggered(QAction* action);
    void onSysViewModeTriggered(QAction* action);
    void onCurrentTabChanged(int index);

private:
    std::unique_ptr<Ui::SceneWidget> m_ui;
    QActionGroup* m_viewModes;
    QActionGroup* m_sysViewModes;
};
