// Racks on an open scene against simulated devices, inside a test
// namespace: racks added through their dialog, devices dropped on their
// unit rows coming online with their presets, removed, moved to another
// address and identified; rows refused to a second device; a loaded rack's
// damaged rows; focus, highlights and removal of the selected rack; the
// scene pictured in every view mode; a saved rack opened again holding
// every row in every mode.
#include "common/forms/levelindicator.h"
#include "common/forms/userprompts.h"
#include "devsim/broadcastlistener.h"
#include "devsim/devicerunner.h"
#include "tests/common/forms/namedchild.h"
#include "tests/support/devicebarrier.h"
#include "tests/support/devicetestsupport.h"
#include "tests/support/logcapture.h"
#include "tests/support/programlook.h"
#include "tests/support/snapshot.h"
#include "tests/support/testprinters.h"
#include "tests/trellane/controllers/devicepresets.h"
#include "tests/trellane/parts/tlnettestsupport.h"
#include "tests/trellane/widgets/racktestsupport.h"
#include "trellane/controllers/appcontext.h"
#include "trellane/controllers/ctrdevice.h"
#include "trellane/controllers/ctrgroup.h"
#include "trellane/controllers/ctrrack.h"
#include "trellane/controllers/ctrscene.h"
#include "trellane/models/deviceinfo.h"
#include "trellane/models/modeldevice.h"
#include "trellane/models/modelgroup.h"
#include "trellane/models/modelrack.h"
#include "trellane/models/modelscene.h"
#include "trellane/models/scenefile.h"
#include "trellane/parts/devicecommunicator.h"
#include "trellane/widgets/formnewrack.h"
#include "trellane/widgets/framerack.h"
#include "trellane/widgets/ipctrl.h"
#include "trellane/widgets/rackdeviceitem.h"
#include "trellane/widgets/rackdeviceslist.h"
#include "trellane/widgets/rackunititem.h"
#include "trellane/widgets/scenewidget.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using tl::CtrRack;

namespace {

constexpr int DEVICES = 4;

QString address(int index)
{
    return QStringLiteral("10.0.0.%1").arg(2 + index);
}

QString presetName(int index)
{
    return QStringLiteral("Preset of .%1").arg(2 + index);
}

QString rowStatus(const RackDeviceItem& row)
{
    return namedChild<QLabel>(&row, "labelStatus")->text();
}

QString rowPreset(const RackDeviceItem& row)
{
    return namedChild<QLabel>(&row, "panelSysPreset")->text();
}

bool rowReady(const RackDeviceItem* row, const QString& preset)
{
    return row && rowStatus(*row) == QLatin1String("ONLINE") && rowPreset(*row) == preset;
}

// Simulated devices at 10.0.0.2 to 10.0.0.5, each running a preset named
// after its address, and the application's scanner and a new scene as the
// program has them. Modal dialogs and questions go to the test.
class RackSceneTest : public ::testing::Test
{
protected:
    using Bytes = std::vector<unsigned char>;

    void SetUp() override
    {
        listener = std::make_unique<devsim::BroadcastListener>(runner.io());
        for (int i = 0; i < DEVICES; ++i) {
            devsim::SimulatedDevice& device = runner.addDevice(deviceConfig(address(i).toStdString()));
            const QByteArray preset = devicepresets::mainHall(presetName(i).toLatin1().constData());
            device.setStoredPreset(0, {presetName(i).toStdString(), Bytes(preset.begin(), preset.end())});
            device.setCurrentPreset(Bytes(preset.begin(), preset.end()));
            device.setCurrentPresetIndex(0);
            listener->addDevice(device);
            devices.push_back(&device);
        }
        runner.start();

        AppContext::setNetworkInterface(testInterface());
        AppContext::init(nullptr);
        AppContext::newScene();
        scene = AppContext::scene();
        UserPrompts::setDialogRunner([this](QDialog& dialog) {
            if (onDialog)
                return onDialog(dialog);
            return int(QDialog::Rejected);
        });
        UserPrompts::setAsker([this](QWidget*, const QString& text) {
            questions << text;
            return answer;
        });
        // Shown, so that the frames on the graphics scene lay out their rows.
        scene->sceneWidget()->resize(1100, 700);
        scene->sceneWidget()->show();
    }

    void TearDown() override
    {
        scene.reset();
        UserPrompts::setDialogRunner(nullptr);
        UserPrompts::setAsker(nullptr);
        AppContext::shutdown();
        runner.stop();
        listener.reset();
    }

    // A rack through the scene's "Add rack" and its dialog.
    std::shared_ptr<CtrRack> addRack(int units, const QString& name = QString())
    {
        onDialog = [&](QDialog& dialog) {
            auto* form = qobject_cast<FormNewRack*>(&dialog);
            EXPECT_TRUE(form);
            if (!form)
                return int(QDialog::Rejected);
            proposedNames << form->rackName();
            if (!name.isEmpty())
                namedChild<QLineEdit>(form, "editRackName")->setText(name);
            namedChild<QSpinBox>(form, "spinUnitsCount")->setValue(units);
            return int(QDialog::Accepted);
        };
        scene->sceneWidget()->actionAddRack()->trigger();
        onDialog = nullptr;
        QApplication::processEvents();
        return scene->racks().empty() ? nullptr : scene->racks().back();
    }

