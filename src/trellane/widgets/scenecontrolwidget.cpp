/*
 * Ties the scene strip's two tab widgets to the rest of the program. The page tabs switch the
 * scene widget's page. The workspace tabs turn selection, addition and confirmed removal into
 * workspaceChanged and workspaceClosed signals that carry a tab's text. Workspace index 0 holds
 * the "+" button, so the handlers driven by a workspace index blank it or ignore it.
 */
#include "trellane/widgets/scenecontrolwidget.h"

#include "ui_scenecontrolwidget.h"

#include "common/forms/userprompts.h"
#include "trellane/models/workspacesmanager.h"
#include "trellane/widgets/scenewidget.h"

#include <QMessageBox>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

SceneControlWidget::SceneControlWidget(SceneWidget* sceneWidget, QWidget* parent)
    : QWidget(parent),
      m_ui(std::make_unique<Ui::SceneControlWidget>()),
      m_sceneWidget(sceneWidget),
      m_addButton(new QToolButton(this))
{
    m_ui->setupUi(this);
    QTabBar* bar = m_ui->tabWorkspaces->tabBar();
    m_addButton->setObjectName(QStringLiteral("buttonAddWorkspace"));
    m_addButton->setText(QStringLiteral("+"));
    // Tab 0 is disabled and carries the "+" button where its close button would stand, so the
    // first workspace is at index 1.
    bar->setTabEnabled(0, false);
    replaceCloseButton(0, m_addButton);

    addWorkspaceTab(tl::parts::WorkspacesManager::defaultWorkspace());
    // The first workspace loses its close button. It is made current before the connections below
    // exist, so construction emits no workspaceChanged.
    replaceCloseButton(1, nullptr);
    m_ui->tabWorkspaces->setCurrentIndex(1);
    // Only the tab bar shows (the pages are empty): the designed height, or
    // more where the platform's font makes the bar taller, never cutting it.
    m_ui->tabWorkspaces->setMaximumHeight(std::max(m_ui->tabWorkspaces->maximumHeight(), bar->sizeHint().height()));

    connect(m_ui->tabWidget, &QTabWidget::currentChanged, this, &SceneControlWidget::onCurrentTabChanged);
    connect(m_ui->buttonInitScene, &QToolButton::clicked, this, &SceneControlWidget::initSceneClicked);
    connect(m_addButton, &QToolButton::clicked, this, &SceneControlWidget::onAddWorkspaceClicked);
    connect(m_ui->tabWorkspaces, &QTabWidget::currentChanged, this, &SceneControlWidget::onCurrentWorkspaceChanged);
    connect(m_ui->tabWorkspaces, &QTabWidget::tabCloseRequested, this, &SceneControlWidget::onWorkspaceCloseRequested);
}

SceneControlWidget::~SceneControlWidget() = default;

QString SceneControlWidget::currentWorkspace() const
{
    return m_ui->tabWorkspaces->tabText(m_ui->tabWorkspaces->currentIndex());
}

void SceneControlWidget::showPage(int index)
{
    const QSignalBlocker blocker(m_ui->tabWidget);
    m_ui->tabWidget->setCurrentIndex(index);
}

void SceneControlWidget::setWorkspaces(const QStringList& names)
{
    // Removes tabs from the end down to index 1. If this moves the current tab, workspaceChanged
    // may be emitted along the way.
    while (m_ui->tabWorkspaces->count() > 1)
        m_ui->tabWorkspaces->removeTab(m_ui->tabWorkspaces->count() - 1);
    for (const QString& name : names)
        addWorkspaceTab(name);
    if (names.isEmpty())
        return;
    m_ui->tabWorkspaces->setCurrentIndex(1);
    // The new tab 1 loses any close button, as in the constructor.
    replaceCloseButton(1, nullptr);
}

void SceneControlWidget::onCurrentTabChanged(int index)
{
    if (m_sceneWidget)
        m_sceneWidget->setPage(index);
}

void SceneControlWidget::onCurrentWorkspaceChanged(int index)
{
    // Index 0 (the "+" tab) and -1 both announce an empty name.
    emit workspaceChanged(index > 0 ? m_ui->tabWorkspaces->tabText(index) : QString());
}

void SceneControlWidget::onAddWorkspaceClicked()
{
    // An empty answer adds nothing. Names are not compared with the existing tabs, so a repeated
    // name gives a second tab with the same text.
    const QString name = UserPrompts::askText(parentWidget(), tr("Specify new workspace name"), QString());
    if (name.isEmpty())
        return;
    addWorkspaceTab(name);
    m_ui->tabWorkspaces->setCurrentIndex(m_ui->tabWorkspaces->count() - 1);
}

void SceneControlWidget::onWorkspaceCloseRequested(int index)
{
    if (index < 1)
        return;
    const int answer = UserPrompts::askQuestion(
        parentWidget(), tr("Are you sure you want to remove workspace?\nAll racks and groups will be removed"));
    if (answer != QMessageBox::Yes)
        return;
    // Announced while the tab still exists, before removeTab may emit workspaceChanged for another
    // tab.
    emit workspaceClosed(m_ui->tabWorkspaces->tabText(index));
    m_ui->tabWorkspaces->removeTab(index);
}

void SceneControlWidget::addWorkspaceTab(const QString& name)
{
    m_ui->tabWorkspaces->addTab(new QWidget, name);
}

void SceneControlWidget::replaceCloseButton(int index, QWidget* button)
{
    QTabBar* bar = m_ui->tabWorkspaces->tabBar();
    // The tab bar does not delete a widget it no longer shows, so the old right-side button is
    // taken first and deleted later. A null result means there was none.
    QWidget* close = bar->tabButton(index, QTabBar::RightSide);
    bar->setTabButton(index, QTabBar::RightSide, button);
    if (close)
        close->deleteLater();
}
