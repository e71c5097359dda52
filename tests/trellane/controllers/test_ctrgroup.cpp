// Groups against simulated devices placed in a rack of the open scene:
// creating a group, adding and removing members in the add-device mode,
// the group mute, the group PEQ window and applying an opened scene's
// settings. Runs inside a test namespace.
#include "common/forms/appstartup.h"
#include "common/forms/formeditorpeq.h"
#include "common/forms/formglobalpeq.h"
#include "common/models/modelchannel.h"
#include "common/models/modelnodepeq.h"
#include "common/models/modelpreset.h"
#include "tests/common/forms/formsnapshot.h"
#include "tests/support/logcapture.h"
#include "tests/support/programlook.h"
#include "tests/support/testprinters.h"
#include "tests/trellane/controllers/devicefixture.h"
#include "trellane/controllers/ctrgroup.h"
#include "trellane/controllers/ctrgrouppeq.h"
#include "trellane/controllers/ctrrack.h"
#include "trellane/controllers/ctrscene.h"
#include "trellane/models/channelpeq.h"
#include "trellane/models/modeldevice.h"
#include "trellane/models/modelgroup.h"
#include "trellane/models/modelrack.h"
#include "trellane/models/modelscene.h"
#include "trellane/models/scenefile.h"
#include "trellane/parts/devicecommunicator.h"
#include "trellane/parts/devicelinks.h"
#include "trellane/parts/workqueues.h"
#include "trellane/widgets/formlongoperation.h"
#include "trellane/widgets/framegroup.h"
#include "trellane/widgets/framerack.h"
#include "trellane/widgets/rackdeviceslist.h"
#include "trellane/widgets/scenecontrolwidget.h"
#include "trellane/widgets/scenewidget.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDomDocument>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QGridLayout>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

using tl::CtrDevice;
using tl::CtrGroup;
using tl::CtrRack;

namespace {

uint32_t kindOf(const std::vector<unsigned char>& packet)
{
    return devsim::get32(&packet[6]);
}

// A short name of each command: "param <address>" for a set-parameter,
// "sys <code>" for a system command.
std::vector<std::string> names(const std::vector<std::vector<unsigned char>>& packets)
{
    std::vector<std::string> out;
    for (const auto& packet : packets) {
        char text[40];
        // A packet too short to hold the field is named by its length.
        if (packet.size() < 22)
            std::snprintf(text, sizeof text, "%zu bytes", packet.size());
        else if (kindOf(packet) == devsim::KindParameter)
            std::snprintf(text, sizeof text, "param %08X", devsim::get32(&packet[18]));
        else
            std::snprintf(text, sizeof text, "sys %u", unsigned(devsim::get32(&packet[18])));
        out.emplace_back(text);
    }
    return out;
}

// The value of a set-parameter; NaN for a packet too short to hold one.
float valueOf(const std::vector<unsigned char>& packet)
{
    float value = std::numeric_limits<float>::quiet_NaN();
    if (packet.size() >= 26)
        std::memcpy(&value, &packet[22], sizeof value);
    return value;
}

// The address of a set-parameter: access 1, channel, node type, band,
// parameter.
std::string param(int channel, int node, int band, int parameter)
{
    char text[40];
    std::snprintf(text, sizeof text, "param %08X",
                  (1u << 30) | (uint32_t(channel) << 24) | (uint32_t(node) << 16) | (uint32_t(band) << 8) |
                      uint32_t(parameter));
    return text;
}

const std::string SET_GROUP = "sys " + std::to_string(uint32_t(SYS_COMMAND_SET_GROUP));
const std::string SET_CHANNEL_PEQ = "sys " + std::to_string(uint32_t(SYS_COMMAND_SET_CHANNEL_PEQ));

// What applying a group's two channel records sends to a device of the
// test preset: input 1's gain, delay and PEQ block, input 2's gain and delay
// (input 2 has no PEQ node).
std::vector<std::string> channelRecords()
{
    return {param(0, NodeGain, 0, 0), param(0, NodeDelay, 0, 0), SET_CHANNEL_PEQ, param(1, NodeGain, 0, 0),
            param(1, NodeDelay, 0, 0)};
}

// Whether the named command reads the device's preset list or its preset
// back (a device coming online is read back before anything else).
bool isReadBack(const std::string& name)
{
    return name == "sys " + std::to_string(uint32_t(SYS_COMMAND_PRESETS_LIST)) ||
           name == "sys " + std::to_string(uint32_t(SYS_COMMAND_UPLOAD_PRESET));
}

// The packets but the read-backs.
std::vector<std::vector<unsigned char>> withoutReadBacks(std::vector<std::vector<unsigned char>> packets)
{
    packets.erase(std::remove_if(packets.begin(), packets.end(),
                                 [](const std::vector<unsigned char>& packet) { return isReadBack(names({packet})[0]); }),
                  packets.end());
    return packets;
}

// Once no work is left on the queues and every reply of the work ended has
// run at home: a task given after them runs after them.
bool repliesHome(tl::WorkQueues& queues)
{
    if (!waitUntil([&] { return queues.pending() == 0; }))
        return false;
    const auto ran = std::make_shared<bool>(false);
    queues.runAtHome([ran] { *ran = true; });
    return waitUntil([&] { return *ran; });
}

QAbstractButton* bandButton(FormEditorPEQ* editor, int band)
{
    auto* grid = editor->findChild<QGridLayout*>(QStringLiteral("gridLayout"));
    QLayoutItem* item = grid ? grid->itemAtPosition(0, band + 1) : nullptr;
    return item ? qobject_cast<QAbstractButton*>(item->widget()) : nullptr;
}

class GroupTest : public DeviceControllerTest
{
protected:
    void SetUp() override
    {
        DeviceControllerTest::SetUp();
        UserPrompts::setAsker([this](QWidget*, const QString& text) {
            questions << text;
            return answer;
        });
        UserPrompts::setTextAsker([this](QWidget*, const QString& title, const QString& defaultText) {
            questions << title + QLatin1Char('|') + defaultText;
            return groupName;
        });
    }
    void TearDown() override
    {
        UserPrompts::setAsker(nullptr);
        UserPrompts::setTextAsker(nullptr);
        DeviceControllerTest::TearDown();
    }

    static std::shared_ptr<tl::CtrScene> scene() { return AppContext::scene(); }

    // A rack of the open scene holding the simulated devices, both ready.
    std::shared_ptr<CtrRack> placeRack()
    {
        auto model = std::make_shared<tl::ModelRack>(QStringLiteral("Rack 1"), 4);
        int unit = 0;
        for (const char* address : {"10.0.0.2", "10.0.0.3"}) {
            auto device = std::make_shared<tl::ModelDevice>(QStringLiteral("Amp %1").arg(unit + 1), unit);
            device->setIpAddr(QString::fromLatin1(address));
            model->addDevice(device);
            ++unit;
        }
        auto rack = std::make_shared<CtrRack>(model);
        scene()->sceneModel()->addRack(model);
        scene()->addRackView(rack);
        rack->loadDevices();
        for (const auto& ctr : rack->devices())
            EXPECT_TRUE(waitReady(*ctr, ctr == rack->devices().front() ? QStringLiteral("Main Hall")
                                                                         : QStringLiteral("Foyer")));
        return rack;
    }

    std::shared_ptr<CtrGroup> addGroup(const QString& name)
    {
        groupName = name;
        const size_t before = scene()->groups().size();
        scene()->onAddGroup();
        EXPECT_EQ(scene()->groups().size(), before + 1);
        return scene()->groups().back();
    }

    // Adds the devices in the add-device mode: the group's add button,
    // then a click on each device's row.
    static void addMembers(CtrRack& rack, CtrGroup& group, const std::vector<std::shared_ptr<CtrDevice>>& members)
    {
        QTest::mouseClick(group.view()->addDeviceButton(), Qt::LeftButton);
        for (const auto& member : members)
            emit rack.deviceActivated(member->model()->id());
        QTest::mouseClick(group.view()->addDeviceButton(), Qt::LeftButton);
    }

    // The names of the commands at the simulated device since the last
    // barrier, once the count expected are there and nothing sent before is
    // still on its way (settledCommands).
    static std::vector<std::string> received(devsim::SimulatedDevice& target, size_t count)
    {
        return names(settledCommands(target, count));
    }

    // The error flags of the open scene's apply runs as they end, taken on
    // the GUI thread (the worker emits them).
    const QList<bool>& runEnds()
    {
        ends.clear();
        QObject::connect(
            scene().get(), &tl::CtrScene::longOperationFinished, scene().get(), [this](bool error) { ends << error; },
            Qt::QueuedConnection);
        return ends;
    }

