// trellane's windows and dialogs on a 1280 x 800 screen, each opened as the
// program opens it: from the main window with a scene open, its rack
// holding a simulated device with its preset read back, and a group whose
// channels hold as many bands as the group PEQ window shows. Inside a
// private network namespace: the scene binds port 13105.
#include "common/forms/userprompts.h"
#include "devsim/broadcastlistener.h"
#include "devsim/devicerunner.h"
#include "tests/common/forms/windowfit.h"
#include "tests/common/forms/windowmenus.h"
#include "tests/support/devicetestsupport.h"
#include "tests/support/programlook.h"
#include "tests/support/snapshot.h"
#include "tests/trellane/controllers/devicepresets.h"
#include "tests/trellane/parts/tlnettestsupport.h"
#include "trellane/controllers/appcontext.h"
#include "trellane/controllers/ctrdevice.h"
#include "trellane/controllers/ctrgroup.h"
#include "trellane/controllers/ctrgrouppeq.h"
#include "trellane/controllers/ctrrack.h"
#include "trellane/controllers/ctrscene.h"
#include "trellane/mainwindow.h"
#include "trellane/models/modeldevice.h"
#include "trellane/models/modelgroup.h"
#include "trellane/models/modelrack.h"
#include "trellane/models/modelscene.h"
#include "trellane/models/scenefile.h"
#include "trellane/widgets/formlongoperation.h"
#include "trellane/widgets/rackdeviceitem.h"
#include "trellane/widgets/scenewidget.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

const QString DEVICE_ADDRESS = QStringLiteral("10.0.0.2");

QByteArray sceneWithAGroup()
{
    tl::ModelScene scene;
    auto rack = std::make_shared<tl::ModelRack>(QStringLiteral("Stage left"), 4);
    auto device = std::make_shared<tl::ModelDevice>(QStringLiteral("M33P: Delay tower stage left"), 0);
    device->setIpAddr(DEVICE_ADDRESS);
    device->setType(1);
    rack->addDevice(device);
    scene.addRack(rack);
    // Without members, so that applying the opened scene sends nothing.
    auto group = std::make_shared<tl::ModelGroup>(1, QStringLiteral("Delay towers"));
    group->setRect(QRect(300, 40, 160, 70));
    group->resetChannels(2, tl::CtrGroupPEQ::MAX_SHOWN_BANDS);
    scene.addGroup(group);
    return tl::SceneFile::toXml(scene);
}

class TrellaneWindowsFitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        listener = std::make_unique<devsim::BroadcastListener>(runner.io());
        devsim::SimulatedDevice& device = runner.addDevice(deviceConfig(DEVICE_ADDRESS.toStdString()));
        const QByteArray preset = devicepresets::mainHall();
        device.setStoredPreset(0, {"Main Hall", std::vector<uint8_t>(preset.begin(), preset.end())});
        device.setCurrentPreset(std::vector<uint8_t>(preset.begin(), preset.end()));
        device.setCurrentPresetIndex(0);
        listener->addDevice(device);
        runner.start();

        window = std::make_unique<MainWindow>();
        AppContext::setMainWindow(window.get());
        AppContext::setNetworkInterface(testInterface());
        AppContext::init(window.get());
        UserPrompts::setWarner([](QWidget*, const QString&) {});
        UserPrompts::setModelessWarningOpener([](QWidget*, const QString&) { return nullptr; });
        ASSERT_TRUE(waitUntil([] { return AppContext::scene() != nullptr; }));
        // The opened scene asks whether to apply its settings and shows its
        // busy dialog while it does; both are over before any window is
        // opened here.
        int asked = 0;
        int runsEnded = 0;
        UserPrompts::setAsker([&asked](QWidget*, const QString&) {
            ++asked;
            return int(QMessageBox::No);
        });
        ASSERT_TRUE(AppContext::loadScene(sceneWithAGroup()));
        const QObject listening;
        QObject::connect(AppContext::scene().get(), &tl::CtrScene::longOperationFinished, &listening,
                         [&runsEnded] { ++runsEnded; }, Qt::QueuedConnection);
        ASSERT_TRUE(waitUntil([&] { return asked == 1 && runsEnded == 1; }));
        UserPrompts::setAsker(nullptr);
        ASSERT_EQ(AppContext::scene()->racks().size(), 1u);
        ASSERT_EQ(AppContext::scene()->racks()[0]->devices().size(), 1u);
        member = AppContext::scene()->racks()[0]->devices()[0];
        ASSERT_TRUE(waitUntil([this] {
            return member->preset() && member->view() &&
                   member->view()->findChild<QLabel*>(QStringLiteral("labelStatus"))->text() ==
                       QLatin1String("ONLINE");
        }));
    }

    void TearDown() override
    {
        member.reset();
        AppContext::shutdown();
        UserPrompts::setDialogRunner(nullptr);
        UserPrompts::setAsker(nullptr);
        UserPrompts::setWarner(nullptr);
        UserPrompts::setModelessWarningOpener(nullptr);
        window.reset();
        runner.stop();
        listener.reset();
    }

    // A button of the device's row, found by its object name.
    QAbstractButton* rowButton(const char* name) const
    {
        auto* button = member->view()->findChild<QAbstractButton*>(QString::fromLatin1(name));
        EXPECT_TRUE(button) << name;
        return button;
    }

    // Every window of the table's trellane column, opened as the program
    // opens it.
    std::map<std::string, windowfit::Opener> windows()
    {
        using windowfit::openedBy;
        return {
            {"main window", [this](const auto& check) { check(*window); }},
            {"new rack dialog", openedBy([] { AppContext::scene()->sceneWidget()->actionAddRack()->trigger(); })},
            {"IP address editor",
             openedBy([this] { member->view()->findChild<QAction*>(QStringLiteral("actionEditIPAddress"))->trigger(); })},
            {"delays and gains editor", openedBy([this] { rowButton("buttonDelay1")->click(); })},
            {"input mixer", openedBy([this] { rowButton("buttonInputMixer1")->click(); })},
            {"routing matrix", openedBy([this] { rowButton("buttonRouting1")->click(); })},
            {"group PEQ window", openedBy([] { AppContext::scene()->groups()[0]->onEditPEQ(); })},
            // As the scene opens it when it applies its settings.
            {"busy dialog",
             [this](const auto& check) {
                 FormLongOperation dialog(window.get());
                 dialog.setTitle(QStringLiteral("Initializing scene..."));
                 check(dialog);
             }},
        };
    }

    devsim::DeviceRunner runner;
    std::unique_ptr<devsim::BroadcastListener> listener;
    std::unique_ptr<MainWindow> window;
    std::shared_ptr<tl::CtrDevice> member;
};

}  // namespace