    // Device i dragged from the discovered list onto the rack's row.
    static bool drop(const CtrRack& rack, int row, int device)
    {
        const QByteArray payload = encodeDeviceInfo({QStringLiteral("M33P: Amp %1").arg(device + 1), address(device)});
        return dragOverRow(rack.view()->devicesList(), row, payload, true);
    }

    static RackDeviceItem* rowWidget(const CtrRack& rack, int row)
    {
        return rack.view()->devicesList()->deviceItem(row);
    }

    // The device's commands since the last barrier, one label each, with the
    // periodic status and level requests and the discovery polls left out
    // and repeats of one label folded into one.
    static QStringList commandSequence(devsim::SimulatedDevice& device)
    {
        return commandSequence(device.receivedPackets());
    }
    static QStringList commandSequence(const std::vector<devsim::LoggedPacket>& packets)
    {
        QStringList labels;
        for (const devsim::LoggedPacket& logged : packets) {
            const Bytes& packet = logged.bytes;
            const uint32_t kind = devsim::get32(&packet[6]);
            QString label = QStringLiteral("kind %1").arg(kind);
            if (kind == devsim::KindPoll)
                continue;
            if (kind == devsim::KindSystem && packet.size() >= 22) {
                const uint32_t code = devsim::get32(&packet[18]);
                if (code == devsim::CodeStatus || code == devsim::CodeChannelRta)
                    continue;
                label = QStringLiteral("system %1").arg(code);
            }
            if (labels.isEmpty() || labels.last() != label)
                labels << label;
        }
        return labels;
    }

    static int levelRequests(devsim::SimulatedDevice& device)
    {
        return device.stats().systemCommands[devsim::CodeChannelRta];
    }
    // The level requests among the packets a barrier returned.
    static int levelRequests(const std::vector<devsim::LoggedPacket>& packets)
    {
        return systemCommandsIn(packets, devsim::CodeChannelRta);
    }

    devsim::DeviceRunner runner;
    std::unique_ptr<devsim::BroadcastListener> listener;
    std::vector<devsim::SimulatedDevice*> devices;
    std::shared_ptr<tl::CtrScene> scene;
    std::function<int(QDialog&)> onDialog;
    QStringList proposedNames;
    QStringList questions;
    int answer = QMessageBox::No;
};

}  // namespace