    QList<bool> ends;
    QStringList questions;
    int answer = QMessageBox::Yes;
    QString groupName;
};

// Every channel PEQ block the device gets from now on is lost on its way:
// no acknowledgement comes back.
void loseChannelPeqBlocks(devsim::SimulatedDevice& target)
{
    devsim::Fault lost;
    lost.kind = devsim::Fault::Kind::Drop;
    lost.code = SYS_COMMAND_SET_CHANNEL_PEQ;
    lost.count = -1;
    lost.received = true;
    target.addFault(lost);
}

// The busy dialog showing now; null when none does.
const FormLongOperation* shownBusyDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (const auto* busy = qobject_cast<const FormLongOperation*>(widget); busy && busy->isVisible())
            return busy;
    return nullptr;
}

// The texts of the message boxes showing now, with whether each is modal.
QStringList shownBoxes()
{
    QStringList texts;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (const auto* box = qobject_cast<const QMessageBox*>(widget); box && box->isVisible())
            texts << (box->isModal() ? QStringLiteral("modal: ") : QString()) + box->text();
    return texts;
}

// The address of the n-th switched-off member of oneGroupScene: nothing
// answers there.
QString switchedOffAddress(int n)
{
    return QStringLiteral("10.0.0.%1").arg(20 + n);
}

