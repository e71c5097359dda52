// The rack frame offscreen: the unit rows as a drop target, device rows put
// in and taken out, the frame's buttons and modes, moving and renaming the
// frame, and the new-rack dialog.
#include "tests/common/forms/formsnapshot.h"
#include "tests/common/forms/namedchild.h"
#include "tests/support/logcapture.h"
#include "tests/support/testprinters.h"
#include "tests/trellane/widgets/racktestsupport.h"
#include "trellane/models/deviceinfo.h"
#include "trellane/widgets/formnewrack.h"
#include "trellane/widgets/framerack.h"
#include "trellane/widgets/rackdeviceitem.h"
#include "trellane/widgets/rackdeviceslist.h"
#include "trellane/widgets/rackunititem.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace
{
// Fixture with a frame of four empty units, shown and laid out so visualItemRect gives dragOverRow
// real row positions.
class RackFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i)
            frame.addEmptyUnit();
        frame.resize(250, 4 * 94 + 50);
        frame.show();
        QApplication::processEvents();
    }

    RackDevicesList* list() const { return frame.devicesList(); }
    // The background colour of a list item, which shows whether a drag highlights it.
    QColor background(int row) const { return list()->item(row)->background().color(); }

    FrameRack frame;
    // A device-info payload in the format dragOverRow sends by default.
    const QByteArray payload = encodeDeviceInfo({QStringLiteral("M33P: Stage"), QStringLiteral("10.0.0.2")});
};
} // namespace

TEST_F(RackFrameTest, OnlyAnEmptyUnitTakesADeviceDragAndTheDropNamesThatUnit)
{
    QSignalSpy dropped(list(), &RackDevicesList::deviceDropped);
    // Unit 1 becomes a device row and units 0, 2 and 3 stay empty.
    ASSERT_TRUE(frame.insertDeviceItem(1, tl::SetupViewModes::Preset));

    // Hovering highlights the empty unit only; another format never lands.
    EXPECT_TRUE(dragOverRow(list(), 2, payload, false));
    EXPECT_EQ(background(2), RackDevicesList::highlightColor);
    // A move over the device row is refused and clears the highlight the previous move left on
    // unit 2.
    EXPECT_FALSE(dragOverRow(list(), 1, payload, false));
    EXPECT_NE(background(2), RackDevicesList::highlightColor) << "cleared by the next move";
    EXPECT_NE(background(1), RackDevicesList::highlightColor);
    // A payload of another format is refused even when dropped on an empty unit.
    EXPECT_FALSE(dragOverRow(list(), 3, "text", true, QStringLiteral("text/plain")));
    EXPECT_FALSE(dragOverRow(list(), 1, payload, true));
    EXPECT_EQ(dropped.count(), 0);

    // The drop on empty unit 3 reports that row and the payload byte for byte, and leaves no row
    // highlighted.
    EXPECT_TRUE(dragOverRow(list(), 3, payload, true));
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped.at(0).at(0).toInt(), 3);
    EXPECT_EQ(dropped.at(0).at(1).toByteArray(), payload);
    for (int row = 0; row < 4; ++row)
        EXPECT_NE(background(row), RackDevicesList::highlightColor) << row;
}

