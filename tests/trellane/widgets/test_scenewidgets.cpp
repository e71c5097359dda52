// The scene's widgets on their own: the discovered-devices list, the scene
// widget with its pages and view modes, the scene control bar with its
// workspace tabs, and the busy dialog.

#include "common/forms/appstartup.h"
#include "common/forms/userprompts.h"
#include "trellane/models/deviceinfo.h"
#include "trellane/widgets/deviceitemview.h"
#include "trellane/widgets/deviceslist.h"
#include "trellane/widgets/formlongoperation.h"
#include "trellane/widgets/scenecontrolwidget.h"
#include "trellane/widgets/scenewidget.h"
#include "tests/common/forms/formsnapshot.h"
#include "tests/common/forms/namedchild.h"
#include "tests/support/testprinters.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <thread>
#include <utility>

namespace {

// Waits, bounded, for a condition that the event loop makes true.
bool waitFor(const std::function<bool()>& condition)
{
    // Polls up to 500 times with 10 ms waits, about five seconds in all; each qWait runs the event
    // loop, so queued adds and row-building slices get a chance to run between checks.
    for (int i = 0; i < 500 && !condition(); ++i)
        QTest::qWait(10);
    // Checks once more after the loop, so a condition that became true during the last wait still
    // counts, and a timeout returns false.
    return condition();
}

// Reads the text shown in each row widget's title label, in row order, so it reflects what the
// user sees rather than the item's stored data.
QStringList rowTitles(const DevicesList& list)
{
    QStringList titles;
    for (int i = 0; i < list.count(); ++i)
        titles << list.itemWidget(list.item(i))->findChild<QLabel*>(QStringLiteral("labelTitle"))->text();
    return titles;
}

// Puts the user's answers in place of the modal boxes while it lives.
struct Answers
{
    // Both lambdas capture this, so every prompt raised while the object lives is answered from
    // its fields, and each question is logged.
    Answers()
    {
        UserPrompts::setAsker([this](QWidget*, const QString& text) {
            questions << text;
            return answer;
        });
        // The text asker logs the dialog's title, not its label, and returns text; an empty text
        // stands for a cancelled or empty entry.
        UserPrompts::setTextAsker([this](QWidget*, const QString& title, const QString&) {
            questions << title;
            return text;
        });
    }
    // Clears both hooks so that later prompts cannot reach the lambdas of this destroyed object.
    ~Answers()
    {
        UserPrompts::setAsker(nullptr);
        UserPrompts::setTextAsker(nullptr);
    }
    // Returned by every yes/no question; Yes by default.
    int answer = QMessageBox::Yes;
    QString text;
    // Yes/no question texts and text-prompt titles, in the order they were asked.
    QStringList questions;
};

QTabWidget* workspaceTabs(const SceneControlWidget& bar)
{
    return namedChild<QTabWidget>(&bar, "tabWorkspaces");
}

QStringList workspaceNames(const SceneControlWidget& bar)
{
    QStringList names;
    QTabWidget* tabs = workspaceTabs(bar);
    // Starts at 1 because tab 0 is the disabled tab that carries the add button, which the new-bar
    // test checks.
    for (int i = 1; i < tabs->count(); ++i)
        names << tabs->tabText(i);
    return names;
}

// A right-side tab button is the workspace's close button; a null one means the tab cannot be
// closed.
bool hasCloseButton(const SceneControlWidget& bar, int index)
{
    return workspaceTabs(bar)->tabBar()->tabButton(index, QTabBar::RightSide) != nullptr;
}

}  // namespace