// A scene of one rack: Amp 1 (10.0.0.2), Amp 2 (10.0.0.3) and `switchedOff`
// more devices, all members of group "Stage", whose first channel has the
// gain.
QByteArray oneGroupScene(int switchedOff, float gain)
{
    tl::ModelScene model;
    auto rack = std::make_shared<tl::ModelRack>(QStringLiteral("Rack 1"), 16);
    auto group = std::make_shared<tl::ModelGroup>(1, QStringLiteral("Stage"));
    QStringList addresses{QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.3")};
    for (int n = 0; n < switchedOff; ++n)
        addresses << switchedOffAddress(n);
    for (int unit = 0; unit < addresses.size(); ++unit) {
        auto placed = std::make_shared<tl::ModelDevice>(QStringLiteral("Amp %1").arg(unit + 1), unit);
        placed->setIpAddr(addresses[unit]);
        rack->addDevice(placed);
        group->addDevice(placed->id());
    }
    group->channel(0)->gain = gain;
    model.addRack(rack);
    model.addGroup(group);
    return tl::SceneFile::toXml(model);
}

// The arrival times of the set-parameter commands among the packets.
std::vector<std::chrono::steady_clock::time_point> parameterArrivals(const std::vector<devsim::LoggedPacket>& packets)
{
    std::vector<std::chrono::steady_clock::time_point> times;
    for (const devsim::LoggedPacket& logged : packets)
        if (kindOf(logged.bytes) == devsim::KindParameter)
            times.push_back(logged.time);
    return times;
}

QByteArray floatBytes(float value)
{
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

// A thread starter under which the queue of `address` never gets a thread.
tl::WorkQueues::ThreadStarter withoutThreadFor(const QString& address)
{
    return [address](const QString& queue, std::function<void()> body) {
        if (queue == address)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(body));
    };
}

// The device takes every channel PEQ block from now on, but its
// acknowledgement is lost on its way back.
void loseChannelPeqAcknowledgements(devsim::SimulatedDevice& target)
{
    devsim::Fault lost;
    lost.kind = devsim::Fault::Kind::Drop;
    lost.code = SYS_COMMAND_SET_CHANNEL_PEQ;
    lost.count = -1;
    target.addFault(lost);
}

// "Foyer" with input 1 only, whose PEQ node is the test preset's: a group's
// record for input 2 finds no channel there.
QByteArray foyerWithoutInputTwo()
{
    PresetStream stream;
    stream.add(createPresetHeader("Foyer", DeviceM3xV, 1, 0, 0, 0, 0))
        .add(devicepresets::channel("Analog A", 0, "A"))
        .add(createNodeRecord("Gain", NodeGain, -2.5f))
        .add(createNodeRecord("Delay", NodeDelay, 0.8f))
        .raw(entriesNode("PEQ", NodePEQ, devicepresets::peqBands()));
    return stream.bytes();
}

bool highlighted(const CtrRack& rack, const CtrDevice& ctr)
{
    const QListWidgetItem* row = rack.view()->devicesList()->item(ctr.model()->indexInRack());
    return row && row->background().color() == RackDevicesList::highlightColor;
}

// Keeps a device's work queue busy, as a long read-back does, until
// released (at the latest when it goes, or after the tests' bound): the
// device's work posted meanwhile waits behind it.
class QueueHold
{
public:
    QueueHold(tl::WorkQueues& queues, const QString& address)
    {
        queues.post(address, [state = m_state](const tl::WorkQueues::Job&) {
            std::unique_lock<std::mutex> lock(state->mutex);
            state->running = true;
            state->changed.notify_all();
            state->changed.wait_for(lock, std::chrono::milliseconds(EXPECTED_WITHIN_MS),
                                    [&] { return state->released; });
        });
        std::unique_lock<std::mutex> lock(m_state->mutex);
        EXPECT_TRUE(m_state->changed.wait_for(lock, std::chrono::milliseconds(EXPECTED_WITHIN_MS),
                                              [&] { return m_state->running; }))
            << "the queue of " << address.toStdString() << " never ran the hold";
    }
    ~QueueHold() { release(); }
    QueueHold(const QueueHold&) = delete;
    QueueHold& operator=(const QueueHold&) = delete;

    void release()
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool running = false;
        bool released = false;
    };
    const std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace

TEST_F(GroupTest, TheAddModeSendsTheGroupNumberAndChannelRecordsAndTheRemoveModeTakesTheDeviceOut)
{
    const auto rack = placeRack();
    ASSERT_EQ(rack->devices().size(), 2u);
    const auto first = addGroup(QStringLiteral("Stage"));
    ASSERT_FALSE(questions.isEmpty());
    EXPECT_EQ(questions.back(), QStringLiteral("Specify group name|Group 1"));
    EXPECT_EQ(first->model()->number(), 1);
    EXPECT_EQ(first->view()->name(), QStringLiteral("Stage"));
    const auto group = addGroup(QStringLiteral("Delay line"));
    EXPECT_EQ(group->model()->number(), 2);
    // The group's record differs from the device's PEQ: band 1 at 2 kHz,
    // switched on.
    tl::BandPEQ& band = group->model()->channel(0)->bands[1];
    band.fc = 2000.0f;
    band.mask = 1;
    group->model()->channel(0)->gain = -4.0f;
    const auto amp1 = rack->devices()[0];
    const auto amp2 = rack->devices()[1];

    // Out of the mode a click identifies the device.
    settleDevice(*device);
    emit rack->deviceActivated(amp1->model()->id());
    EXPECT_EQ(received(*device, 1), std::vector<std::string>{"sys 22"});

    QTest::mouseClick(group->view()->addDeviceButton(), Qt::LeftButton);
    settleDevice(*device);
    settleDevice(*other);
    emit rack->deviceActivated(amp1->model()->id());
    std::vector<std::string> expected{SET_GROUP};
    for (const std::string& command : channelRecords())
        expected.push_back(command);
    const std::vector<Bytes> records = settledCommands(*device, expected.size());
    EXPECT_EQ(names(records), expected);
    EXPECT_TRUE(received(*other, 0).empty());
    EXPECT_EQ(device->group(), 2u);
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(valueOf(records[1]), -4.0f) << "the group's gain";
    // The block carries the group's band in the device's own PEQ, whose
    // other bands the record's extra bands leave alone.
    const auto peq = std::dynamic_pointer_cast<kl::models::ModelNodePEQ>(amp1->findChannel(0)->nodeByType(NodePEQ));
    ASSERT_TRUE(peq);
    EXPECT_EQ(peq->band(1)->fc, 2000.0f);
    EXPECT_EQ(peq->bandsCount(), 2);
    EXPECT_EQ(device->channelPeq(0), toBytes(peq->toByteArray()));
    EXPECT_EQ(group->model()->deviceIds(), QStringList{amp1->model()->id()});
    EXPECT_TRUE(highlighted(*rack, *amp1));
    EXPECT_FALSE(highlighted(*rack, *amp2));

    // Again: the records go out again, the members stay.
    settleDevice(*device);
    emit rack->deviceActivated(amp1->model()->id());
    EXPECT_EQ(received(*device, expected.size()), expected);
    EXPECT_EQ(group->model()->deviceIds().size(), 1);

    // The remove button ends the add mode; a click takes the device out.
    QTest::mouseClick(group->view()->removeDeviceButton(), Qt::LeftButton);
    EXPECT_FALSE(group->view()->addDeviceButton()->isChecked());
    settleDevice(*device);
    emit rack->deviceActivated(amp1->model()->id());
    EXPECT_EQ(received(*device, 1), std::vector<std::string>{SET_GROUP});
    EXPECT_EQ(device->group(), 0u);
    EXPECT_TRUE(group->model()->deviceIds().isEmpty());
    EXPECT_FALSE(highlighted(*rack, *amp1));

    // Another group taking the focus ends the mode, unchecks the buttons
    // and highlights that group's members.
    first->addDevice(amp2->model()->id());
    scene()->onFocusItemChanged(first->view()->graphicsProxyWidget(), nullptr, Qt::MouseFocusReason);
    EXPECT_FALSE(group->view()->removeDeviceButton()->isChecked());
    EXPECT_TRUE(highlighted(*rack, *amp2));
    settleDevice(*device);
    emit rack->deviceActivated(amp1->model()->id());
    EXPECT_EQ(received(*device, 1), std::vector<std::string>{"sys 22"}) << "identified, not removed";
}

TEST_F(GroupTest, MuteAndUnmutePutBackEachMembersOwnMutes)
{
    const auto rack = placeRack();
    ASSERT_EQ(rack->devices().size(), 2u);
    const auto group = addGroup(QStringLiteral("Stage"));
    const auto amp1 = rack->devices()[0];
    const auto amp2 = rack->devices()[1];
    group->addDevice(amp1->model()->id());
    // Output 2 of the device's preset is muted.
    const std::vector<int> before = amp1->muteStates();
    ASSERT_EQ(before, (std::vector<int>{0, 1, 0, 0, 0, 0, 0}));
    QAbstractButton* mute = group->view()->muteButton();

    // No: nothing changes, nothing is sent.
    answer = QMessageBox::No;
    settleDevice(*device);
    QTest::mouseClick(mute, Qt::LeftButton);
    ASSERT_FALSE(questions.isEmpty());
    EXPECT_EQ(questions.back(), QStringLiteral("Are you really want to mute whole group devices?"));
    EXPECT_FALSE(mute->isChecked());
    EXPECT_FALSE(group->model()->isMuted());
    EXPECT_TRUE(received(*device, 0).empty());

    answer = QMessageBox::Yes;
    settleDevice(*device);
    QTest::mouseClick(mute, Qt::LeftButton);
    EXPECT_TRUE(mute->isChecked());
    EXPECT_TRUE(group->model()->isMuted());
    EXPECT_EQ(received(*device, 7).size(), 7u) << "every output mute node";
    EXPECT_EQ(amp1->muteStates(), std::vector<int>(7, 1));

    // A member that joins while muted has nothing saved: unmuting clears
    // all its outputs; the first member gets back exactly what it had.
    settleDevice(*other);
    group->addDevice(amp2->model()->id());
    amp2->setChannelMuted(33, true);
    settleDevice(*device);
    QTest::mouseClick(mute, Qt::LeftButton);
    EXPECT_FALSE(mute->isChecked());
    EXPECT_FALSE(group->model()->isMuted());
    const std::vector<Bytes> unmutes = settledCommands(*device, 7);
    ASSERT_EQ(unmutes.size(), 7u);
    EXPECT_EQ(amp1->muteStates(), before);
    EXPECT_EQ(amp2->muteStates(), std::vector<int>(7, 0));
    EXPECT_EQ(valueOf(unmutes[1]), 1.0f) << "output 2 muted again";
    EXPECT_EQ(valueOf(unmutes[0]), 0.0f);

    // A group without members in the scene changes only itself.
    const auto empty = addGroup(QStringLiteral("Nobody"));
    empty->addDevice(QStringLiteral("{not-placed}"));
    settleDevice(*device);
    settleDevice(*other);
    QTest::mouseClick(empty->view()->muteButton(), Qt::LeftButton);
    EXPECT_TRUE(empty->model()->isMuted());
    EXPECT_TRUE(received(*device, 0).empty());
    EXPECT_TRUE(received(*other, 0).empty());
}

TEST_F(GroupTest, AGroupPeqEditReachesEveryMemberAtTheBandsOwnNumber)
{
    const ProgramLook look;
    const auto rack = placeRack();
    ASSERT_EQ(rack->devices().size(), 2u);
    const auto group = addGroup(QStringLiteral("Stage"));
    for (const auto& ctr : rack->devices())
        group->addDevice(ctr->model()->id());
    // A file may list a channel's bands in any order: the first band shown
    // is device band 1, the second device band 0, the third band 3 and the
    // fourth band 2.
    auto& bands = group->model()->channel(0)->bands;
    std::swap(bands[0].index, bands[1].index);
    std::swap(bands[2].index, bands[3].index);
    bands[0].mask = 1;
    bands[0].flags = 2;
    bands[0].fc = 1000.0f;
    bands[0].boost = 6.0f;
    // Another group sharing a member uses band 3 of the first channel,
    // second in its own list (where band 1 is fourth): shown third here.
    const auto neighbour = addGroup(QStringLiteral("Neighbour"));
    neighbour->addDevice(rack->devices()[1]->model()->id());
    auto& neighbourBands = neighbour->model()->channel(0)->bands;
    std::swap(neighbourBands[1].index, neighbourBands[3].index);
    neighbourBands[1].flags = 2;
    neighbourBands[1].mask = 1;

    const struct
    {
        const char* name;
        std::function<void(FormEditorPEQ*, FormEditorPEQ*)> act;
        std::vector<std::string> packets;
    } cases[] = {
        {"first band's Fc", [](FormEditorPEQ* e, FormEditorPEQ*) { emit e->valueChanged(0, 1, 1250.0f); },
         {param(0, NodePEQ, 1, 1)}},
        {"second band switched on by its button",
         [](FormEditorPEQ* e, FormEditorPEQ*) { QTest::mouseClick(bandButton(e, 1), Qt::LeftButton); },
         {param(0, NodePEQ, 0, 5)}},
        {"filter type", [](FormEditorPEQ* e, FormEditorPEQ*) { emit e->filterChanged(1, FilterType(2)); },
         {param(0, NodePEQ, 0, 0)}},
        {"a band the devices' PEQ lacks", [](FormEditorPEQ* e, FormEditorPEQ*) { emit e->valueChanged(5, 2, 3.0f); },
         {}},
        {"second tab's gain", [](FormEditorPEQ*, FormEditorPEQ* e) { emit e->gainChanged(-7.5f); },
         {param(1, NodeGain, 0, 0)}},
        {"second tab's delay", [](FormEditorPEQ*, FormEditorPEQ* e) { emit e->delayChanged(2.5f); },
         {param(1, NodeDelay, 0, 0)}},
        {"an input mute reaches no node", [](FormEditorPEQ* e, FormEditorPEQ*) { emit e->muteChanged(true); }, {}},
    };

    int tabs = 0;
    onDialog = [&](QDialog& dialog) {
        auto* window = qobject_cast<FormGlobalPEQ*>(&dialog);
        ASSERT_TRUE(window);
        auto* tabWidget = window->findChild<QTabWidget*>();
        ASSERT_TRUE(tabWidget);
        tabs = tabWidget->count();
        ASSERT_EQ(tabs, 2);
        EXPECT_EQ(tabWidget->tabText(0), QStringLiteral("Input 1"));
        EXPECT_EQ(tabWidget->tabText(1), QStringLiteral("Input 2"));
        auto* first = qobject_cast<FormEditorPEQ*>(tabWidget->widget(0));
        auto* second = qobject_cast<FormEditorPEQ*>(tabWidget->widget(1));
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->bandCount(), 10);
        // Opening sent nothing.
        EXPECT_TRUE(received(*device, 0).empty());
        EXPECT_TRUE(received(*other, 0).empty());
        EXPECT_FALSE(bandButton(first, 2)->isEnabled()) << "band 3, used by the neighbour";
        EXPECT_TRUE(bandButton(first, 0)->isEnabled()) << "band 1";
        EXPECT_TRUE(bandButton(first, 3)->isEnabled()) << "band 2";
        EXPECT_TRUE(bandButton(second, 2)->isEnabled()) << "the neighbour's second channel uses none";

        // Member levels: the highest of the current tab's channel.
        emit rack->devices()[0]->inputChannelLevelChanged(0, 0.5f);
        emit rack->devices()[1]->inputChannelLevelChanged(0, 0.8f);
        dialog.resize(1000, 600);
        const QImage picture = saveFormSnapshot(&dialog, QStringLiteral("group_peq"), QStringLiteral("trellane"));
        // The switched-on first band draws its curve in its colour.
        EXPECT_GT(pixelsLike(picture, bandColor(0)), 20);
        // A band that is off shows its values, dimmer than those of a band
        // that is on.
        auto* grid = first->findChild<QGridLayout*>(QStringLiteral("gridLayout"));
        for (int row = 2; row <= 5; ++row) {
            const QWidget* on = grid->itemAtPosition(row, 1)->widget();
            const QWidget* off = grid->itemAtPosition(row, 2)->widget();
            EXPECT_FALSE(off->isEnabled());
            EXPECT_GT(brightestValue(picture, areaOf(&dialog, on)), 240) << row;
            const int offText = brightestValue(picture, areaOf(&dialog, off));
            EXPECT_GT(offText, 140) << row;
            EXPECT_LT(offText, 200) << row;
        }

        // Each edit is followed by one of the first tab's gain, a marker:
        // the members get a window's edits in order, so once the marker is
        // there the edit's commands are too, and an edit that sends nothing
        // is seen to have sent nothing, wherever the window sends from. Each
        // case's record starts at the barrier that closed the one before.
        const std::string marker = param(0, NodeGain, 0, 0);
        for (const auto& c : cases) {
            c.act(first, second);
            emit first->gainChanged(-1.0f);
            std::vector<std::string> expected = c.packets;
            expected.push_back(marker);
            for (devsim::SimulatedDevice* target : {device, other})
                EXPECT_EQ(received(*target, expected.size()), expected) << c.name;
        }
    };
    LogCapture log;
    settleDevice(*device);
    settleDevice(*other);
    group->onEditPEQ();
    EXPECT_EQ(dialogsRun, 1);
    EXPECT_EQ(tabs, 2);
    EXPECT_TRUE(log.contains(QStringLiteral("has no PEQ band 5")));
    // Every edit is kept in the group.
    const tl::ChannelPEQ& channel = *group->model()->channel(0);
    EXPECT_EQ(channel.bands[0].fc, 1250.0f);
    EXPECT_EQ(channel.bands[1].mask, 1u);
    EXPECT_EQ(channel.bands[1].flags, 2);
    EXPECT_EQ(channel.bands[1].filter, 2);
    EXPECT_EQ(channel.bands[5].q, 3.0f);
    EXPECT_EQ(group->model()->channel(1)->gain, -7.5f);
    EXPECT_EQ(group->model()->channel(1)->delay, 2.5f);
}

