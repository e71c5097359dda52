#pragma once

#include "trellane/controllers/mainwindowbase.h"

#include <QString>

#include <functional>
#include <memory>

class QAction;
class QCloseEvent;
class QLabel;
class QMenu;

namespace Ui {
class MainWindow;
}

// The top-level window of trellane: the scene file actions (new, open,
// save, close), the window geometry in the settings store, and the places
// where the open scene puts its widget and its control bar. It holds no
// scene state: every action goes through the application context. GUI
// thread; lives from start-up to shutdown, after every scene is gone.
class MainWindow : public tl::MainWindowBase
{
    Q_OBJECT

public:
    // Asks for a file name (caption, start folder, filter); empty when the
    // user cancels. The default runs the standard file dialogs; tests put
    // their own in place.
    using FileAsker =
        std::function<QString(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)>;

    // Restores the stored geometry and arranges a new empty scene 500 ms
    // after the event loop starts.
    explicit MainWindow(QWidget* parent = nullptr);
    // Stores the window geometry.
    ~MainWindow() override;

    void addSceneWidget(QWidget* widget) override;
    QAction* addToolBarWidget(QWidget* widget) override;
    // None: the menu a right click on the tool bar would open offers to
    // hide it, and nothing would bring it back.
    QMenu* createPopupMenu() override;

    void setOpenFileAsker(FileAsker asker);
    void setSaveFileAsker(FileAsker asker);

public slots:
    // New, Open and Close replace or close the open scene only once it may
    // go (sceneMayClose): a scene with unsaved work is saved or discarded
    // as the user says, never dropped unasked.
    void onNewSystem();
    // Reads the chosen file and hands it to the context, which opens it
    // only when it is a scene; a file that cannot be read, is empty or is
    // no scene leaves the open scene, logged and warned about with the
    // file and the reason.
    void onOpenSystem();
    // Without an open scene nothing is asked. A name typed without ".tlsc"
    // gets it. The chosen folder becomes the working folder; the file is
    // written through a temporary file, so a failed save keeps the previous
    // file, logged and warned about with the file and the reason.
    void onSaveSystem();
    void onCloseSystem();

protected:
    // The window closes only once the open scene may go; then it announces
    // closed().
    void closeEvent(QCloseEvent* event) override;

private:
    // True when the open scene holds no unsaved work, or the user chose to
    // discard it, or to save it and the save went through; false when the
    // user cancelled, in the question or in the save dialog, or the save
    // failed: the scene then stays open as it is.
    bool sceneMayClose();
    // onSaveSystem's work; true when the file was written.
    bool saveScene();
    // Warnings over this window, naming the file and why it failed.
    void warnOpenFailed(const QString& path, const QString& reason);
    void warnSaveFailed(const QString& path, const QString& reason);

    std::unique_ptr<Ui::MainWindow> m_ui;
    // Insertion point of the scene control bar, before the logo.
    QAction* m_spacerAction = nullptr;
    QLabel* m_logo = nullptr;
    FileAsker m_askOpenFile;
    FileAsker m_askSaveFile;
};
