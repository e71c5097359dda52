#pragma once

#include "common/forms/userprompts.h"
#include "devsim/broadcastlistener.h"
#include "devsim/devicerunner.h"
#include "tests/common/forms/namedchild.h"
#include "tests/support/devicebarrier.h"
#include "tests/support/devicetestsupport.h"
#include "tests/support/logcapture.h"
#include "tests/support/testprinters.h"
#include "tests/trellane/controllers/devicepresets.h"
#include "tests/trellane/parts/tlnettestsupport.h"
#include "trellane/controllers/appcontext.h"
#include "trellane/controllers/ctrdevice.h"
#include "trellane/parts/workqueues.h"
#include "trellane/widgets/rackdeviceitem.h"

#include <QDialog>
#include <QLabel>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

// Placed devices against simulated devices at 10.0.0.2 ("Main Hall"
// running, three stored presets) and 10.0.0.3 ("Foyer" running), with the
// application's scanner and scene as the program has them, inside a test
// namespace. Modal dialogs and warnings go to the test.
class DeviceControllerTest : public ::testing::Test
{
protected:
    using Bytes = std::vector<unsigned char>;

    void SetUp() override
    {
        listener = std::make_unique<devsim::BroadcastListener>(runner.io());
        device = &runner.addDevice(deviceConfig("10.0.0.2"));
        other = &runner.addDevice(deviceConfig("10.0.0.3"));
        const char* stored[] = {"Main Hall", "Foyer", "Gallery"};
        for (int i = 0; i < 3; ++i)
            device->setStoredPreset(i, {stored[i], toBytes(devicepresets::mainHall(stored[i]))});
        device->setCurrentPreset(toBytes(devicepresets::mainHall()));
        device->setCurrentPresetIndex(0);
        other->setStoredPreset(0, {"Foyer", toBytes(devicepresets::mainHall("Foyer"))});
        other->setCurrentPreset(toBytes(devicepresets::mainHall("Foyer")));
        listener->addDevice(*device);
        listener->addDevice(*other);
        runner.start();

        AppContext::setNetworkInterface(testInterface());
        AppContext::init(nullptr);
        AppContext::newScene();
        UserPrompts::setWarner([this](QWidget*, const QString& text) { warnings << text; });
        UserPrompts::setModelessWarningOpener([this](QWidget*, const QString& text) {
            warnings << text;
            return nullptr;
        });
        UserPrompts::setDialogRunner([this](QDialog& dialog) {
            ++dialogsRun;
            if (onDialog)
                onDialog(dialog);
            return int(QDialog::Accepted);
        });
    }

    void TearDown() override
    {
        controllers.clear();
        rows.clear();
        UserPrompts::setDialogRunner(nullptr);
        UserPrompts::setWarner(nullptr);
        UserPrompts::setModelessWarningOpener(nullptr);
        AppContext::shutdown();
        runner.stop();
        listener.reset();
    }

    static Bytes toBytes(const QByteArray& bytes) { return Bytes(bytes.begin(), bytes.end()); }

    // A row, shown, and the controller of a device dropped into it.
    tl::CtrDevice& place(const QString& address, const QString& name = QStringLiteral("Amp-1"))
    {
        rows.push_back(std::make_unique<RackDeviceItem>());
        rows.back()->show();
        controllers.push_back(std::make_unique<tl::CtrDevice>(0, DeviceInfo{name, address}, rows.back().get()));
        return *controllers.back();
    }

    // From now on the device answers its preset list, never a preset read:
    // each read-back runs its ten waits of 800 ms.
    static void silencePresetReads(devsim::SimulatedDevice& target)
    {
        devsim::Fault silent;
        silent.kind = devsim::Fault::Kind::Drop;
        silent.code = SYS_COMMAND_UPLOAD_PRESET;
        silent.count = -1;
        target.addFault(silent);
    }

    static QString rowStatus(const RackDeviceItem& row) { return namedChild<QLabel>(&row, "labelStatus")->text(); }
    static QString rowPreset(const RackDeviceItem& row) { return namedChild<QLabel>(&row, "panelSysPreset")->text(); }