TEST_F(GroupTest, AGroupFromADamagedFileShowsOnlyTheChannelsAndBandsItCanHold)
{
    const auto rack = placeRack();
    ASSERT_EQ(rack->devices().size(), 2u);
    const auto group = addGroup(QStringLiteral("Stage"));
    group->addDevice(rack->devices()[0]->model()->id());
    group->model()->resetChannels(1, 40);
    int bandsShown = -1;
    int tabs = -1;
    onDialog = [&](QDialog& dialog) {
        auto* tabWidget = dialog.findChild<QTabWidget*>();
        tabs = tabWidget->count();
        auto* editor = qobject_cast<FormEditorPEQ*>(tabWidget->widget(0));
        bandsShown = editor->bandCount();
        // Band 33 stays in the model; an edit of the last shown one works.
        settleDevice(*device);
        emit editor->valueChanged(31, 1, 500.0f);
        emit editor->valueChanged(35, 1, 500.0f);
    };
    LogCapture log;
    group->onEditPEQ();
    EXPECT_EQ(tabs, 1);
    EXPECT_EQ(bandsShown, tl::CtrGroupPEQ::MAX_SHOWN_BANDS);
    EXPECT_TRUE(log.contains(QStringLiteral("holds 40 bands")));
    EXPECT_EQ(group->model()->channel(0)->bands[31].fc, 500.0f);
    EXPECT_NE(group->model()->channel(0)->bands[35].fc, 500.0f);

    // Applying the group skips its missing second channel (after what the
    // window left on the device's queue).
    settleQueue(*device);
    scene()->applyGroupSettingsToDevices(group, group->model()->deviceIds(), false);
    EXPECT_EQ(received(*device, 3),
              (std::vector<std::string>{param(0, NodeGain, 0, 0), param(0, NodeDelay, 0, 0), SET_CHANNEL_PEQ}));
}

namespace {
// A scene file with one rack of both simulated devices, 10.0.0.2 in the
// first unit saved on stored preset 2 and 10.0.0.3 in the second on none,
// and one group of them whose file order is not the rack's: it lists first
// a device that no rack places (saved on preset 1), then 10.0.0.3, then
// 10.0.0.2. Only pairing each index with its member's identity gives each
// device its own.
QByteArray sceneOfBothDevices()
{
    tl::ModelScene scene;
    auto rack = std::make_shared<tl::ModelRack>(QStringLiteral("Rack 1"), 4);
    auto group = std::make_shared<tl::ModelGroup>(1, QStringLiteral("Stage"));
    const QString absent = QStringLiteral("{device-in-no-rack}");
    group->addDevice(absent);
    QStringList placed;
    int unit = 0;
    for (const char* address : {"10.0.0.2", "10.0.0.3"}) {
        auto device = std::make_shared<tl::ModelDevice>(QStringLiteral("Amp %1").arg(unit + 1), unit);
        device->setIpAddr(QString::fromLatin1(address));
        device->setPresetIndex(unit == 0 ? 2 : -1);
        rack->addDevice(device);
        placed.prepend(device->id());
        ++unit;
    }
    for (const QString& id : placed)
        group->addDevice(id);
    group->channel(0)->gain = -6.0f;
    group->channel(1)->delay = 3.0f;
    scene.addRack(rack);
    scene.addGroup(group);
    // A saved scene writes indexes of rack devices only; the absent
    // member's record is as a scene saved before its device left holds it.
    QDomDocument document;
    EXPECT_TRUE(document.setContent(tl::SceneFile::toXml(scene)));
    const QDomNodeList members = document.elementsByTagName(QStringLiteral("device"));
    for (int i = 0; i < members.size(); ++i) {
        QDomElement member = members.at(i).toElement();
        if (member.attribute(QStringLiteral("id")) == absent)
            member.setAttribute(QStringLiteral("preset_index"), 1);
    }
    return document.toByteArray();
}
}  // namespace

TEST_F(GroupTest, AnOpenedSceneAppliesItsChannelRecordsOnYesAndItsStoredPresetsOnNo)
{
    const QByteArray xml = sceneOfBothDevices();
    QStringList titles;
    for (const int choice : {int(QMessageBox::Yes), int(QMessageBox::No)}) {
        SCOPED_TRACE(choice == QMessageBox::Yes ? "yes" : "no");
        // The user answers once the devices are up.
        UserPrompts::setAsker([&](QWidget*, const QString& text) {
            questions << text;
            const auto current = scene();
            for (const auto& ctr : current->racks().front()->devices())
                EXPECT_TRUE(waitReady(*ctr, ctr->model()->ipAddr().endsWith(QLatin1Char('2')) ? QStringLiteral("Main Hall")
                                                                                               : QStringLiteral("Foyer")));
            settleDevice(*device);
            settleDevice(*other);
            return choice;
        });
        questions.clear();
        warnings.clear();
        ASSERT_TRUE(AppContext::loadScene(xml));
        const QList<bool>& finished = runEnds();
        // The busy dialog shows while the run lasts, over a window that
        // stays closable, with the scene's widgets taking no input.
        bool sawBusy = false;
        ASSERT_TRUE(waitUntil(
            [&] {
                const FormLongOperation* busy = shownBusyDialog();
                if (busy && !sawBusy) {
                    sawBusy = true;
                    titles << busy->title();
                    EXPECT_FALSE(busy->isModal());
                    EXPECT_FALSE(scene()->sceneWidget()->setupView()->isInteractive());
                    EXPECT_FALSE(scene()->sceneWidget()->actionAddRack()->isEnabled());
                    EXPECT_FALSE(scene()->controlBar()->isEnabled());
                    // A frame taking the focus meanwhile enables no removal.
                    scene()->onFocusItemChanged(scene()->groups().front()->view()->graphicsProxyWidget(), nullptr,
                                                Qt::MouseFocusReason);
                    EXPECT_FALSE(scene()->sceneWidget()->actionRemoveSelected()->isEnabled());
                }
                return !finished.isEmpty();
            },
            15000));
        EXPECT_FALSE(shownBusyDialog());
        EXPECT_TRUE(scene()->sceneWidget()->setupView()->isInteractive());
        EXPECT_TRUE(scene()->sceneWidget()->actionAddRack()->isEnabled());
        EXPECT_TRUE(scene()->sceneWidget()->actionRemoveSelected()->isEnabled()) << "the frame focused during the run";
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions.front(),
                  QStringLiteral("A new system was loaded.\nWould you like to apply scene settings to the devices?"));
        EXPECT_FALSE(finished.front());
        EXPECT_TRUE(warnings.isEmpty());
        if (choice == QMessageBox::Yes) {
            const std::vector<Bytes> deviceRecords = settledCommands(*device, channelRecords().size());
            const std::vector<Bytes> otherRecords = settledCommands(*other, channelRecords().size());
            EXPECT_EQ(names(deviceRecords), channelRecords());
            EXPECT_EQ(names(otherRecords), channelRecords());
            ASSERT_EQ(deviceRecords.size(), channelRecords().size());
            ASSERT_EQ(otherRecords.size(), channelRecords().size());
            EXPECT_EQ(valueOf(deviceRecords[0]), -6.0f);
            EXPECT_EQ(valueOf(otherRecords[4]), 3.0f);
        } else {
            // Each device gets the index saved with its own identity: the
            // first a load of preset 2, then the read-back; the second,
            // saved on none, nothing.
            const std::vector<Bytes> sent = settledCommands(*device, 2);
            ASSERT_GE(sent.size(), 2u);
            EXPECT_EQ(names(sent)[0], "sys " + std::to_string(uint32_t(SYS_COMMAND_LOAD_PRESET)));
            ASSERT_GE(sent[0].size(), 26u);
            EXPECT_EQ(devsim::get32(&sent[0][22]), 2u) << "the stored index";
            EXPECT_EQ(names(sent)[1], "sys " + std::to_string(uint32_t(SYS_COMMAND_UPLOAD_PRESET))) << "then the read-back";
            EXPECT_TRUE(received(*other, 0).empty()) << "no stored index: nothing";
        }
    }
    EXPECT_EQ(titles, QStringList({QStringLiteral("Initializing scene..."), QStringLiteral("Initializing scene...")}));
}