TEST_F(RackSceneTest, DroppedDevicesComeOnlineAreRemovedAndMovedToAnotherAddress)
{
    const auto first = addRack(3);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->model()->name(), QStringLiteral("Rack 1"));
    EXPECT_EQ(first->tag(), QStringLiteral("Default"));
    EXPECT_EQ(scene->sceneModel()->racks().back(), first->model());
    EXPECT_EQ(first->view()->geometry(), QRect(10, 40, 250, 94 * 3 + 50));
    const auto second = addRack(2);
    ASSERT_TRUE(second);
    EXPECT_EQ(proposedNames, (QStringList{"Rack 1", "Rack 2"}));
    // A rejected dialog adds nothing.
    scene->sceneWidget()->actionAddRack()->trigger();
    EXPECT_EQ(scene->racks().size(), 2u);

    ASSERT_TRUE(drop(*first, 0, 0));
    ASSERT_TRUE(drop(*first, 2, 1));
    ASSERT_TRUE(drop(*second, 1, 2));
    ASSERT_EQ(first->devices().size(), 2u);
    ASSERT_EQ(second->devices().size(), 1u);
    EXPECT_EQ(first->model()->devices().size(), 2u);
    EXPECT_EQ(first->devices()[1]->model()->indexInRack(), 2);
    EXPECT_EQ(first->devices()[1]->model()->ipAddr(), address(1));
    ASSERT_TRUE(waitUntil(
        [&] {
            return rowReady(rowWidget(*first, 0), presetName(0)) && rowReady(rowWidget(*first, 2), presetName(1)) &&
                   rowReady(rowWidget(*second, 1), presetName(2));
        },
        10000));
    // A device row is as high as its content; the empty units stay 94.
    const int rowHeight = rowWidget(*first, 0)->sizeHint().height();
    EXPECT_EQ(first->view()->height(), 94 + 2 * rowHeight + 50);

    // What a device dropped on a rack is sent: its preset list, then its
    // running preset read back in blocks.
    EXPECT_EQ(commandSequence(*devices[0]).mid(0, 2),
              (QStringList{QStringLiteral("system %1").arg(devsim::CodePresetsList),
                           QStringLiteral("system %1").arg(devsim::CodeUploadPreset)}));

    // A row that holds a device takes no second one, neither by a drag nor
    // by a drop reported for it.
    LogCapture log;
    EXPECT_FALSE(drop(*first, 0, 3));
    first->onDeviceDropped(2, encodeDeviceInfo({QStringLiteral("M33P: Amp 4"), address(3)}));
    first->onDeviceDropped(7, encodeDeviceInfo({QStringLiteral("M33P: Amp 4"), address(3)}));
    first->onDeviceDropped(1, QByteArray("not a device"));
    EXPECT_EQ(first->devices().size(), 2u);
    EXPECT_EQ(first->model()->devices().size(), 2u);
    EXPECT_TRUE(log.contains(QStringLiteral("already holds a device")));
    EXPECT_TRUE(log.contains(QStringLiteral("dropped data is not a device")));

    // A click on a row identifies its device.
    QTest::mouseClick(namedChild<QLabel>(rowWidget(*second, 1), "lblDevType"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return devices[2]->stats().systemCommands[devsim::CodeIdentify] == 1; }));

    // Removing the device of row 2: its record and controller go, the row
    // is an empty unit again, and the device hears nothing more while the
    // others are still polled.
    RackDevicesList* list = first->view()->devicesList();
    list->setCurrentRow(2);
    const QString removedId = first->devices()[1]->model()->id();
    QSignalSpy removed(first.get(), &CtrRack::deviceRemoved);
    namedChild<QAction>(first->view(), "actionRemoveDevice")->trigger();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toString(), removedId);
    ASSERT_EQ(first->devices().size(), 1u);
    EXPECT_EQ(first->model()->devices().size(), 1u);
    EXPECT_FALSE(scene->sceneModel()->findDevice(removedId));
    EXPECT_TRUE(qobject_cast<RackUnitItem*>(list->itemWidget(list->item(2))));
    EXPECT_EQ(first->view()->height(), 2 * 94 + rowHeight + 50);
    settleDevice(*devices[1]);
    settleDevice(*devices[0]);
    ASSERT_TRUE(waitUntil([&] { return levelRequests(*devices[0]) >= 3; }));
    // What the removed device heard meanwhile, up to a barrier: nothing on
    // its way is left out.
    const std::vector<devsim::LoggedPacket> removedHeard = settleDevice(*devices[1]);
    EXPECT_EQ(levelRequests(removedHeard), 0);
    EXPECT_EQ(commandSequence(removedHeard), QStringList());
    // The removed row's late signals reach nothing.
    QApplication::processEvents();

    // The address editor of a row moves its device to another address: the
    // row is offline until the new address answers with its preset, and
    // the old address hears nothing more.
    RackDeviceItem* moved = rowWidget(*second, 1);
    onDialog = [](QDialog& dialog) {
        dialog.findChild<IPCtrl*>()->setText(address(3));
        return int(QDialog::Accepted);
    };
    namedChild<QAction>(moved, "actionEditIPAddress")->trigger();
    EXPECT_EQ(second->devices()[0]->model()->ipAddr(), address(3));
    EXPECT_EQ(rowStatus(*moved), QStringLiteral("OFFLINE"));
    ASSERT_TRUE(waitUntil([&] { return rowReady(moved, presetName(3)); }));
    EXPECT_EQ(namedChild<QLabel>(moved, "labelDeviceNumber")->text(), QStringLiteral("5"));
    EXPECT_EQ(commandSequence(*devices[3]).mid(0, 2),
              (QStringList{QStringLiteral("system %1").arg(devsim::CodePresetsList),
                           QStringLiteral("system %1").arg(devsim::CodeUploadPreset)}));
    settleDevice(*devices[2]);
    settleDevice(*devices[3]);
    ASSERT_TRUE(waitUntil([&] { return levelRequests(*devices[3]) >= 3; }));
    EXPECT_EQ(levelRequests(settleDevice(*devices[2])), 0);

    // The scene file holds what the racks show.
    const auto saved = tl::SceneFile::fromXml(AppContext::sceneXml());
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->racks().size(), 2u);
    ASSERT_EQ(saved->racks()[0]->devices().size(), 1u);
    EXPECT_EQ(saved->racks()[0]->unitsCount(), 3);
    EXPECT_EQ(saved->racks()[0]->devices()[0]->ipAddr(), address(0));
    ASSERT_EQ(saved->racks()[1]->devices().size(), 1u);
    EXPECT_EQ(saved->racks()[1]->devices()[0]->ipAddr(), address(3));
    EXPECT_EQ(saved->racks()[1]->devices()[0]->indexInRack(), 1);
}

TEST_F(RackSceneTest, TheRowOfARemovedDeviceReachesItNoMore)
{
    const auto rack = addRack(2);
    ASSERT_TRUE(rack);
    ASSERT_TRUE(drop(*rack, 0, 0));
    ASSERT_TRUE(waitUntil([&] { return rowReady(rowWidget(*rack, 0), presetName(0)); }));
    // Held on, as an apply run holds its members.
    const std::shared_ptr<tl::CtrDevice> held = rack->devices()[0];
    const QPointer<RackDeviceItem> row = rowWidget(*rack, 0);
    rack->view()->devicesList()->setCurrentRow(0);
    settleDevice(*devices[0]);
    namedChild<QAction>(rack->view(), "actionRemoveDevice")->trigger();
    ASSERT_TRUE(rack->devices().empty());
    // The list deletes the row once the event loop comes round; until then
    // a click still reaches it.
    ASSERT_TRUE(row);
    namedChild<QToolButton>(row.data(), "buttonMuteOutput1")->click();
    namedChild<QToolButton>(row.data(), "buttonPolarity1")->click();
    namedChild<QToolButton>(row.data(), "buttonPower")->click();
    ASSERT_TRUE(waitUntil([&] { return scene->workQueues()->pending() == 0; }));
    EXPECT_EQ(commandSequence(settleDevice(*devices[0])), QStringList());
}