    // Online with its preset read back and shown.
    static bool waitReady(tl::CtrDevice& ctr, const QString& preset = QStringLiteral("Main Hall"))
    {
        return waitUntil(
            [&] {
                return ctr.preset() && ctr.view() && rowStatus(*ctr.view()) == QLatin1String("ONLINE") &&
                       rowPreset(*ctr.view()) == preset;
            });
    }

    // Of the packets logged, the commands but discovery polls and the
    // controller's own periodic status and level requests.
    static std::vector<Bytes> commands(const std::vector<devsim::LoggedPacket>& logged)
    {
        std::vector<Bytes> packets;
        for (const devsim::LoggedPacket& entry : logged) {
            const Bytes& packet = entry.bytes;
            const uint32_t kind = devsim::get32(&packet[6]);
            if (kind == devsim::KindPoll)
                continue;
            if (kind == devsim::KindSystem && packet.size() >= 22) {
                const uint32_t code = devsim::get32(&packet[18]);
                if (code == SYS_COMMAND_STATUS || code == SYS_COMMAND_CHANNEL_RTA)
                    continue;
            }
            packets.push_back(packet);
        }
        return packets;
    }
    // The commands the device received since the last barrier.
    static std::vector<Bytes> commands(devsim::SimulatedDevice& target) { return commands(target.receivedPackets()); }

    // The commands `target` received since the last barrier, once the
    // `expected` first are there, the device's queue has run everything
    // posted for it so far and everything sent so far has arrived
    // (settleQueue, which starts the next record). Nothing the device's
    // queue still runs can come after the record; the queue must not be
    // held by the test.
    static std::vector<Bytes> settledCommands(devsim::SimulatedDevice& target, std::size_t expected = 0)
    {
        EXPECT_TRUE(waitUntil([&] { return commands(target).size() >= expected; }))
            << commands(target).size() << " of " << expected << " commands arrived";
        return commands(settleQueue(target));
    }

    // The barrier through the device's own work queue in the open scene:
    // once it returns, every exchange posted for the device before the call
    // has ended (the queue runs in order), everything they sent has been
    // handled by the device, and its log holds only what came after (the
    // returned packets are those before). The barrier's own work has ended
    // too, so the queues count it no more. For work the window leaves
    // behind it, which settleDevice alone would overtake.
    static std::vector<devsim::LoggedPacket> settleQueue(devsim::SimulatedDevice& target)
    {
        const auto queues = AppContext::workQueues();
        if (!queues) {
            ADD_FAILURE() << "no open scene";
            return {};
        }
        const auto number = std::make_shared<std::atomic<uint32_t>>(0);
        // Held by the barrier's work alone, which the queues release at home
        // once they no longer count it (WorkQueues::pending).
        auto held = std::make_shared<int>(0);
        const std::weak_ptr<int> barrierWork = held;
        queues->post(QString::fromStdString(target.address()),
                     [&target, number, held = std::move(held)](const tl::WorkQueues::Job&) {
                         *number = sendDeviceMarker(target);
                     });
        if (!waitUntil([&] { return *number != 0; })) {
            ADD_FAILURE() << "the queue of " << target.address() << " did not reach the barrier";
            return {};
        }
        std::vector<devsim::LoggedPacket> before = awaitDeviceMarker(target, *number);
        EXPECT_TRUE(waitUntil([&] { return barrierWork.expired(); })) << "the barrier's work never ended";
        return before;
    }

    // The barrier of the window's turn of the work queues' replies and
    // tasks: true once every reply of the scene's exchanges handed over
    // before the call, and every task given to WorkQueues::runAtHome
    // before it (an online report, a read-back's result), has run.
    static bool homeTurnPassed(tl::WorkQueues& queues)
    {
        const auto came = std::make_shared<bool>(false);
        queues.runAtHome([came] { *came = true; });
        return waitUntil([&came] { return *came; });
    }

    devsim::DeviceRunner runner;
    std::unique_ptr<devsim::BroadcastListener> listener;
    devsim::SimulatedDevice* device = nullptr;
    devsim::SimulatedDevice* other = nullptr;
    std::vector<std::unique_ptr<RackDeviceItem>> rows;
    std::vector<std::unique_ptr<tl::CtrDevice>> controllers;
    QStringList warnings;
    int dialogsRun = 0;
    std::function<void(QDialog&)> onDialog;
};