TEST(DevicesList, RowsAreKeyedByTheirPayloadAndCarryItInDragsAndIdentify)
{
    DevicesList list;
    list.addDevice(QStringLiteral("M33P: Stage <b>left</b>"), QStringLiteral("10.0.0.2"));
    list.addDevice(QStringLiteral("M31T"), QStringLiteral("10.0.0.3"));
    // The same name and address added twice must give one row.
    list.addDevice(QStringLiteral("M31T"), QStringLiteral("10.0.0.3"));
    // Rows are built later by the event loop, so the count is waited for rather than read straight
    // away.
    ASSERT_TRUE(waitFor([&list] { return list.count() == 2; }));
    // Lets any still-queued work run so the assertion below sees the settled count and not just a
    // passing one.
    QApplication::processEvents();
    ASSERT_EQ(list.count(), 2);
    // Names come from the network: markup is shown as it is written.
    EXPECT_EQ(rowTitles(list), (QStringList{QStringLiteral("M33P: Stage <b>left</b>"), QStringLiteral("M31T")}));
    // Plain text format keeps the markup in the network name from being rendered.
    EXPECT_EQ(list.itemWidget(list.item(0))->findChild<QLabel*>(QStringLiteral("labelTitle"))->textFormat(),
              Qt::PlainText);

    // With nothing selected there is nothing to drag.
    EXPECT_EQ(list.selectionMimeData(), nullptr);
    list.item(1)->setSelected(true);
    // The caller owns the QMimeData that selectionMimeData returns.
    std::unique_ptr<QMimeData> drag(list.selectionMimeData());
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->formats(), QStringList{QStringLiteral("apptrln/device-info")});
    // The drag carries the row's UserRole payload byte for byte, the same bytes the row is keyed
    // by.
    EXPECT_EQ(drag->data(DeviceInfoMimeFormat), list.item(1)->data(Qt::UserRole).toByteArray());
    const auto info = decodeDeviceInfo(drag->data(DeviceInfoMimeFormat));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->address, QStringLiteral("10.0.0.3"));

    QSignalSpy selected(&list, &DevicesList::sigDeviceSelected);
    // The identify button on a row emits the row's name and address.
    QTest::mouseClick(list.itemWidget(list.item(1))->findChild<QToolButton*>(QStringLiteral("buttonIdentify")),
                      Qt::LeftButton);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].toString(), QStringLiteral("M31T"));
    EXPECT_EQ(selected[0][1].toString(), QStringLiteral("10.0.0.3"));
}

TEST(DevicesList, OtherThreadsAddAndRemoveRowsOnTheListsThread)
{
    DevicesList list;
    list.addDevice(QStringLiteral("M31T"), QStringLiteral("10.0.0.2"));
    ASSERT_TRUE(waitFor([&list] { return list.count() == 1; }));
    // Both the add request and the removals from this thread only queue work for the list's
    // thread.
    std::thread scanner([&list] {
        list.requestAddDevice(QStringLiteral("M33V"), QStringLiteral("10.0.0.4"));
        list.removeDevice(QStringLiteral("M31T"), QStringLiteral("10.0.0.2"));
        // An address that was never listed leaves the list as it is.
        list.removeDevice(QStringLiteral("M31T"), QStringLiteral("10.0.0.99"));
    });
    scanner.join();
    // Nothing changed on the scanner's thread.
    EXPECT_EQ(rowTitles(list), QStringList{QStringLiteral("M31T")});
    // After the event loop runs, the queued add and removal have both been applied.
    ASSERT_TRUE(waitFor([&list] { return rowTitles(list) == QStringList{QStringLiteral("M33V")}; }));
    // On the list's own thread removal is immediate, so the count can be checked without waiting.
    list.removeDevice(QStringLiteral("M33V"), QStringLiteral("10.0.0.4"));
    EXPECT_EQ(list.count(), 0);
}

// The rows come from the event loop in slices; adds and removals that reach
// the list before a row is built, or after, leave every listed pair exactly
// once.
TEST(DevicesList, RowsFilledInSlicesKeepAddsAndRemovalsInBetween)
{
    constexpr int DEVICES = 300;
    const auto address = [](int i) { return QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250 + 2); };
    const auto name = [](int i) { return QStringLiteral("M33P: Amp %1").arg(i); };
    DevicesList list;
    for (int i = 0; i < DEVICES; ++i)
        list.addDevice(name(i), address(i));
    // Adds are only queued; no row exists until the event loop builds them.
    EXPECT_EQ(list.count(), 0);

    // Before any row is built: a queued pair repeated, removed, removed and
    // added back, and a pair never added removed.
    list.addDevice(name(5), address(5));
    // Expected outcome of the queued-phase edits: pair 5 stays once, 1 is gone, 2 is back, and the
    // unknown pair changes nothing.
    list.removeDevice(name(1), address(1));
    list.removeDevice(name(2), address(2));
    list.addDevice(name(2), address(2));
    list.removeDevice(QStringLiteral("M31T"), QStringLiteral("10.9.9.9"));

    // While the rows are built: the same from a scanner's threads, on
    // pairs built by now and on pairs still queued.
    ASSERT_TRUE(waitFor([&list] { return list.count() > 0; }));
    // This runs after the first slice, so pair 0 is already built while pair 299 is most likely
    // still queued.
    std::thread scanner([&] {
        // For each of the two, a removal followed by two adds must leave exactly one row.
        for (int i : {0, DEVICES - 1}) {
            list.removeDevice(name(i), address(i));
            list.requestAddDevice(name(i), address(i));
            list.requestAddDevice(name(i), address(i));
        }
        // Pairs 3 and 298 removed; with pair 1 from earlier, three of the 300 are missing from the
        // result.
        list.removeDevice(name(3), address(3));
        list.removeDevice(name(DEVICES - 2), address(DEVICES - 2));
        // A pair that was earlier removed without ever being added can still be added afterwards.
        list.requestAddDevice(QStringLiteral("M31T"), QStringLiteral("10.9.9.9"));
    });
    scanner.join();

    QStringList expected;
    for (int i = 0; i < DEVICES; ++i)
        if (i != 1 && i != 3 && i != DEVICES - 2)
            expected << address(i);
    expected << QStringLiteral("10.9.9.9");
    const auto addresses = [&list] {
        QStringList listed;
        for (int i = 0; i < list.count(); ++i)
            listed << list.itemWidget(list.item(i))->findChild<QLabel*>(QStringLiteral("labelIp"))->text();
        return listed;
    };
    // The streamed count is printed when the wait times out.
    ASSERT_TRUE(waitFor([&] { return list.count() == expected.size(); })) << list.count();
    // Runs any last queued slice so a late duplicate would show up in the checks below.
    QApplication::processEvents();
    QStringList listed = addresses();
    // A set has the same size as the list only when no address repeats.
    EXPECT_EQ(listed.size(), QSet<QString>(listed.begin(), listed.end()).size()) << "a pair listed twice";
    // Both lists are sorted because the row order is not part of what is being checked.
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);
}