TEST_F(RackFrameTest, DeviceRowsGoOnlyIntoEmptyUnitsAndComeOutAsEmptyUnits)
{
    // Collects log output so the rejected calls below can be checked by their messages.
    LogCapture log;
    // The returned row is reachable both ways: deviceItem by row number and rowOf by widget.
    RackDeviceItem* row = frame.insertDeviceItem(2, tl::SetupViewModes::IpAddr);
    ASSERT_TRUE(row);
    EXPECT_EQ(list()->deviceItem(2), row);
    EXPECT_EQ(list()->rowOf(row), 2);
    // The row opens in the mode passed to insertDeviceItem.
    EXPECT_TRUE(namedChild<QWidget>(row, "editIPAddr")->isVisibleTo(row));

    // A taken row or one the rack lacks gets nothing.
    EXPECT_FALSE(frame.insertDeviceItem(2, tl::SetupViewModes::Preset));
    // Row 4 is past the last of the four units, and -1 is before the first; both are rejected like
    // the taken row and logged.
    EXPECT_FALSE(frame.insertDeviceItem(4, tl::SetupViewModes::Preset));
    EXPECT_FALSE(frame.insertDeviceItem(-1, tl::SetupViewModes::Preset));
    EXPECT_TRUE(log.contains(QStringLiteral("already holds a device")));
    EXPECT_TRUE(log.contains(QStringLiteral("invalid insertion index")));
    EXPECT_EQ(list()->deviceItem(2), row);

    // Highlights reach device rows only.
    frame.highlightItem(row, RackDevicesList::highlightColor);
    EXPECT_EQ(background(2), RackDevicesList::highlightColor);
    frame.resetItemHighlight(row);
    // Resetting leaves the background transparent.
    EXPECT_EQ(background(2), QColor(Qt::transparent));

    // Remove is enabled only with a current row; it empties that row.
    QSignalSpy removed(&frame, &FrameRack::removeDevice);
    QList<RackDeviceItem*> activated;
    QObject::connect(&frame, &FrameRack::itemActivated, [&](RackDeviceItem* item) { activated << item; });
    auto* remove = namedChild<QAction>(&frame, "actionRemoveDevice");
    EXPECT_FALSE(remove->isEnabled());
    // Making an empty unit current enables Remove but reports no activated device.
    list()->setCurrentRow(0);
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(activated.isEmpty()) << "an empty unit is no device";
    // A click on the row's name makes it current and reports it.
    QTest::mouseClick(namedChild<QLabel>(row, "lblDevType"), Qt::LeftButton);
    EXPECT_EQ(list()->currentRow(), 2);
    EXPECT_EQ(activated, QList<RackDeviceItem*>{row});
    // Removing empties row 2, reports 2 through removeDevice, puts a RackUnitItem back in its
    // place, and rowOf no longer finds the old row.
    remove->trigger();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toInt(), 2);
    EXPECT_FALSE(list()->deviceItem(2));
    EXPECT_TRUE(qobject_cast<RackUnitItem*>(list()->itemWidget(list()->item(2))));
    EXPECT_EQ(list()->rowOf(row), -1);
    // An index past the rows is only logged.
    list()->removeDeviceItem(9);
    EXPECT_TRUE(log.contains(QStringLiteral("RackDevicesList::removeDeviceItem invalid index")));
}

TEST_F(RackFrameTest, TheProgramModeShowsTheButtonsAndTheRowsModeOfItsPage)
{
    RackDeviceItem* row = frame.insertDeviceItem(0, tl::SetupViewModes::Preset);
    ASSERT_TRUE(row);
    auto* add = namedChild<QToolButton>(&frame, "buttonAdd");
    // The Peq and Mute buttons are hidden in the frame's starting mode.
    EXPECT_FALSE(namedChild<QToolButton>(&frame, "buttonPeq")->isVisible());
    EXPECT_FALSE(namedChild<QToolButton>(&frame, "buttonMute")->isVisible());
    // The Add menu has one action per entry of DeviceModelTable.
    EXPECT_EQ(add->menu()->actions().size(), DeviceModelTable.size());

    // Both view modes are set before the switch, so switching program mode alone has to show the
    // row's panel for that mode.
    frame.setSysViewMode(tl::SysViewModes::Polarity);
    frame.setViewMode(tl::SetupViewModes::Routing);
    frame.setProgramMode(tl::ProgramMode::System);
    EXPECT_FALSE(add->isVisible());
    EXPECT_FALSE(namedChild<QToolButton>(&frame, "buttonRemove")->isVisible());
    EXPECT_TRUE(namedChild<QWidget>(row, "panelSysPolarity")->isVisible());
    // The list item's size hint must follow the row after its panel changes.
    EXPECT_EQ(list()->item(0)->sizeHint(), row->sizeHint()) << "the list row follows its device row";
    frame.setProgramMode(tl::ProgramMode::Setup);
    EXPECT_TRUE(add->isVisible());
    EXPECT_TRUE(namedChild<QWidget>(row, "panelRouting")->isVisible());
}