TEST_F(RackSceneTest, ADamagedRackShowsTheFirstDeviceOfEachRowAndWhatTheUserPlacedReopens)
{
    // Two devices in unit 1, one in unit 3 of three units and one in unit
    // -1, as a damaged file may hold them; and a rack of more units than a
    // frame shows.
    const auto deviceElement = [](const char* id, int index, int row) {
        return QStringLiteral(R"(<device id="%1" name="Amp %2" tag="" type="0" ipaddr="%3" index="%4"/>)")
            .arg(QLatin1String(id))
            .arg(index)
            .arg(address(index))
            .arg(row);
    };
    const QByteArray xml =
        QStringLiteral(R"(<scene><rack id="{damaged}" name="Damaged" units_count="3">%1%2%3%4</rack>)"
                       R"(<rack id="{wide}" name="Wide" units_count="500"/></scene>)")
            .arg(deviceElement("{a}", 0, 1), deviceElement("{b}", 1, 1), deviceElement("{c}", 2, 3),
                 deviceElement("{d}", 3, -1))
            .toUtf8();
    const auto open = [&](const QByteArray& bytes) {
        scene.reset();
        EXPECT_TRUE(AppContext::loadScene(bytes));
        scene = AppContext::scene();
        // The rows are placed from the event loop.
        EXPECT_TRUE(scene->placingDevices());
        return waitUntil([&] { return !scene->placingDevices(); });
    };

    LogCapture log;
    ASSERT_TRUE(open(xml));
    ASSERT_EQ(scene->racks().size(), 2u);
    std::shared_ptr<CtrRack> damaged = scene->racks()[0];
    ASSERT_EQ(damaged->devices().size(), 1u);
    EXPECT_EQ(damaged->devices()[0]->model()->id(), QStringLiteral("{a}"));
    EXPECT_EQ(damaged->view()->devicesList()->count(), 3);
    EXPECT_EQ(log.messages().filter(QStringLiteral("not shown")).size(), 3) << "one line for each";
    EXPECT_TRUE(log.contains(QStringLiteral("unit 1 not shown, it holds another device")));
    EXPECT_EQ(scene->racks()[1]->view()->devicesList()->count(), CtrRack::maxShownUnits);
    EXPECT_TRUE(log.contains(QStringLiteral("units count 500 shown as 99")));
    // Only the shown device talks to its address.
    ASSERT_TRUE(waitUntil([&] { return rowReady(damaged->devices()[0]->view(), presetName(0)); }));
    EXPECT_EQ(levelRequests(settleDevice(*devices[1])), 0);

    // Removing unit 1 removes the device it shows; the hidden one stays in
    // the file, and a second Remove on the now empty unit removes nothing.
    RackDevicesList* list = damaged->view()->devicesList();
    QAction* remove = namedChild<QAction>(damaged->view(), "actionRemoveDevice");
    QSignalSpy removed(damaged.get(), &CtrRack::deviceRemoved);
    list->setCurrentRow(1);
    remove->trigger();
    list->setCurrentRow(1);
    remove->trigger();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toString(), QStringLiteral("{a}"));
    EXPECT_TRUE(damaged->devices().empty());
    EXPECT_TRUE(log.contains(QStringLiteral("Device with index 1 not found")));
    QStringList kept;
    for (const auto& device : damaged->model()->devices())
        kept << device->id();
    EXPECT_EQ(kept, (QStringList{"{b}", "{c}", "{d}"}));

    // The device the user drops there is the one the unit shows after
    // saving and opening again; the hidden one is still in the file.
    ASSERT_TRUE(drop(*damaged, 1, 3));
    ASSERT_EQ(damaged->devices().size(), 1u);
    const QString placedId = damaged->devices()[0]->model()->id();
    const QByteArray saved = AppContext::sceneXml();
    damaged.reset();
    ASSERT_TRUE(open(saved));
    ASSERT_EQ(scene->racks().size(), 2u);
    damaged = scene->racks()[0];
    ASSERT_EQ(damaged->devices().size(), 1u);
    EXPECT_EQ(damaged->devices()[0]->model()->id(), placedId);
    EXPECT_EQ(damaged->devices()[0]->model()->ipAddr(), address(3));
    EXPECT_EQ(damaged->devices()[0]->model()->indexInRack(), 1);
    EXPECT_EQ(damaged->model()->devices().size(), 4u);
    ASSERT_TRUE(waitUntil([&] { return rowReady(damaged->devices()[0]->view(), presetName(3)); }));
}