TEST_F(GroupTest, AnsweringYesAtOnceReachesEveryMemberThatComesOnlineAndNamesTheOthers)
{
    // Amp 1 is healthy, Amp 2 never answers a preset read, Amps 3 to 13 are
    // switched off (nothing answers at their addresses).
    silencePresetReads(*other);
    const QByteArray xml = oneGroupScene(11, -6.0f);

    // The question comes before any device is online.
    UserPrompts::setAsker([&](QWidget*, const QString& text) {
        questions << text;
        for (const auto& ctr : scene()->racks().front()->devices())
            EXPECT_FALSE(ctr->isReady());
        return int(QMessageBox::Yes);
    });
    LogCapture log;
    settleDevice(*device);
    settleDevice(*other);
    ASSERT_TRUE(AppContext::loadScene(xml));
    const QList<bool>& finished = runEnds();
    // Ten seconds for the members to come up, then the others are skipped.
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 2 * EXPECTED_WITHIN_MS));
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(finished.front());
    // After its list and preset were read back, the records.
    const std::vector<Bytes> packets = settledCommands(*device, channelRecords().size());
    const std::vector<std::string> sent = names(packets);
    const auto firstRecord = std::find_if_not(sent.begin(), sent.end(), isReadBack);
    EXPECT_EQ(std::vector<std::string>(firstRecord, sent.end()), channelRecords());
    ASSERT_NE(firstRecord, sent.end()) << "no record after the read-back";
    EXPECT_EQ(valueOf(packets[size_t(firstRecord - sent.begin())]), -6.0f);
    EXPECT_TRUE(systemPackets(settleDevice(*other), SYS_COMMAND_SET_CHANNEL_PEQ).empty());

    // The first ten of the twelve not reached, by name and address, and a
    // count of the rest; the log names every one.
    ASSERT_EQ(warnings.size(), 1);
    const QStringList lines = warnings.front().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2 + 2 + 10 + 1);
    EXPECT_EQ(lines.mid(0, 4), (QStringList{QStringLiteral("There are some errors while initializing scene."),
                                            QStringLiteral("Please, try again"), QString(),
                                            QStringLiteral("Not reached:")}));
    EXPECT_EQ(lines[4], QStringLiteral("Amp 2 (10.0.0.3): no preset read back"));
    EXPECT_EQ(lines[5], QStringLiteral("Amp 3 (10.0.0.20): offline"));
    EXPECT_EQ(lines[13], QStringLiteral("Amp 11 (10.0.0.28): offline"));
    EXPECT_EQ(lines[14], QStringLiteral("and 2 more"));
    EXPECT_TRUE(log.contains(QStringLiteral("Scene settings did not reach Amp 2 (10.0.0.3) no preset read back")));
    EXPECT_TRUE(log.contains(QStringLiteral("Scene settings did not reach Amp 13 (10.0.0.30) offline")));
}

// Amp 2's input 1 fails first (its PEQ block unacknowledged), its input 2
// then differently (its preset has none): the warning names the first.
TEST_F(GroupTest, AnUnacknowledgedPeqBlockEndsTheRunWithTheWarning)
{
    other->setCurrentPreset(toBytes(foyerWithoutInputTwo()));
    const auto rack = placeRack();
    ASSERT_EQ(rack->devices().size(), 2u);
    const auto group = addGroup(QStringLiteral("Stage"));
    for (const auto& ctr : rack->devices())
        group->addDevice(ctr->model()->id());
    loseChannelPeqBlocks(*other);
    const QList<bool>& finished = runEnds();
    LogCapture log;
    // "Initialize scene".
    emit scene()->controlBar()->initSceneClicked();
    // The warning follows on the GUI thread.
    ASSERT_TRUE(waitUntil([&] { return !warnings.isEmpty(); }, 15000));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished.front());
    EXPECT_EQ(warnings, QStringList{QStringLiteral("There are some errors while initializing scene.\nPlease, try again"
                                                   "\n\nNot reached:\nAmp 2 (10.0.0.3): channel PEQ not acknowledged")});
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to set channel PEQ")));
    EXPECT_TRUE(log.contains(QStringLiteral("Channel not found on the device 1"))) << "input 2 failed too";
    EXPECT_EQ(device->channelPeq(0).size(), rack->devices()[0]->findChannel(0)->nodeByType(NodePEQ)->toByteArray().size())
        << "the other member was served";
}

TEST_F(GroupTest, SceneRulesForNewAndRemovedGroups)
{
    const auto first = addGroup(QStringLiteral("A"));
    const auto second = addGroup(QStringLiteral("Group 1"));
    const auto third = addGroup(QStringLiteral("C"));
    ASSERT_FALSE(questions.isEmpty());
    EXPECT_EQ(questions.back(), QStringLiteral("Specify group name|Group 2")) << "Group 1 is taken";
    // Numbers 1, 2, 3; with 2 gone the next is 2.
    answer = QMessageBox::No;
    scene()->onFocusItemChanged(second->view()->graphicsProxyWidget(), nullptr, Qt::MouseFocusReason);
    EXPECT_TRUE(scene()->sceneWidget()->actionRemoveSelected()->isEnabled());
    scene()->onRemoveSelected();
    EXPECT_EQ(questions.back(), QStringLiteral("Are you sure you want to remove selected group?"));
    EXPECT_EQ(scene()->groups().size(), 3u);
    answer = QMessageBox::Yes;
    scene()->onRemoveSelected();
    EXPECT_EQ(scene()->groups().size(), 2u);
    EXPECT_EQ(scene()->sceneModel()->groups().size(), 2u);
    EXPECT_EQ(scene()->nextGroupNumber(), 2);
    groupName.clear();
    scene()->onAddGroup();
    EXPECT_EQ(scene()->groups().size(), 2u) << "an empty name (or cancel) adds nothing";
    EXPECT_EQ(addGroup(QStringLiteral("D"))->model()->number(), 2);
    EXPECT_EQ(third->model()->number(), 3);
    EXPECT_EQ(first->model()->number(), 1);
}

TEST_F(GroupTest, TheFrameFollowsItsModelModeAndButtons)
{
    // The program's palette, there before its frames are.
    QApplication::setPalette(darkApplicationPalette());
    const auto group = addGroup(QStringLiteral("Balcony"));
    FrameGroup* frame = group->view();
    // A new group is placed at (10, 40) in its smallest size, kept in the
    // model, which follows later moves.
    EXPECT_EQ(group->model()->rect(), QRect(10, 40, 156, 62));
    frame->move(200, 100);
    EXPECT_EQ(group->model()->rect().topLeft(), QPoint(200, 100));
    group->onRename(QString());
    EXPECT_EQ(group->model()->name(), QString());
    group->onRename(QStringLiteral("Balcony <L>"));
    EXPECT_EQ(frame->name(), QStringLiteral("Balcony <L>"));

    EXPECT_TRUE(frame->addDeviceButton()->isVisibleTo(frame));
    EXPECT_FALSE(frame->peqButton()->isVisibleTo(frame));
    QSignalSpy mode(group.get(), &CtrGroup::addDeviceMode);
    QTest::mouseClick(frame->removeDeviceButton(), Qt::LeftButton);
    QTest::mouseClick(frame->addDeviceButton(), Qt::LeftButton);
    EXPECT_FALSE(frame->removeDeviceButton()->isChecked());
    QTest::mouseClick(frame->addDeviceButton(), Qt::LeftButton);
    ASSERT_EQ(mode.size(), 3);
    EXPECT_EQ(mode[0], (QList<QVariant>{false, true}));
    EXPECT_EQ(mode[1], (QList<QVariant>{true, true}));
    EXPECT_EQ(mode[2], (QList<QVariant>{true, false}));

    frame->addDeviceButton()->setChecked(true);
    const QImage setup = saveFormSnapshot(frame, QStringLiteral("group_frame_setup"), QStringLiteral("trellane"));
    EXPECT_GT(pixelsLike(setup, QColor(240, 100, 45)), 100) << "the checked add button";
    EXPECT_GT(lightPixels(setup, QRect(0, 0, setup.width(), 20)), 20) << "the name";
    group->uncheckModeButtons();
    scene()->onProgramModeChanged(tl::ProgramMode::System);
    EXPECT_FALSE(frame->addDeviceButton()->isVisibleTo(frame));
    EXPECT_TRUE(frame->peqButton()->isVisibleTo(frame));
    frame->muteButton()->setChecked(true);
    const QImage system = saveFormSnapshot(frame, QStringLiteral("group_frame_system"), QStringLiteral("trellane"));
    EXPECT_GT(pixelsLike(system, QColor(240, 100, 45)), 5) << "the muted icon's cross";
    EXPECT_LT(pixelsLike(system, QColor(240, 100, 45)), 100) << "no checked mode button";
    QApplication::setPalette(QPalette());
}

