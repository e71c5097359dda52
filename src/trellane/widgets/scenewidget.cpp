/*
 * Builds the two-page scene widget with one exclusive action group of checkable mode actions per
 * page. Each action is shown by its own tool button and carries its mode number as data. A user's
 * choice of mode or page comes out as a signal, with that number cast to the matching enum.
 * setViewMode and setSysViewMode check an action without emitting anything.
 */
#include "trellane/widgets/scenewidget.h"

#include "ui_scenewidget.h"

#include "trellane/widgets/resources.h"

#include <QActionGroup>
#include <QToolButton>

#include <utility>

namespace {
using ModeButtons = std::initializer_list<std::pair<const char*, int>>;

// Each entry pairs a caption with the mode number stored on its action. The caption is marked for
// translation under the SceneWidget context, and addModeButtons translates it with that same
// context, so the two must match.
const ModeButtons setupModeButtons = {{QT_TRANSLATE_NOOP("SceneWidget", "Preset"), 0},
                                      {QT_TRANSLATE_NOOP("SceneWidget", "IP Addr"), 1},
                                      {QT_TRANSLATE_NOOP("SceneWidget", "Input"), 2},
                                      {QT_TRANSLATE_NOOP("SceneWidget", "Output"), 3},
                                      {QT_TRANSLATE_NOOP("SceneWidget", "Routing"), 4},
                                      {QT_TRANSLATE_NOOP("SceneWidget", "Status"), 5}};
// No button for Mute (1).
const ModeButtons systemModeButtons = {{QT_TRANSLATE_NOOP("SceneWidget", "Preset"), 0},
                                       {QT_TRANSLATE_NOOP("SceneWidget", "Input"), 2},
                                       {QT_TRANSLATE_NOOP("SceneWidget", "Output"), 3},
                                       {QT_TRANSLATE_NOOP("SceneWidget", "Gain"), 4},
                                       {QT_TRANSLATE_NOOP("SceneWidget", "Delay"), 5},
                                       {QT_TRANSLATE_NOOP("SceneWidget", "Polarity"), 6}};

// One checkable action per button, in the exclusive group, each shown by a
// tool button appended to the layout.
void addModeButtons(QWidget* owner, QActionGroup* group, QBoxLayout* layout, const ModeButtons& buttons)
{
    for (const auto& [caption, value] : buttons) {
        // Creating the action with the group as its parent inserts it into the group.
        auto* action = new QAction(QCoreApplication::translate("SceneWidget", caption), group);
        action->setCheckable(true);
        action->setData(value);
        auto* button = new QToolButton(owner);
        button->setDefaultAction(action);
        layout->addWidget(button);
    }
}

void checkMode(QActionGroup* group, int value)
{
    for (QAction* action : group->actions())
        if (action->data().toInt() == value) {
            // setChecked does not emit triggered, so no mode signal follows. With no matching
            // action, nothing changes.
            action->setChecked(true);
            return;
        }
}
}  // namespace

SceneWidget::SceneWidget(QWidget* parent)
    : QStackedWidget(parent),
      m_ui(std::make_unique<Ui::SceneWidget>()),
      m_viewModes(new QActionGroup(this)),
      m_sysViewModes(new QActionGroup(this))
{
    initTrellaneResources();
    m_ui->setupUi(this);
    // Starting widths of the splitter's two parts, the first much narrower than the second.
    m_ui->splitter->setSizes({50, 400});
    // The tool buttons show the actions, so enabling or disabling an action in setSceneEditable
    // reaches its button.
    m_ui->tbAddRack->setDefaultAction(m_ui->actionAddRack);
    m_ui->tbAddGroup->setDefaultAction(m_ui->actionAddGroup);
    m_ui->tbRemoveSelected->setDefaultAction(m_ui->actionRemoveSelected);

    m_viewModes->setExclusive(true);
    addModeButtons(this, m_viewModes, m_ui->layoutButtons, setupModeButtons);
    connect(m_viewModes, &QActionGroup::triggered, this, &SceneWidget::onViewModeTriggered);
    m_sysViewModes->setExclusive(true);
    addModeButtons(this, m_sysViewModes, m_ui->layoutSysViewModes, systemModeButtons);
    connect(m_sysViewModes, &QActionGroup::triggered, this, &SceneWidget::onSysViewModeTriggered);

    // Every page change, whether from setPage or otherwise, is reported as programModeChanged.
    connect(this, &QStackedWidget::currentChanged, this, &SceneWidget::onCurrentTabChanged);
}

SceneWidget::~SceneWidget() = default;

void SceneWidget::setPage(int index)
{
    setCurrentIndex(index);
}

void SceneWidget::setViewMode(tl::SetupViewModes mode)
{
    // The mode is first passed through tl::shownViewMode. checkMode then looks for an action whose
    // data equals the result.
    checkMode(m_viewModes, static_cast<int>(tl::shownViewMode(mode)));
}

void SceneWidget::setSysViewMode(tl::SysViewModes mode)
{
    checkMode(m_sysViewModes, static_cast<int>(tl::shownSysViewMode(mode)));
}

QAction* SceneWidget::actionAddRack() const
{
    return m_ui->actionAddRack;
}

QAction* SceneWidget::actionAddGroup() const
{
    return m_ui->actionAddGroup;
}

QAction* SceneWidget::actionRemoveSelected() const
{
    return m_ui->actionRemoveSelected;
}

DevicesList* SceneWidget::devicesList() const
{
    return m_ui->listDevices;
}

void SceneWidget::setSceneEditable(bool editable)
{
    m_ui->graphicsView->setInteractive(editable);
    m_ui->graphicsView2->setInteractive(editable);
    m_ui->actionAddRack->setEnabled(editable);
    m_ui->actionAddGroup->setEnabled(editable);
    m_ui->actionRemoveSelected->setEnabled(false);
    m_ui->listDevices->setDragEnabled(editable);
}

QGraphicsView* SceneWidget::setupView() const
{
    return m_ui->graphicsView;
}

QGraphicsView* SceneWidget::systemView() const
{
    return m_ui->graphicsView2;
}

void SceneWidget::onViewModeTriggered(QAction* action)
{
    // Only a checked action is announced. Its data is the number from the button table, cast back
    // to the enum.
    if (action->isChecked())
        emit viewModeChanged(static_cast<tl::SetupViewModes>(action->data().toInt()));
}

void SceneWidget::onSysViewModeTriggered(QAction* action)
{
    if (action->isChecked())
        emit sysViewModeChanged(static_cast<tl::SysViewModes>(action->data().toInt()));
}

void SceneWidget::onCurrentTabChanged(int index)
{
    // The page index is cast straight to ProgramMode, so the page order must match that enum: page
    // 0 is Setup and page 1 is System.
    emit programModeChanged(static_cast<tl::ProgramMode>(index));
}