TEST_F(RackSceneTest, TheFocusedFrameIsRemovedOnConfirmationAndAFocusedGroupLightsItsMembers)
{
    auto first = addRack(2);
    auto third = addRack(2, QStringLiteral("Rack 3"));
    ASSERT_TRUE(first && third);
    EXPECT_EQ(scene->nextRackName(), QStringLiteral("Rack 2"));
    ASSERT_TRUE(drop(*first, 0, 0));
    ASSERT_TRUE(drop(*first, 1, 1));
    ASSERT_TRUE(drop(*third, 0, 2));
    const QString memberId = first->devices()[1]->model()->id();
    const QString otherMemberId = third->devices()[0]->model()->id();
    EXPECT_EQ(scene->findDevicesByIds({otherMemberId, memberId, QStringLiteral("{none}")}),
              (std::vector<std::shared_ptr<tl::CtrDevice>>{first->devices()[1], third->devices()[0]}));

    auto groupModel = std::make_shared<tl::ModelGroup>(1, QStringLiteral("Group 1"));
    groupModel->addDevice(memberId);
    groupModel->addDevice(otherMemberId);
    scene->sceneModel()->addGroup(groupModel);
    const auto group = std::make_shared<tl::CtrGroup>(groupModel);
    scene->addGroupView(group);

    QAction* remove = scene->sceneWidget()->actionRemoveSelected();
    EXPECT_FALSE(remove->isEnabled());
    QGraphicsScene* graphics = scene->graphicsScene();
    const auto background = [](const CtrRack& rack, int row) {
        return rack.view()->devicesList()->item(row)->background().color();
    };
    graphics->setFocusItem(group->view()->graphicsProxyWidget());
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_EQ(background(*first, 1), RackDevicesList::highlightColor);
    EXPECT_EQ(background(*third, 0), RackDevicesList::highlightColor);
    EXPECT_NE(background(*first, 0), RackDevicesList::highlightColor);

    // A rack taking the focus clears the highlights and its current row.
    first->view()->devicesList()->setCurrentRow(0);
    graphics->setFocusItem(first->view()->graphicsProxyWidget());
    EXPECT_NE(background(*first, 1), RackDevicesList::highlightColor);
    EXPECT_NE(background(*third, 0), RackDevicesList::highlightColor);
    EXPECT_EQ(first->view()->devicesList()->currentRow(), -1);

    // Removing the rack asks first; No keeps it.
    remove->trigger();
    EXPECT_EQ(questions, QStringList{QStringLiteral("Are you sure you want to remove selected rack?")});
    EXPECT_EQ(scene->racks().size(), 2u);
    answer = QMessageBox::Yes;
    remove->trigger();
    ASSERT_EQ(scene->racks().size(), 1u);
    EXPECT_EQ(scene->racks()[0], third);
    EXPECT_EQ(scene->sceneModel()->racks().size(), 1u);
    // Its devices stay members of their groups, and are silent once the
    // rack is gone.
    EXPECT_TRUE(groupModel->hasDevice(memberId));
    first.reset();
    settleDevice(*devices[0]);
    settleDevice(*devices[2]);
    ASSERT_TRUE(waitUntil([&] { return levelRequests(*devices[2]) >= 3; }));
    EXPECT_EQ(levelRequests(settleDevice(*devices[0])), 0);

    // A device taken out of its rack leaves its groups.
    third->view()->devicesList()->setCurrentRow(0);
    namedChild<QAction>(third->view(), "actionRemoveDevice")->trigger();
    EXPECT_FALSE(groupModel->hasDevice(otherMemberId));

    graphics->setFocusItem(nullptr);
    EXPECT_FALSE(remove->isEnabled());

    // The frame's new name and place reach the model and so the file.
    emit third->view()->nameChanged(QStringLiteral("Stage right"));
    third->view()->move(420, 60);
    EXPECT_EQ(namedChild<QLabel>(third->view(), "labelRackName")->text(), QStringLiteral("Stage right"));
    const auto saved = tl::SceneFile::fromXml(AppContext::sceneXml());
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->racks().size(), 1u);
    EXPECT_EQ(saved->racks()[0]->name(), QStringLiteral("Stage right"));
    EXPECT_EQ(saved->racks()[0]->rect(), QRect(QPoint(420, 60), third->view()->size()));

    // Closing the workspace of two racks, the later one focused: its frame
    // goes with the focus while the scene's lists change.
    FrameRack* focused = addRack(1)->view();
    QTest::mouseClick(focused, Qt::LeftButton, Qt::NoModifier,
                      namedChild<QLabel>(focused, "labelRackName")->geometry().center());
    EXPECT_TRUE(remove->isEnabled());
    third.reset();
    scene->onWorkspaceClosed(QStringLiteral("Default"));
    EXPECT_TRUE(scene->racks().empty());
    EXPECT_EQ(scene->groups().size(), 1u) << "untagged, so not in \"Default\" when closing";
    EXPECT_FALSE(remove->isEnabled());
}

