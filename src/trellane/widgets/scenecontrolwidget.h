#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

class QToolButton;
class SceneWidget;

namespace Ui {
class SceneControlWidget;
}

// The scene's strip in the main window's tool bar: the Setup and System
// page tabs (they switch the scene widget's page), the workspace tabs with
// a "+" button to add one, and the "Initialize scene" button. Workspace
// tab 0 is the disabled tab carrying "+"; every further tab is one
// workspace, named by its text. The first workspace tab cannot be closed.
// Questions go through UserPrompts, over the bar's parent. GUI thread.
class SceneControlWidget : public QWidget
{
    Q_OBJECT

public:
    // sceneWidget may be null; it is not owned.
    SceneControlWidget(SceneWidget* sceneWidget, QWidget* parent);
    ~SceneControlWidget() override;

    // The text of the current workspace tab (empty when only the "+" tab
    // is left).
    QString currentWorkspace() const;
    // Selects the page tab without switching the scene widget again (it
    // follows a page the scene widget showed by itself).
    void showPage(int index);
    // Replaces the workspace tabs by one tab per name, in order, and makes
    // the first current (announced through workspaceChanged).
    void setWorkspaces(const QStringList& names);

signals:
    void initSceneClicked();
    void workspaceChanged(QString workspace);
    void workspaceClosed(QString workspace);

public slots:
    void onCurrentTabChanged(int index);
    void onCurrentWorkspaceChanged(int index);
    void onAddWorkspaceClicked();
    void onWorkspaceCloseRequested(int index);

private:
    void addWorkspaceTab(const QString& name);
    // Puts button (null: none) in place of the tab's close button.
    void replaceCloseButton(int index, QWidget* button);

    std::unique_ptr<Ui::SceneControlWidget> m_ui;
    SceneWidget* m_sceneWidget;
    QToolButton* m_addButton;
};