TEST_F(GroupTest, ADeviceLeavingItsRackGetsDefaultInputsOncePerGroupAndLeavesEveryGroup)
{
    const auto rack = placeRack();
    ASSERT_EQ(rack->devices().size(), 2u);
    const auto amp1 = rack->devices()[0];
    const QString id = amp1->model()->id();
    const auto member = addGroup(QStringLiteral("Stage"));
    member->addDevice(id);
    member->model()->channel(0)->gain = -9.0f;
    addGroup(QStringLiteral("Fill"));
    settleDevice(*device);
    settleDevice(*other);
    emit rack->deviceRemoved(id);
    const std::vector<std::string> once = channelRecords();
    std::vector<std::string> expected = once;
    expected.insert(expected.end(), once.begin(), once.end());
    const std::vector<Bytes> records = settledCommands(*device, expected.size());
    EXPECT_EQ(names(records), expected);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(valueOf(records[0]), 0.0f) << "the default gain, not the group's";
    EXPECT_TRUE(member->model()->deviceIds().isEmpty());
    EXPECT_TRUE(received(*other, 0).empty());
}

TEST_F(GroupTest, ClosingTheSceneDuringAnAcknowledgementWaitSendsNothingMoreAndLogsNoFailure)
{
    auto rack = placeRack();
    ASSERT_EQ(rack->devices().size(), 2u);
    auto group = addGroup(QStringLiteral("Stage"));
    for (const auto& ctr : rack->devices())
        group->addDevice(ctr->model()->id());
    // The first member's PEQ blocks go unanswered: its part of the run
    // waits a second there.
    loseChannelPeqAcknowledgements(*device);
    // The second reads back a preset it never sends (ten waits of 800 ms);
    // its part of the run waits behind that.
    silencePresetReads(*other);
    settleDevice(*device);
    settleDevice(*other);
    rack->devices()[1]->onPresetIndexChanged(0);
    ASSERT_TRUE(waitUntil([&] { return !other->receivedSystemCommands(SYS_COMMAND_UPLOAD_PRESET).empty(); }));
    scene()->onInitScene();
    ASSERT_TRUE(waitUntil([&] { return !device->receivedSystemCommands(SYS_COMMAND_SET_CHANNEL_PEQ).empty(); }))
        << "input 1's gain, delay and PEQ block: the acknowledgement wait runs";

    // The scene is the last holder of its racks and groups.
    rack.reset();
    group.reset();
    LogCapture log;
    const auto closing = std::chrono::steady_clock::now();
    AppContext::closeScene();
    const auto closed = std::chrono::steady_clock::now() - closing;
    EXPECT_FALSE(scene());
    // Far from what the waits in progress had left (the read-back's
    // seconds, the acknowledgement's second), also on a loaded machine.
    EXPECT_LT(closed, std::chrono::seconds(3));
    const std::vector<std::string> deviceHad = names(commands(settleDevice(*device)));
    const std::vector<std::string> otherHad = names(commands(settleDevice(*other)));
    // Nothing after the block: not the next record's gain.
    EXPECT_EQ(deviceHad, (std::vector<std::string>{param(0, NodeGain, 0, 0), param(0, NodeDelay, 0, 0), SET_CHANNEL_PEQ}));
    EXPECT_FALSE(log.contains(QStringLiteral("Failed to set channel PEQ"))) << "the close cut the wait short";
    EXPECT_FALSE(log.contains(QStringLiteral("not acknowledged")));
    ASSERT_FALSE(otherHad.empty());
    EXPECT_EQ(otherHad.front(), "sys " + std::to_string(uint32_t(SYS_COMMAND_LOAD_PRESET)));
    EXPECT_EQ(std::count(otherHad.begin(), otherHad.end(), param(0, NodeGain, 0, 0)), 0)
        << "its part of the run never started";
}

TEST_F(GroupTest, ADragReachesEveryMemberWithItsLastValueAndABusyMemberGetsOnlyTheLatestAfterTheWindowCloses)
{
    const auto rack = placeRack();
    const auto group = addGroup(QStringLiteral("Stage"));
    for (const auto& ctr : rack->devices())
        group->addDevice(ctr->model()->id());
    constexpr int VALUES = 150;
    const auto fcOf = [](int i) { return 100.0f + float(i); };
    settleQueue(*device);
    settleQueue(*other);
    // Amp 2 is busy with another exchange for the whole drag and beyond
    // the window's close.
    QueueHold busy(*scene()->workQueues(), QStringLiteral("10.0.0.3"));
    onDialog = [&](QDialog& dialog) {
        auto* editor = qobject_cast<FormEditorPEQ*>(dialog.findChild<QTabWidget*>()->widget(0));
        ASSERT_TRUE(editor);
        // A fader dragged across 150 values, faster than 20 ms apart.
        for (int i = 1; i <= VALUES; ++i)
            emit editor->valueChanged(0, 1, fcOf(i));
    };
    group->onEditPEQ();
    EXPECT_EQ(group->model()->channel(0)->bands[0].fc, fcOf(VALUES));
    // The window is gone; what it asked for is still on its way.
    EXPECT_TRUE(commands(settleDevice(*other)).empty()) << "the busy member has had nothing yet";
    busy.release();

    const auto bandFc = param(0, NodePEQ, 0, 1);
    for (devsim::SimulatedDevice* target : {device, other}) {
        SCOPED_TRACE(target == device ? "10.0.0.2" : "10.0.0.3");
        const auto sent = commands(settleQueue(*target));
        ASSERT_FALSE(sent.empty());
        // Only band 1's Fc, never an older value after a newer one, and
        // the last value last.
        std::vector<float> values;
        for (const auto& packet : sent) {
            EXPECT_EQ(names({packet}).front(), bandFc);
            values.push_back(valueOf(packet));
        }
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
        EXPECT_EQ(std::adjacent_find(values.begin(), values.end()), values.end()) << "no value twice";
        EXPECT_EQ(values.back(), fcOf(VALUES));
        if (target == other) {
            EXPECT_EQ(values.size(), 1u) << "one value per parameter waits: the latest";
        }
        EXPECT_TRUE(commands(settleDevice(*target)).empty()) << "and nothing after it";
    }
}

TEST_F(GroupTest, AGroupEditWaitsForItsMembersOtherExchangesAndGoesWithTheDevice)
{
    const auto rack = placeRack();
    const auto group = addGroup(QStringLiteral("Stage"));
    for (const auto& ctr : rack->devices())
        group->addDevice(ctr->model()->id());
    const auto amp1 = rack->devices()[0];
    const auto amp2 = rack->devices()[1];
    // Both members are busy with another exchange, as with a long
    // read-back, for as long as the test holds them; a preset chosen
    // meanwhile waits behind it.
    for (devsim::SimulatedDevice* target : {device, other})
        settleQueue(*target);
    QueueHold firstBusy(*scene()->workQueues(), QStringLiteral("10.0.0.2"));
    QueueHold secondBusy(*scene()->workQueues(), QStringLiteral("10.0.0.3"));
    amp1->onPresetIndexChanged(1);
    amp2->onPresetIndexChanged(0);
    onDialog = [&](QDialog& dialog) {
        auto* editor = qobject_cast<FormEditorPEQ*>(dialog.findChild<QTabWidget*>()->widget(0));
        ASSERT_TRUE(editor);
        emit editor->valueChanged(0, 1, 1234.0f);
    };
    group->onEditPEQ();
    // The edit waits behind them on each device's queue.
    for (devsim::SimulatedDevice* target : {device, other})
        EXPECT_EQ(names(commands(settleDevice(*target))), std::vector<std::string>{})
            << "no edit, no preset loaded during the exchange that runs";

    // Amp 1 leaves its rack, Amp 2 moves to an address nobody answers at:
    // the edit and the choice waiting for each go with them.
    RackDevicesList* list = rack->view()->devicesList();
    list->setCurrentRow(0);
    namedChild<QAction>(rack->view(), "actionRemoveDevice")->trigger();
    ASSERT_EQ(rack->devices().size(), 1u);
    amp2->onIpAddrChanged(QStringLiteral("10.0.0.40"));
    firstBusy.release();
    secondBusy.release();
    for (devsim::SimulatedDevice* target : {device, other}) {
        SCOPED_TRACE(target == device ? "removed" : "moved");
        std::vector<std::string> sent = names(commands(settleQueue(*target)));
        // Making the row current identified the device.
        sent.erase(std::remove(sent.begin(), sent.end(), std::string("sys 22")), sent.end());
        EXPECT_EQ(sent, target == device ? channelRecords() : std::vector<std::string>{})
            << "the removed device's reset records only; nothing for the moved one";
    }
}