TEST_F(RackSceneTest, PicturesOfTwoRacksInEveryViewMode)
{
    const auto first = addRack(3);
    const auto second = addRack(2);
    ASSERT_TRUE(first && second);
    second->view()->move(300, 40);
    ASSERT_TRUE(drop(*first, 0, 0));
    ASSERT_TRUE(drop(*first, 1, 1));
    ASSERT_TRUE(drop(*second, 0, 2));
    ASSERT_TRUE(drop(*second, 1, 3));
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& rack : {first, second})
                for (const auto& device : rack->devices())
                    if (!device->preset() || rowStatus(*device->view()) != QLatin1String("ONLINE"))
                        return false;
            return true;
        },
        10000));

    SceneWidget* widget = scene->sceneWidget();
    const auto frameArea = [&](const CtrRack& rack, QGraphicsView* view) {
        const QRect frame = view->mapFromScene(rack.view()->graphicsProxyWidget()->sceneBoundingRect()).boundingRect();
        return QRect(view->viewport()->mapTo(widget, frame.topLeft()), frame.size());
    };
    const QList<QAction*> setupModes = widget->viewModeGroup()->actions();
    ASSERT_EQ(setupModes.size(), 6);
    for (int mode = 0; mode < setupModes.size(); ++mode) {
        setupModes[mode]->trigger();
        QApplication::processEvents();
        const QString name = QStringLiteral("scene-setup-%1").arg(setupModes[mode]->text().toLower().remove(' '));
        const QImage picture = saveSnapshot(widget, QStringLiteral("trellane"), name);
        EXPECT_EQ(picture.size(), widget->size()) << qPrintable(name);
        // Text of the rows on both racks.
        for (const auto& rack : {first, second})
            EXPECT_GT(lightPixels(picture, frameArea(*rack, widget->setupView())), 200) << qPrintable(name);
        EXPECT_EQ(first->view()->devicesList()->item(0)->sizeHint().height(),
                  first->devices()[0]->view()->sizeHint().height());
    }

    widget->setPage(1);
    const QList<QAction*> systemModes = widget->sysViewModeGroup()->actions();
    for (QAction* mode : systemModes) {
        mode->trigger();
        const bool meters = mode->text() == QLatin1String("Input") || mode->text() == QLatin1String("Output");
        if (meters) {
            // The devices' moving levels light the meters.
            const char* meter = mode->text() == QLatin1String("Input") ? "meterInput1" : "meterOutput6";
            ASSERT_TRUE(waitUntil([&] {
                return namedChild<LevelIndicator>(second->devices()[1]->view(), meter)->value() > 0.0f;
            }));
        }
        QApplication::processEvents();
        const QString name = QStringLiteral("scene-system-%1").arg(mode->text().toLower());
        const QImage picture = saveSnapshot(widget, QStringLiteral("trellane"), name);
        EXPECT_EQ(picture.size(), widget->size()) << qPrintable(name);
        const QRect area = frameArea(*second, widget->systemView());
        EXPECT_GT(lightPixels(picture, area), 100) << qPrintable(name);
        if (meters) {
            const QImage part = picture.copy(area);
            int lit = 0;
            for (int y = 0; y < part.height(); ++y)
                for (int x = 0; x < part.width(); ++x)
                    lit += isVivid(part.pixelColor(x, y)) ? 1 : 0;
            EXPECT_GT(lit, 10) << qPrintable(name);
        }
    }
}

TEST_F(RackSceneTest, ADeviceHasOneRowADropOrAnAddressChangeOntoAPlacedDeviceIsRefused)
{
    QStringList warned;
    // What the row being edited shows while a warning waits for the user.
    RackDeviceItem* moved = nullptr;
    QStringList shownAtWarning;
    UserPrompts::setWarner([&](QWidget*, const QString& text) {
        warned << text;
        if (moved)
            shownAtWarning << namedChild<QLineEdit>(moved, "editIPAddr")->text();
    });
    const auto first = addRack(2);
    const auto second = addRack(2, QStringLiteral("Stage"));
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(drop(*first, 1, 0));
    ASSERT_TRUE(drop(*second, 0, 1));
    ASSERT_EQ(first->devices().size(), 1u);
    ASSERT_EQ(second->devices().size(), 1u);

    // The same device onto another row, of another rack or of its own.
    drop(*second, 1, 0);
    drop(*first, 0, 0);
    EXPECT_EQ(first->devices().size(), 1u);
    EXPECT_EQ(second->devices().size(), 1u);
    EXPECT_EQ(first->model()->devices().size(), 1u);
    const QString placedText = QStringLiteral("M33P: Amp 1 (10.0.0.2) is already placed in rack \"Rack 1\", row 2.");
    EXPECT_EQ(warned, (QStringList{placedText, placedText}));

    // A row's address editor onto the address the other row holds.
    moved = rowWidget(*second, 0);
    const auto movedComm = second->devices()[0]->communicator();
    onDialog = [](QDialog& dialog) {
        dialog.findChild<IPCtrl*>()->setText(address(0));
        return int(QDialog::Accepted);
    };
    namedChild<QAction>(moved, "actionEditIPAddress")->trigger();
    EXPECT_EQ(warned.size(), 3);
    EXPECT_EQ(warned.last(), QStringLiteral("The address 10.0.0.2 is already used by the device in rack \"Rack 1\", row 2."));
    EXPECT_EQ(second->devices()[0]->model()->ipAddr(), address(1));
    EXPECT_EQ(second->devices()[0]->communicator(), movedComm) << "it keeps talking to its own device";
    EXPECT_EQ(namedChild<QLineEdit>(moved, "editIPAddr")->text(), address(1));
    EXPECT_EQ(shownAtWarning, QStringList{address(1)}) << "the refused address never shows, not even under the warning";
    moved = nullptr;

    // Once the first row lets its device go, another row may take it.
    RackDevicesList* list = first->view()->devicesList();
    list->setCurrentRow(1);
    namedChild<QAction>(first->view(), "actionRemoveDevice")->trigger();
    ASSERT_TRUE(drop(*second, 1, 0));
    EXPECT_EQ(second->devices().size(), 2u);
    EXPECT_EQ(warned.size(), 3);
    UserPrompts::setWarner(nullptr);
}