TEST_F(RackFrameTest, APressOnTheTitleMovesTheFrameAndADoubleClickRenamesIt)
{
    frame.setName(QStringLiteral("Rack 1"));
    auto* title = namedChild<QLabel>(&frame, "labelRackName");
    QSignalSpy geometry(&frame, &MovableFrame::geometryChanged);
    const QPoint start = frame.pos();
    const QPoint onTitle = title->geometry().center();
    // Press on the title, a move with the left button held, then release: the frame moves by the
    // same 30 and 20 as the move, and geometryChanged reports its final geometry.
    QTest::mousePress(&frame, Qt::LeftButton, Qt::NoModifier, onTitle);
    const QPoint to = onTitle + QPoint(30, 20);
    QMouseEvent move(QEvent::MouseMove, to, to, frame.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &move);
    QTest::mouseRelease(&frame, Qt::LeftButton, Qt::NoModifier, onTitle + QPoint(30, 20));
    EXPECT_EQ(frame.pos(), start + QPoint(30, 20));
    ASSERT_GE(geometry.count(), 1);
    EXPECT_EQ(geometry.last().at(0).toRect(), frame.geometry());

    // A press on a button is the button's.
    const QPoint moved = frame.pos();
    auto* add = namedChild<QToolButton>(&frame, "buttonAdd");
    // The same press, move and release started on the Add button must leave the frame where it
    // was.
    QTest::mousePress(&frame, Qt::LeftButton, Qt::NoModifier, add->geometry().center());
    QApplication::sendEvent(&frame, &move);
    QTest::mouseRelease(&frame, Qt::LeftButton, Qt::NoModifier, add->geometry().center());
    EXPECT_EQ(frame.pos(), moved);

    QSignalSpy renamed(&frame, &MovableFrame::nameChanged);
    // A double click on the title opens editName with the current name; Return reports the new
    // name and hides the editor, but the title keeps the old name.
    QTest::mouseDClick(&frame, Qt::LeftButton, Qt::NoModifier, onTitle);
    auto* editor = namedChild<QLineEdit>(&frame, "editName");
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text(), QStringLiteral("Rack 1"));
    editor->setText(QStringLiteral("Stage left"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(renamed.at(0).at(0).toString(), QStringLiteral("Stage left"));
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(title->text(), QStringLiteral("Rack 1")) << "the controller renames";
}

TEST(FormNewRack, OffersTheNextNameAndOneToNinetyNineUnits)
{
    FormNewRack dialog(QStringLiteral("Rack 2"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create new rack"));
    EXPECT_EQ(dialog.rackName(), QStringLiteral("Rack 2"));
    // Four units by default.
    EXPECT_EQ(dialog.unitsCount(), 4);
    auto* units = namedChild<QSpinBox>(&dialog, "spinUnitsCount");
    // The spin box keeps the count between 1 and 99: 0 becomes 1 and 500 becomes 99.
    units->setValue(0);
    EXPECT_EQ(dialog.unitsCount(), 1);
    units->setValue(500);
    EXPECT_EQ(dialog.unitsCount(), 99);
    namedChild<QLineEdit>(&dialog, "editRackName")->setText(QStringLiteral(" FOH "));
    // The name is returned as typed, spaces included.
    EXPECT_EQ(dialog.rackName(), QStringLiteral(" FOH "));

    const QImage picture = saveFormSnapshot(&dialog, QStringLiteral("newrack"), QStringLiteral("trellane"));
    // The saved picture must come out 292 by 146.
    EXPECT_EQ(picture.size(), QSize(292, 146));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    // buttonCreate accepts the dialog, emitting accepted once.
    namedChild<QPushButton>(&dialog, "buttonCreate")->click();
    EXPECT_EQ(accepted.count(), 1);
}