TEST_F(GroupTest, EachMemberGetsTheGroupsEditsTwentyMillisecondsApart)
{
    const auto rack = placeRack();
    const auto group = addGroup(QStringLiteral("Stage"));
    group->addDevice(rack->devices()[0]->model()->id());
    int edits = 0;
    onDialog = [&](QDialog& dialog) {
        auto* tabs = dialog.findChild<QTabWidget*>();
        settleDevice(*device);
        // Distinct parameters, so none replaces another: the device's two
        // bands' parameters, gain and delay of both tabs.
        for (int tab = 0; tab < 2; ++tab) {
            auto* editor = qobject_cast<FormEditorPEQ*>(tabs->widget(tab));
            for (int band = 0; band < 2; ++band)
                for (int parameter = 1; parameter <= 4; ++parameter, ++edits)
                    emit editor->valueChanged(band, parameter, 1.0f);
            emit editor->gainChanged(-1.0f);
            emit editor->delayChanged(1.0f);
            edits += 2;
        }
    };
    group->onEditPEQ();
    const auto settled = settleQueue(*device);
    ASSERT_EQ(commands(settled).size(), size_t(edits));
    const auto times = parameterArrivals(settled);
    ASSERT_EQ(times.size(), size_t(edits));
    std::vector<double> gaps;
    for (size_t i = 1; i < times.size(); ++i)
        gaps.push_back(std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    // The devices are given 20 ms between edits; a late receive on a busy
    // machine moves a gap or two, not the median.
    EXPECT_GE(gaps[gaps.size() / 2], 0.9 * 20.0);
}

TEST_F(GroupTest, EachCommandOfAChannelRecordReachesTheDeviceFiftyMillisecondsAfterTheOneBefore)
{
    const auto rack = placeRack();
    const QString id = rack->devices()[0]->model()->id();
    settleDevice(*device);
    // Two resets of the device's inputs, one behind the other: ten
    // commands, each after a pause.
    scene()->resetDeviceSettings(id);
    scene()->resetDeviceSettings(id);
    ASSERT_TRUE(waitUntil([&] { return scene()->workQueues()->pending() == 0; }));
    const std::vector<devsim::LoggedPacket> settled = settleDevice(*device);
    std::vector<std::chrono::steady_clock::time_point> times;
    for (const devsim::LoggedPacket& logged : settled) {
        const bool record = kindOf(logged.bytes) == devsim::KindParameter ||
                            names({logged.bytes}).front() == SET_CHANNEL_PEQ;
        if (record)
            times.push_back(logged.time);
    }
    std::vector<std::string> expected = channelRecords();
    const std::vector<std::string> once = expected;
    expected.insert(expected.end(), once.begin(), once.end());
    ASSERT_EQ(names(commands(settled)), expected);
    ASSERT_EQ(times.size(), expected.size());
    std::vector<double> gaps;
    for (size_t i = 1; i < times.size(); ++i)
        gaps.push_back(std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    // A device is given 50 ms after each command of a record, its channel
    // PEQ block included; a late receive on a busy machine moves a gap or
    // two, not the median.
    EXPECT_GE(gaps[gaps.size() / 2], 0.9 * 50.0) << ::testing::PrintToString(gaps);
}

TEST_F(GroupTest, ARunTakesAMembersPresetAsItIsWhenItsTurnComes)
{
    const auto rack = placeRack();
    const auto group = addGroup(QStringLiteral("Stage"));
    const auto amp1 = rack->devices()[0];
    group->addDevice(amp1->model()->id());
    group->model()->channel(0)->bands[1].fc = 2000.0f;
    group->model()->channel(0)->bands[1].mask = 1;
    // Meanwhile the device runs another preset, whose first input's PEQ
    // node is named "EQX" instead of "PEQ"; its first chunk comes late.
    QByteArray fresh = devicepresets::mainHall("Fresh");
    const int at = fresh.indexOf("PEQ");
    ASSERT_GT(at, 0);
    fresh.replace(at, 3, "EQX");
    device->setCurrentPreset(toBytes(fresh));
    devsim::Fault late;
    late.kind = devsim::Fault::Kind::Delay;
    late.code = SYS_COMMAND_UPLOAD_PRESET;
    late.count = 1;
    late.delayMs = 300;
    device->addFault(late);

    // It comes back online with the old preset kept: ready at once, its
    // read-back queued first.
    amp1->onDeviceOnline(true);
    const QList<bool>& finished = runEnds();
    scene()->onInitScene();
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 15000));
    EXPECT_FALSE(finished.front());
    const QByteArray block = toByteArray(device->channelPeq(0));
    // The records write the group's bands into the node they find.
    EXPECT_TRUE(block.contains("EQX")) << "the preset read back";
    EXPECT_FALSE(block.contains("PEQ")) << "not the one kept";
    EXPECT_TRUE(block.contains(floatBytes(2000.0f))) << "with the group's band";
    EXPECT_TRUE(waitReady(*amp1, QStringLiteral("Fresh")));
}

TEST_F(GroupTest, AMemberWhoseExchangeCannotStartIsNamedAndTheRunEnds)
{
    const auto rack = placeRack();
    const auto group = addGroup(QStringLiteral("Stage"));
    for (const auto& ctr : rack->devices())
        group->addDevice(ctr->model()->id());
    scene()->workQueues()->setThreadStarter(withoutThreadFor(QStringLiteral("10.0.0.3")));
    settleDevice(*device);
    settleDevice(*other);
    const QList<bool>& finished = runEnds();
    emit scene()->controlBar()->initSceneClicked();
    ASSERT_TRUE(waitUntil([&] { return !warnings.isEmpty(); }, 15000));
    EXPECT_EQ(finished, QList<bool>{true});
    EXPECT_EQ(warnings, QStringList{QStringLiteral("There are some errors while initializing scene.\nPlease, try again"
                                                   "\n\nNot reached:\nAmp 2 (10.0.0.3): its exchange could not run")});
    EXPECT_EQ(received(*device, channelRecords().size()), channelRecords()) << "the other member was served";
    // Its queue has no thread to run on: a device barrier closes the record.
    EXPECT_TRUE(commands(settleDevice(*other)).empty());
}

TEST_F(GroupTest, AMemberTurningReadyAgainDuringARunGetsItsRecordsOnceAndAFinishedRunKeepsNoMember)
{
    const auto rack = placeRack();
    const auto group = addGroup(QStringLiteral("Stage"));
    for (const auto& ctr : rack->devices())
        group->addDevice(ctr->model()->id());
    auto amp2 = rack->devices()[1];
    // Its part waits a second for an acknowledgement that never comes.
    loseChannelPeqAcknowledgements(*other);
    // Offline when the run starts: the run waits for it.
    amp2->onDeviceOnline(false);
    settleDevice(*device);
    settleDevice(*other);
    const QList<bool>& finished = runEnds();
    scene()->onInitScene();
    amp2->onDeviceOnline(true);
    ASSERT_TRUE(waitUntil([&] { return !other->receivedSystemCommands(SYS_COMMAND_SET_CHANNEL_PEQ).empty(); }));
    // Drops out and comes back with its preset while its part runs.
    amp2->onDeviceOnline(false);
    amp2->onDeviceOnline(true);
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 15000));
    EXPECT_TRUE(finished.front());
    // Its read-back after coming back, and whatever else it was given.
    ASSERT_TRUE(waitUntil([&] { return scene()->workQueues()->pending() == 0; }, 15000));
    const std::vector<std::string> sent = names(commands(settleDevice(*other)));
    EXPECT_EQ(std::count(sent.begin(), sent.end(), param(0, NodeGain, 0, 0)), 1) << "its records once";
    EXPECT_EQ(std::count(sent.begin(), sent.end(), SET_CHANNEL_PEQ), 1);

    // The run has ended: a member leaving its rack goes at once.
    const std::weak_ptr<CtrDevice> left = amp2;
    amp2.reset();
    RackDevicesList* list = rack->view()->devicesList();
    list->setCurrentRow(1);
    namedChild<QAction>(rack->view(), "actionRemoveDevice")->trigger();
    EXPECT_TRUE(left.expired());
}

TEST_F(GroupTest, ARunWaitsTenSecondsForItsMembersAndNamesExactlyThoseItMissed)
{
    // Amp 1 is healthy; Amp 2 loses its first seven preset chunks, so its
    // preset is read back some six seconds after it comes online; Amps 3
    // to 12 are switched off.
    devsim::Fault slow;
    slow.kind = devsim::Fault::Kind::Drop;
    slow.code = SYS_COMMAND_UPLOAD_PRESET;
    slow.count = 7;
    other->addFault(slow);
    const QByteArray xml = oneGroupScene(10, 0.0f);
    UserPrompts::setAsker([&](QWidget*, const QString&) { return int(QMessageBox::Yes); });
    settleDevice(*device);
    settleDevice(*other);
    ASSERT_TRUE(AppContext::loadScene(xml));
    const QList<bool>& finished = runEnds();
    // While it waits, the busy dialog counts the members not reached yet.
    ASSERT_TRUE(waitUntil([&] {
        const FormLongOperation* busy = shownBusyDialog();
        return busy && busy->waitingText() == QStringLiteral("Waiting for 11 devices");
    }, 2 * EXPECTED_WITHIN_MS)) << "all but Amp 1";
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 2 * EXPECTED_WITHIN_MS));
    EXPECT_TRUE(finished.front());
    // Its list and preset read back, then its part of the run.
    std::vector<std::string> sent = received(*other, channelRecords().size());
    sent.erase(sent.begin(), std::find(sent.begin(), sent.end(), param(0, NodeGain, 0, 0)));
    EXPECT_EQ(sent, channelRecords()) << "Amp 2, ready after six seconds";
    QStringList missed;
    for (int n = 0; n < 10; ++n)
        missed << QStringLiteral("Amp %1 (%2): offline").arg(n + 3).arg(switchedOffAddress(n));
    EXPECT_EQ(warnings, QStringList{QStringLiteral("There are some errors while initializing scene.\nPlease, try again"
                                                   "\n\nNot reached:\n") +
                                    missed.join(QLatin1Char('\n'))})
        << "exactly the ten, and no count of more";
}