TEST_F(RackSceneTest, AFileThatPlacesOneDeviceInSeveralRowsOpensAsItIsAndTheNextRowTakesItWhenItIsFree)
{
    tl::ModelScene model;
    auto rack = std::make_shared<tl::ModelRack>(QStringLiteral("Rack 1"), 4);
    for (const int unit : {0, 2, 3}) {
        auto placed = std::make_shared<tl::ModelDevice>(QStringLiteral("Amp in unit %1").arg(unit + 1), unit);
        placed->setIpAddr(address(0));
        rack->addDevice(placed);
    }
    model.addRack(rack);
    const QByteArray xml = tl::SceneFile::toXml(model);
    LogCapture log;
    // Its port goes with it: the opened scene binds it again.
    scene.reset();
    ASSERT_TRUE(AppContext::loadScene(xml));
    scene = AppContext::scene();
    ASSERT_TRUE(waitUntil([&] { return !scene->placingDevices(); }));
    const auto opened = scene->racks().front();
    ASSERT_EQ(opened->devices().size(), 3u);
    const auto holder = opened->devices()[0];
    const auto second = opened->devices()[1];
    const auto third = opened->devices()[2];
    EXPECT_TRUE(waitUntil([&] { return rowReady(holder->view(), presetName(0)); }));
    for (const auto& waiting : {second, third}) {
        EXPECT_FALSE(waiting->communicator());
        EXPECT_EQ(rowStatus(*waiting->view()), QStringLiteral("OFFLINE"));
    }
    EXPECT_TRUE(log.contains(QStringLiteral("Amp in unit 3 at 10.0.0.2 stays offline: its address is held by rack "
                                            "\"Rack 1\", row 1")));
    // What the file holds is kept.
    const auto saved = tl::SceneFile::fromXml(AppContext::sceneXml());
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->racks().size(), 1u);
    ASSERT_EQ(saved->racks()[0]->devices().size(), 3u);
    for (const auto& device : saved->racks()[0]->devices())
        EXPECT_EQ(device->ipAddr(), address(0));

    // The row holding the device is emptied: the next row in the rack takes
    // it and comes online as any row does; the last one waits on.
    RackDevicesList* list = opened->view()->devicesList();
    list->setCurrentRow(0);
    namedChild<QAction>(opened->view(), "actionRemoveDevice")->trigger();
    ASSERT_EQ(opened->devices().size(), 2u);
    EXPECT_TRUE(waitUntil([&] { return rowReady(second->view(), presetName(0)); }));
    EXPECT_FALSE(third->communicator());
    // That row moves to another device: the last one takes the first.
    second->onIpAddrChanged(address(1));
    EXPECT_TRUE(waitUntil([&] {
        return rowReady(third->view(), presetName(0)) && rowReady(second->view(), presetName(1));
    }));
    EXPECT_EQ(scene->placeOfAddress(address(0), nullptr), QStringLiteral("rack \"Rack 1\", row 4"));
}

