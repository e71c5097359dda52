#pragma once

#include <QMainWindow>

namespace tl {

// What the application context and the scene controller reach of the main
// window: the parent of every dialog and message box, and the two places
// where an open scene puts its widgets. The window itself (its file
// actions, geometry and start-up) lives in the layer above, so the
// controllers need not link it.
class MainWindowBase : public QMainWindow
{
    Q_OBJECT

public:
    using QMainWindow::QMainWindow;

    // Appends the scene widget to the central area.
    virtual void addSceneWidget(QWidget* widget) = 0;
    // Inserts the scene control bar into the tool bar, after the file
    // actions and before the logo. Deleting the returned action takes the
    // bar out of the tool bar and deletes it.
    virtual QAction* addToolBarWidget(QWidget* widget) = 0;

signals:
    // The window's close went through: the program ends with it. Emitted
    // from the close event, before the window hides; what was to show over
    // the window (a run's warning or busy dialog) goes with it.
    void closed();
};

}  // namespace tl