TEST(SceneWidget, ModeButtonsAndPagesBecomeSignals)
{
    // A new widget starts on page 0 with no setup mode checked.
    SceneWidget widget;
    EXPECT_EQ(widget.currentIndex(), 0);
    QStringList setupCaptions, systemCaptions;
    for (QAction* action : widget.viewModeGroup()->actions())
        setupCaptions << action->text();
    for (QAction* action : widget.sysViewModeGroup()->actions())
        systemCaptions << action->text();
    EXPECT_EQ(setupCaptions, (QStringList{"Preset", "IP Addr", "Input", "Output", "Routing", "Status"}));
    EXPECT_EQ(systemCaptions, (QStringList{"Preset", "Input", "Output", "Gain", "Delay", "Polarity"}));
    EXPECT_EQ(widget.viewModeGroup()->checkedAction(), nullptr);

    QSignalSpy views(&widget, &SceneWidget::viewModeChanged);
    QSignalSpy sysViews(&widget, &SceneWidget::sysViewModeChanged);
    QSignalSpy pages(&widget, &SceneWidget::programModeChanged);
    // Triggering the already-checked action again still emits, so the signal follows each trigger,
    // not each change; index 4 is Routing in the caption order above.
    widget.viewModeGroup()->actions()[4]->trigger();
    widget.viewModeGroup()->actions()[4]->trigger();
    ASSERT_EQ(views.count(), 2);
    EXPECT_EQ(views[1][0].value<tl::SetupViewModes>(), tl::SetupViewModes::Routing);
    widget.sysViewModeGroup()->actions()[1]->trigger();
    ASSERT_EQ(sysViews.count(), 1);
    EXPECT_EQ(sysViews[0][0].value<tl::SysViewModes>(), tl::SysViewModes::Input);

    // Setting emits nothing. A mode without a button (Mute, or a number a
    // file held) shows as the default one.
    widget.setSysViewMode(tl::SysViewModes::Mute);
    EXPECT_EQ(widget.sysViewModeGroup()->checkedAction()->text(), QStringLiteral("Preset"));
    widget.setSysViewMode(tl::SysViewModes::Delay);
    EXPECT_EQ(widget.sysViewModeGroup()->checkedAction()->text(), QStringLiteral("Delay"));
    widget.setViewMode(tl::SetupViewModes::Status);
    EXPECT_EQ(widget.viewModeGroup()->checkedAction()->text(), QStringLiteral("Status"));
    // 42 is outside the enum; like Mute, it falls back to the first button, Preset.
    widget.setViewMode(static_cast<tl::SetupViewModes>(42));
    EXPECT_EQ(widget.viewModeGroup()->checkedAction()->text(), QStringLiteral("Preset"));
    // The counts are unchanged, so none of the setters emitted.
    EXPECT_EQ(views.count(), 2);
    EXPECT_EQ(sysViews.count(), 1);

    // Each setPage call emits the matching mode: page 1 gives System and page 0 gives Setup.
    widget.setPage(1);
    widget.setPage(0);
    ASSERT_EQ(pages.count(), 2);
    EXPECT_EQ(pages[0][0].value<tl::ProgramMode>(), tl::ProgramMode::System);
    EXPECT_EQ(pages[1][0].value<tl::ProgramMode>(), tl::ProgramMode::Setup);
}