// A row that only names an address, as an offline duplicate from a file
// does, holds nothing: a move onto that address goes ahead. The row holding
// the device moves away and, before the window's turn comes to offer the
// freed address to the duplicate (a window working through the answers of
// a large scene coming online reaches it late), the user moves another row
// there. The moved row talks to the device; the duplicate stays offline.
TEST_F(RackSceneTest, AMoveOntoAnAddressThatOnlyAnOfflineRowNamesGoesAhead)
{
    tl::ModelScene model;
    auto rack = std::make_shared<tl::ModelRack>(QStringLiteral("Rack 1"), 3);
    const struct
    {
        const char* name;
        int device;
    } placed[] = {{"Holder", 0}, {"Duplicate", 0}, {"Mover", 2}};
    for (int unit = 0; unit < 3; ++unit) {
        auto device = std::make_shared<tl::ModelDevice>(QString::fromLatin1(placed[unit].name), unit);
        device->setIpAddr(address(placed[unit].device));
        rack->addDevice(device);
    }
    model.addRack(rack);
    scene.reset();
    ASSERT_TRUE(AppContext::loadScene(tl::SceneFile::toXml(model)));
    scene = AppContext::scene();
    ASSERT_TRUE(waitUntil([&] { return !scene->placingDevices(); }));
    const auto opened = scene->racks().front();
    ASSERT_EQ(opened->devices().size(), 3u);
    const auto holder = opened->devices()[0];
    const auto duplicate = opened->devices()[1];
    const auto mover = opened->devices()[2];
    ASSERT_TRUE(waitUntil([&] {
        return rowReady(holder->view(), presetName(0)) && rowReady(mover->view(), presetName(2));
    }));
    ASSERT_FALSE(duplicate->communicator());

    const auto warned = std::make_shared<QStringList>();
    UserPrompts::setWarner([warned](QWidget*, const QString& text) { *warned << text; });
    struct WarnerBack
    {
        ~WarnerBack() { UserPrompts::setWarner(nullptr); }
    } warnerBack;
    // Each row's address editor, answered at once: the window's event loop
    // does not turn between the two moves.
    const auto move = [&](const tl::CtrDevice& device, const QString& to) {
        onDialog = [to](QDialog& dialog) {
            dialog.findChild<IPCtrl*>()->setText(to);
            return int(QDialog::Accepted);
        };
        namedChild<QAction>(device.view(), "actionEditIPAddress")->trigger();
        onDialog = nullptr;
    };
    move(*holder, address(1));
    move(*mover, address(0));
    EXPECT_EQ(*warned, QStringList()) << "the offline row holds no device";
    EXPECT_EQ(mover->model()->ipAddr(), address(0));
    EXPECT_EQ(namedChild<QLineEdit>(mover->view(), "editIPAddr")->text(), address(0));
    ASSERT_TRUE(mover->communicator());

    // The freed address's offer has come and gone: the moved row holds the
    // device, the duplicate still waits.
    EXPECT_TRUE(waitUntil([&] {
        return rowReady(mover->view(), presetName(0)) && rowReady(holder->view(), presetName(1));
    }));
    EXPECT_FALSE(duplicate->communicator());
    EXPECT_EQ(rowStatus(*duplicate->view()), QStringLiteral("OFFLINE"));
    EXPECT_EQ(scene->placeOfAddress(address(0), nullptr), QStringLiteral("rack \"Rack 1\", row 3"));
    EXPECT_EQ(*warned, QStringList());
}

TEST_F(RackSceneTest, AReopenedRackOfFourDevicesHoldsEveryRowInEveryMode)
{
    const ProgramLook look;
    SceneWidget* widget = scene->sceneWidget();
    // The rows that the frame's list does not show whole.
    const auto rowsCut = [](const CtrRack& rack) {
        RackDevicesList* list = rack.view()->devicesList();
        QStringList cut;
        for (int row = 0; row < list->count(); ++row)
            if (!list->viewport()->rect().contains(list->visualItemRect(list->item(row))))
                cut << QString::number(row);
        return cut;
    };
    const auto allRowsReady = [](const CtrRack& rack) {
        for (int i = 0; i < DEVICES; ++i)
            if (!rowReady(rowWidget(rack, i), presetName(i)))
                return false;
        return true;
    };

    // Built by hand on the Setup page, then saved on the System page, where
    // the rows are of another height.
    auto rack = addRack(DEVICES);
    ASSERT_TRUE(rack);
    for (int i = 0; i < DEVICES; ++i)
        ASSERT_TRUE(drop(*rack, i, i));
    ASSERT_TRUE(waitUntil([&] { return allRowsReady(*rack); }, 10000));
    QApplication::processEvents();
    const int builtHeight = rack->view()->height();
    EXPECT_EQ(rowsCut(*rack), QStringList());
    widget->setPage(1);
    const QByteArray saved = AppContext::sceneXml();
    // The rack's devices hold the scene's reply port until they go.
    rack.reset();
    scene.reset();
    ASSERT_TRUE(AppContext::loadScene(saved));
    scene = AppContext::scene();
    widget = scene->sceneWidget();
    widget->resize(1100, 700);
    widget->show();
    ASSERT_TRUE(waitUntil([&] { return !scene->placingDevices(); }));
    ASSERT_EQ(scene->racks().size(), 1u);
    const std::shared_ptr<CtrRack> reopened = scene->racks()[0];
    ASSERT_EQ(reopened->devices().size(), size_t(DEVICES));
    EXPECT_EQ(rowsCut(*reopened), QStringList()) << "System page";

    // Back on the Setup page the frame is as tall as it was when built.
    widget->setPage(0);
    QApplication::processEvents();
    EXPECT_EQ(reopened->view()->height(), builtHeight);
    EXPECT_EQ(rowsCut(*reopened), QStringList()) << "Setup page";
    ASSERT_TRUE(waitUntil([&] { return allRowsReady(*reopened); }, 10000));
    QApplication::processEvents();
    const QImage picture = saveSnapshot(widget, QStringLiteral("trellane"), QStringLiteral("rack-reopened"));
    EXPECT_EQ(picture.size(), widget->size());

    // Every row stays whole whichever panel the rows show.
    for (int page = 0; page < 2; ++page) {
        widget->setPage(page);
        for (QAction* mode : (page == 0 ? widget->viewModeGroup() : widget->sysViewModeGroup())->actions()) {
            mode->trigger();
            QApplication::processEvents();
            EXPECT_EQ(rowsCut(*reopened), QStringList()) << "page " << page << ", " << mode->text().toStdString();
        }
    }
}