TEST_F(GroupTest, ADeviceRemovedDuringItsReadBackGetsItsResetRecordsAndThenNothing)
{
    const auto rack = placeRack();
    const auto group = addGroup(QStringLiteral("Stage"));
    const auto amp1 = rack->devices()[0];
    group->addDevice(amp1->model()->id());
    // A preset chosen: its read-back waits ten times 800 ms for chunks that
    // never come; a second choice waits behind it.
    silencePresetReads(*device);
    settleDevice(*device);
    amp1->onPresetIndexChanged(1);
    ASSERT_TRUE(waitUntil([&] { return !device->receivedSystemCommands(SYS_COMMAND_UPLOAD_PRESET).empty(); }));
    amp1->onPresetIndexChanged(2);
    settleDevice(*device);
    RackDevicesList* list = rack->view()->devicesList();
    list->setCurrentRow(0);
    namedChild<QAction>(rack->view(), "actionRemoveDevice")->trigger();
    ASSERT_TRUE(rack->devices().size() == 1u);
    // Its input channels' default records (one group: once) go out at once:
    // the read-back is cut short and the waiting choice dropped.
    const auto queues = scene()->workQueues();
    EXPECT_TRUE(waitUntil([&] { return queues->pending() == 0; })) << queues->pending() << " exchanges left";
    const std::vector<std::string> sent = names(commands(settleDevice(*device)));
    // Making the row current identified the device; a request of the
    // read-back may have been on its way when it left.
    const std::string read = "sys " + std::to_string(uint32_t(SYS_COMMAND_UPLOAD_PRESET));
    EXPECT_LE(std::count(sent.begin(), sent.end(), read), 1) << ::testing::PrintToString(sent);
    std::vector<std::string> records = sent;
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&read](const std::string& name) { return name == "sys 22" || name == read; }),
                  records.end());
    EXPECT_EQ(records, channelRecords()) << "no preset loaded, nothing but the records";
    // Then nothing: two seconds on (five level requests to the other
    // device), the device's polling would have asked five times. The
    // device's barrier closes the record: what was sent by then has been
    // handled.
    settleDevice(*other);
    ASSERT_TRUE(waitUntil([&] { return other->receivedSystemCommands(SYS_COMMAND_CHANNEL_RTA).size() >= 6; }));
    std::vector<std::string> after;
    for (const devsim::LoggedPacket& logged : settleDevice(*device))
        if (kindOf(logged.bytes) != devsim::KindPoll)
            after.push_back(names({logged.bytes}).front());
    EXPECT_EQ(after, std::vector<std::string>{}) << "no read, no poll, no record";
}

TEST_F(GroupTest, TheReportsOfARunThatAnotherReplacedReachNothing)
{
    const auto rack = placeRack();
    ASSERT_EQ(rack->devices().size(), 2u);
    const auto group = addGroup(QStringLiteral("Stage"));
    for (const auto& ctr : rack->devices())
        group->addDevice(ctr->model()->id());
    const auto queues = scene()->workQueues();
    const QList<bool>& finished = runEnds();
    scene()->onInitScene();
    // Both members' parts end; their reports wait, queued, while a second
    // run replaces the first.
    ASSERT_TRUE(waitWithoutEvents([&] { return queues->pending() == 0; }));
    scene()->onInitScene();
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 15000));
    EXPECT_EQ(finished, QList<bool>{false}) << "the second run's end only";
    EXPECT_TRUE(warnings.isEmpty());
    for (devsim::SimulatedDevice* target : {device, other}) {
        const std::vector<std::string> sent = names(commands(settleDevice(*target)));
        EXPECT_EQ(std::count(sent.begin(), sent.end(), SET_CHANNEL_PEQ), 2) << "a PEQ block per run";
    }
}

// The busy dialog counts the members not reached yet, each device once,
// from its start down to the last: a device in two groups is one member
// that gets both groups' records once each, in group order; a member that
// reports again once its part is done (it drops out and comes back) counts
// down no further, gets nothing more and does not end the run. Each member
// is held offline until the test lets it go.
TEST_F(GroupTest, TheBusyDialogCountsEachMemberOnceDownToTheLast)
{
    const auto rack = placeRack();
    const auto amp1 = rack->devices()[0];
    const auto amp2 = rack->devices()[1];
    const auto stage = addGroup(QStringLiteral("Stage"));
    const auto fill = addGroup(QStringLiteral("Fill"));
    stage->addDevice(amp1->model()->id());
    stage->addDevice(amp2->model()->id());
    fill->addDevice(amp2->model()->id());
    stage->model()->channel(0)->gain = -4.0f;
    fill->model()->channel(0)->gain = -8.0f;
    amp1->onDeviceOnline(false);
    amp2->onDeviceOnline(false);
    settleDevice(*device);
    settleDevice(*other);
    const auto queues = scene()->workQueues();
    const auto waiting = [] {
        const FormLongOperation* busy = shownBusyDialog();
        return busy ? busy->waitingText() : QStringLiteral("(no busy dialog)");
    };
    const QList<bool>& finished = runEnds();
    scene()->onInitScene();
    ASSERT_TRUE(waitUntil([] { return shownBusyDialog() != nullptr; }));
    EXPECT_EQ(waiting(), QStringLiteral("Waiting for 2 devices")) << "as it shows";

    amp2->onDeviceOnline(true);
    EXPECT_TRUE(waitUntil([&] { return waiting() == QStringLiteral("Waiting for 1 device"); })) << waiting().toStdString();
    ASSERT_TRUE(repliesHome(*queues));
    std::vector<std::string> once = channelRecords();
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    std::vector<Bytes> sent = withoutReadBacks(commands(settleDevice(*other)));
    EXPECT_EQ(names(sent), twice) << "both groups' records, once each";
    ASSERT_EQ(sent.size(), twice.size());
    EXPECT_EQ(valueOf(sent[0]), -4.0f) << "Stage's first";
    EXPECT_EQ(valueOf(sent[once.size()]), -8.0f) << "then Fill's";

    // Back with its preset: ready again, its part long done.
    amp2->onDeviceOnline(false);
    amp2->onDeviceOnline(true);
    ASSERT_TRUE(repliesHome(*queues));
    EXPECT_EQ(waiting(), QStringLiteral("Waiting for 1 device"));
    EXPECT_TRUE(finished.isEmpty()) << "Amp 1 is still waited for";
    // Records the replies might have posted are on the device's queue yet.
    EXPECT_EQ(names(withoutReadBacks(commands(settleQueue(*other)))), std::vector<std::string>{});

    // The last member: its records, then the run ends and the dialog goes.
    amp1->onDeviceOnline(true);
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
    EXPECT_EQ(finished, QList<bool>{false});
    EXPECT_FALSE(shownBusyDialog());
    EXPECT_TRUE(warnings.isEmpty());
    sent = withoutReadBacks(commands(settleDevice(*device)));
    EXPECT_EQ(names(sent), once);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(valueOf(sent[0]), -4.0f);
}

// The run's warning, the program's own box: it leaves the window usable
// (and closable) behind it, and the next run's start takes it away, so two
// runs leave one box.
TEST_F(GroupTest, ARunsWarningBlocksNoWindowAndTheNextRunReplacesIt)
{
    const auto rack = placeRack();
    const auto group = addGroup(QStringLiteral("Stage"));
    group->addDevice(rack->devices()[1]->model()->id());
    loseChannelPeqAcknowledgements(*other);
    UserPrompts::setModelessWarningOpener(nullptr);
    const QString warning = QStringLiteral("There are some errors while initializing scene.\nPlease, try again\n\n"
                                           "Not reached:\nAmp 2 (10.0.0.3): channel PEQ not acknowledged");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const QList<bool>& finished = runEnds();
        scene()->onInitScene();
        EXPECT_TRUE(waitUntil([] { return shownBusyDialog() != nullptr; }));
        EXPECT_EQ(shownBoxes(), QStringList{}) << "the last run's warning went as this one started";
        ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 15000));
        EXPECT_TRUE(waitUntil([&] { return shownBoxes() == QStringList{warning}; })) << shownBoxes().join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget))
            box->close();
}