TEST(SceneControlWidget, ANewBarShowsThePagesAndTheDefaultWorkspace)
{
    SceneWidget scene;
    // Given a scene, the bar's page tabs drive it.
    SceneControlWidget bar(&scene, nullptr);
    QTabWidget* pages = namedChild<QTabWidget>(&bar, "tabWidget");
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Setup"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("System"));
    EXPECT_EQ(namedChild<QLabel>(&bar, "label")->text(), QStringLiteral("Workspaces"));
    QTabWidget* tabs = workspaceTabs(bar);
    // Tab 0 cannot be selected; it only holds the add button.
    EXPECT_FALSE(tabs->isTabEnabled(0));
    EXPECT_EQ(tabs->tabBar()->tabButton(0, QTabBar::RightSide), bar.findChild<QToolButton*>("buttonAddWorkspace"));
    EXPECT_EQ(workspaceNames(bar), QStringList{QStringLiteral("Default")});
    // The first workspace tab gets no close button.
    EXPECT_FALSE(hasCloseButton(bar, 1));
    EXPECT_EQ(bar.currentWorkspace(), QStringLiteral("Default"));

    // Choosing the bar's second page moves the scene to page 1.
    pages->setCurrentIndex(1);
    EXPECT_EQ(scene.currentIndex(), 1);
    QSignalSpy init(&bar, &SceneControlWidget::initSceneClicked);
    QTest::mouseClick(namedChild<QToolButton>(&bar, "buttonInitScene"), Qt::LeftButton);
    EXPECT_EQ(init.count(), 1);
}

TEST(SceneControlWidget, WorkspacesAreAddedAsTypedAndClosedOnlyOnYes)
{
    // Without a scene, the workspace tabs still work on their own.
    SceneControlWidget bar(nullptr, nullptr);
    // Must exist before any click so the text prompts are answered by its fields.
    Answers answers;
    QSignalSpy changed(&bar, &SceneControlWidget::workspaceChanged);
    QSignalSpy closed(&bar, &SceneControlWidget::workspaceClosed);

    answers.text = QStringLiteral("Stage");
    QToolButton* add = bar.findChild<QToolButton*>("buttonAddWorkspace");
    // The same name twice gives two tabs; names are not checked for uniqueness.
    add->click();
    add->click();
    answers.text.clear();  // cancelled or left empty
    // An empty answer adds no tab and emits nothing.
    add->click();
    ASSERT_FALSE(answers.questions.isEmpty());
    EXPECT_EQ(answers.questions.first(), QStringLiteral("Specify new workspace name"));
    EXPECT_EQ(workspaceNames(bar), (QStringList{"Default", "Stage", "Stage"}));
    // Tabs are add (0), Default (1), Stage (2), Stage (3); the last one added is current.
    EXPECT_EQ(workspaceTabs(bar)->currentIndex(), 3);
    // One signal per workspace actually added; the cancelled add sent none.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.last()[0].toString(), QStringLiteral("Stage"));

    answers.answer = QMessageBox::No;
    // Emitting the tab bar's signal directly stands in for clicking the close button; on No the
    // tab stays.
    emit workspaceTabs(bar)->tabCloseRequested(2);
    EXPECT_EQ(answers.questions.last(),
              QStringLiteral("Are you sure you want to remove workspace?\nAll racks and groups will be removed"));
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(workspaceNames(bar).size(), 3);

    answers.answer = QMessageBox::Yes;
    // Closing tab 3, the current one, on Yes emits workspaceClosed with its name.
    emit workspaceTabs(bar)->tabCloseRequested(3);
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed[0][0].toString(), QStringLiteral("Stage"));
    EXPECT_EQ(workspaceNames(bar), (QStringList{"Default", "Stage"}));
    // The current tab went; its neighbour is announced.
    EXPECT_EQ(changed.last()[0].toString(), bar.currentWorkspace());
}