TEST_F(TrellaneWindowsFitTest, EveryWindowOfTrellaneFitsTheScreen)
{
    const ProgramLook look;
    windowfit::expectProgramWindowsFit(windowfit::Program::Trellane, windows());
}

// A hidden tool bar had no way back; an entry without text says nothing.
TEST_F(TrellaneWindowsFitTest, NoMenuOfTrellaneHidesItsToolBarOrShowsAnEntryWithoutText)
{
    windowmenus::expectProgramMenusWhole(windowfit::Program::Trellane, windows());
}

TEST_F(TrellaneWindowsFitTest, TheGroupPeqWindowOnA1280By800ScreenReachesEveryBandAndControl)
{
    const ProgramLook look;
    const QFont before = QApplication::font();
    QApplication::setFont(windowfit::desktopFonts().front());
    int shown = 0;
    windowfit::openedBy([] { AppContext::scene()->groups()[0]->onEditPEQ(); })([&](QWidget& window) {
        ++shown;
        window.resize(windowfit::usableArea());
        window.show();
        QApplication::processEvents();
        ASSERT_EQ(window.size(), windowfit::usableArea());
        // Gain, mute, delay and Close in view, whichever tab is shown.
        auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
        ASSERT_TRUE(tabs);
        ASSERT_EQ(tabs->count(), 2);
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            QApplication::processEvents();
            EXPECT_EQ(windowfit::controlsCut(window), QStringList()) << "tab " << tab;
            // The band table scrolls to each of its bands.
            auto* area = tabs->widget(tab)->findChild<QScrollArea*>(QStringLiteral("bandsArea"));
            ASSERT_TRUE(area);
            QStringList reached;
            for (QToolButton* band : area->widget()->findChildren<QToolButton*>()) {
                area->ensureWidgetVisible(band, 0, 0);
                if (area->viewport()->rect().contains(QRect(band->mapTo(area->viewport(), QPoint()), band->size())))
                    reached << band->text();
            }
            EXPECT_EQ(reached.size(), tl::CtrGroupPEQ::MAX_SHOWN_BANDS) << reached.join(QLatin1Char(' ')).toStdString();
            area->horizontalScrollBar()->setValue(0);
        }
        tabs->setCurrentIndex(0);
        QApplication::processEvents();
        const QImage picture = saveSnapshot(&window, QStringLiteral("trellane"), QStringLiteral("group-peq-1280x800"));
        EXPECT_EQ(picture.size(), window.size());
        window.hide();
    });
    EXPECT_EQ(shown, 1);
    QApplication::setFont(before);
}