TEST(SceneControlWidget, ReplacedTabsStartOnTheFirstWorkspace)
{
    SceneControlWidget bar(nullptr, nullptr);
    QSignalSpy changed(&bar, &SceneControlWidget::workspaceChanged);
    // Names are used in the given order, a duplicate of Default is allowed, and the first one
    // becomes current and is announced.
    bar.setWorkspaces({QStringLiteral("A"), QStringLiteral("Default"), QStringLiteral("B")});
    EXPECT_EQ(workspaceNames(bar), (QStringList{"A", "Default", "B"}));
    EXPECT_EQ(bar.currentWorkspace(), QStringLiteral("A"));
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last()[0].toString(), QStringLiteral("A"));
    // Only the first workspace lacks a close button; Default in position 2 gets one, so this
    // depends on position, not on the name.
    EXPECT_FALSE(hasCloseButton(bar, 1));
    EXPECT_TRUE(hasCloseButton(bar, 2));
    EXPECT_TRUE(hasCloseButton(bar, 3));

    // An empty list leaves only the add tab and no current workspace, read as an empty string.
    bar.setWorkspaces({});
    EXPECT_EQ(workspaceTabs(bar)->count(), 1);
    EXPECT_EQ(bar.currentWorkspace(), QString());
}

TEST(FormLongOperation, ShowsTheTitleABusyBarAndTheDevicesWaitedForAndEndsOnlyWhenItsOwnerHidesOrDestroysIt)
{
    {
        FormLongOperation dialog;
        dialog.setTitle(QStringLiteral("Initializing scene..."));
        const auto* waiting = namedChild<QLabel>(&dialog, "labelWaiting");
        // Zero and negative counts both clear the label; 1 takes the singular form and 256 the
        // plural.
        for (const auto& [count, text] : {std::pair<int, const char*>{0, ""}, {1, "Waiting for 1 device"},
                                          {256, "Waiting for 256 devices"}, {-1, ""}}) {
            dialog.setWaitingFor(count);
            EXPECT_EQ(waiting->text(), QString::fromLatin1(text));
        }
        // This count is the one shown in the snapshot.
        dialog.setWaitingFor(106);
        dialog.show();
        EXPECT_FALSE(namedChild<QPushButton>(&dialog, "buttonCancel")->isVisible());
        // A maximum of 0 makes QProgressBar draw a busy indicator rather than a percentage.
        EXPECT_EQ(namedChild<QProgressBar>(&dialog, "progressBar")->maximum(), 0);
        // The dialog opens at this fixed size, and the snapshot below must match it.
        EXPECT_EQ(dialog.size(), QSize(391, 69));
        // The snapshot is taken in the dark palette; the default is restored at the end of the
        // block so later tests are not affected.
        QApplication::setPalette(darkApplicationPalette());
        const QImage image = saveFormSnapshot(&dialog, QStringLiteral("formlongoperation"), QStringLiteral("trellane"));
        EXPECT_EQ(image.size(), QSize(391, 69));
        // The busy bar is drawn in the highlight colour, not left empty.
        const auto* bar = namedChild<QProgressBar>(&dialog, "progressBar");
        // Counts vivid pixels along the bar's middle row; more than 10 shows the busy chunk was
        // drawn.
        int vivid = 0;
        for (int x = 0; x < bar->width(); ++x)
            vivid += isVivid(colorAt(image, &dialog, bar, QPoint(x, bar->height() / 2))) ? 1 : 0;
        EXPECT_GT(vivid, 10);
        // The count is drawn whole beside the title.
        EXPECT_GE(waiting->width(), waiting->sizeHint().width());
        EXPECT_FALSE(waiting->geometry().intersects(namedChild<QLabel>(&dialog, "labelOperationTitle")->geometry()));
        QApplication::setPalette(QPalette());
    }
    {
        // The user cannot end it: Escape and the frame's close are ignored,
        // hiding by its owner ends the run.
        FormLongOperation dialog;
        // A zero-delay single shot runs inside exec's own event loop, while the dialog is modal.
        QTimer::singleShot(0, &dialog, [&dialog] {
            QTest::keyClick(&dialog, Qt::Key_Escape);
            EXPECT_TRUE(dialog.isVisible());
            // close() returns false because the dialog ignores the close event.
            EXPECT_FALSE(dialog.close());
            EXPECT_TRUE(dialog.isVisible());
            // Hiding the dialog from its owner is what ends exec.
            dialog.hide();
        });
        // An ended run reports Rejected; nothing here accepts the dialog.
        EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
    }
    // Deleting the dialog from inside its own exec loop must also end the run with Rejected.
    auto* dialog = new FormLongOperation;
    QTimer::singleShot(0, [dialog] { delete dialog; });
    EXPECT_EQ(dialog->exec(), int(QDialog::Rejected));
}
