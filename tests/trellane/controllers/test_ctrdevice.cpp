// The device controller against simulated devices: coming online with the
// device's preset, every setter's packets byte for byte, what a device
// without a communicator or preset does, and the rows and threads around
// it. Runs inside a test namespace.
#include "common/forms/levelindicator.h"
#include "common/models/modelchannel.h"
#include "common/models/modelnode.h"
#include "common/models/modelpreset.h"
#include "tests/common/forms/formsnapshot.h"
#include "tests/support/testprinters.h"
#include "tests/trellane/controllers/devicefixture.h"
#include "trellane/controllers/devicelink.h"
#include "trellane/controllers/devicelinkholder.h"
#include "trellane/models/channelpeq.h"
#include "trellane/models/modeldevice.h"
#include "trellane/parts/devicecommunicator.h"
#include "trellane/widgets/ipctrl.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

using tl::CtrDevice;

namespace {

QStringList buttonTexts(const RackDeviceItem& row, const char* panel)
{
    QStringList texts;
    const QLayout* layout = namedChild<QWidget>(&row, panel)->layout();
    for (int i = 0; i < layout->count(); ++i)
        if (auto* button = qobject_cast<QToolButton*>(layout->itemAt(i)->widget()))
            texts << button->text();
    return texts;
}

QToolButton* button(const RackDeviceItem& row, const QString& name)
{
    return namedChild<QToolButton>(&row, name.toLatin1().constData());
}

}  // namespace

TEST_F(DeviceControllerTest, ComesOnlineWithItsPresetNameListAndViews)
{
    CtrDevice& ctr = place(QStringLiteral("10.0.0.2"));
    RackDeviceItem& row = *ctr.view();
    EXPECT_EQ(rowStatus(row), QStringLiteral("OFFLINE"));
    EXPECT_EQ(namedChild<QLabel>(&row, "labelDeviceNumber")->text(), QStringLiteral("2"));
    ASSERT_TRUE(waitReady(ctr));

    auto* combo = namedChild<QComboBox>(&row, "comboPreset");
    ASSERT_GE(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Main Hall"));
    EXPECT_EQ(combo->itemText(2), QStringLiteral("Gallery"));
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(ctr.model()->presetIndex(), 0);
    EXPECT_EQ(ctr.model()->ipAddr(), QStringLiteral("10.0.0.2"));

    EXPECT_EQ(buttonTexts(row, "panelOutputLabels"), QStringList({"SL", "SR", "TL", "TR", "FL", "FR"}));
    // Output 4 has no routing node; output 5 two sources.
    EXPECT_EQ(buttonTexts(row, "panelRouting"), QStringList({"L1", "L2", "M1", "", "X", "I1"}));
    EXPECT_EQ(buttonTexts(row, "panelSysGain"), QStringList({"0.0", "-1.5", "-3.0", "-4.5", "-6.0", "-"}));
    EXPECT_EQ(buttonTexts(row, "panelSysDelay"), QStringList({"0.00", "0.25", "0.50", "0.75", "1.00", "1.25"}));
    // The hidden polarity of output 1 is not shown; output 2 has none.
    EXPECT_EQ(buttonTexts(row, "panelSysPolarity"), QStringList({"+", "+", "+", "+", "-", "+"}));
    EXPECT_TRUE(button(row, "buttonMuteOutput2")->isChecked());
    EXPECT_FALSE(button(row, "buttonMuteOutput1")->isChecked());
    EXPECT_EQ(ctr.muteStates(), (std::vector<int>{0, 1, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(ctr.findChannel(33));
    EXPECT_EQ(ctr.findChannel(33)->name(), QStringLiteral("Sub R"));
    EXPECT_FALSE(ctr.findChannel(38));

    // The mixer buttons show the mixers' faders: knobs at their gains, the
    // muted one red.
    const QImage mixer = namedChild<QPushButton>(&row, "buttonInputMixer1")->icon().pixmap(52, 18).toImage();
    ASSERT_FALSE(mixer.isNull());
    EXPECT_EQ(mixer.pixelColor(5, 2), QColor(Qt::black)) << "input 1's knob at 0 dB";
    EXPECT_EQ(mixer.pixelColor(5, 10).alpha(), 0) << "beside input 1's line";
    EXPECT_EQ(mixer.pixelColor(48, 6), QColor(Qt::black)) << "the fourth input's line";
    EXPECT_EQ(mixer.pixelColor(50, 15), QColor(Qt::red)) << "the fourth input, muted at -96 dB";

    const struct
    {
        bool system;
        int mode;
        const char* picture;
    } modes[] = {{false, 0, "device_setup_preset"}, {false, 2, "device_setup_input"}, {false, 3, "device_setup_output"},
                 {false, 4, "device_setup_routing"}, {false, 5, "device_setup_status"}, {true, 2, "device_sys_input"},
                 {true, 3, "device_sys_output"},   {true, 4, "device_sys_gain"},      {true, 5, "device_sys_delay"},
                 {true, 6, "device_sys_polarity"}};
    for (const auto& m : modes) {
        if (m.system)
            row.setSysViewMode(tl::SysViewModes(m.mode));
        else
            row.setViewMode(tl::SetupViewModes(m.mode));
        LevelIndicator* meter = nullptr;
        if (m.system && (m.mode == 2 || m.mode == 3)) {
            // The meters follow the device's moving levels while they show.
            meter = namedChild<LevelIndicator>(&row, m.mode == 2 ? "meterInput2" : "meterOutput6");
            ASSERT_TRUE(waitUntil([&] { return meter->value() > 0.0f; }));
        }
        row.resize(row.sizeHint());
        const QImage picture = saveFormSnapshot(&row, QString::fromLatin1(m.picture), QStringLiteral("trellane"));
        const QStringList blank = textsNotDrawn(picture, &row);
        EXPECT_TRUE(blank.isEmpty()) << m.picture << ": " << blank.join(QLatin1Char(' ')).toStdString();
        if (meter) {
            EXPECT_GT(vividPixels(picture, areaOf(&row, meter)), 0) << m.picture << ": the lit meter";
        }
    }

    // The device falls silent and is reported offline: no meter shows a
    // level any more, nor does a group window that listens to its inputs.
    device->setSilent(true);
    QSignalSpy inputLevels(&ctr, &CtrDevice::inputChannelLevelChanged);
    ctr.onDeviceOnline(false);
    for (const char* name : {"meterInput1", "meterInput2", "meterOutput1", "meterOutput6"})
        EXPECT_EQ(namedChild<LevelIndicator>(&row, name)->value(), 0.0f) << name;
    ASSERT_EQ(inputLevels.size(), 2);
    for (int channel = 0; channel < 2; ++channel) {
        EXPECT_EQ(inputLevels[channel][0].toInt(), channel);
        EXPECT_EQ(inputLevels[channel][1].toFloat(), 0.0f);
    }
}

namespace {
// A set-parameter packet: the address and the value, four bytes each as
// they go on the wire.
std::string parameter(const char* address, const char* value)
{
    return std::string("00 5A 01 00 00 01 06 00 00 00 00 00 00 00 00 00 00 00 ") + address + " " + value;
}

std::string system(const char* codeAndArgument, bool withArgument)
{
    return std::string("00 5A 01 00 00 01 05 00 00 00 00 00 00 00 ") + (withArgument ? "00" : "04") +
           " 00 00 00 " + codeAndArgument;
}

const char* const ON = "00 00 80 3F";
const char* const OFF = "00 00 00 00";
}  // namespace

TEST_F(DeviceControllerTest, EverySetterSendsItsPacketsByteForByte)
{
    CtrDevice& ctr = place(QStringLiteral("10.0.0.2"));
    ASSERT_TRUE(waitReady(ctr));
    RackDeviceItem& row = *ctr.view();
    const std::vector<int> readStates = ctr.muteStates();

    const struct
    {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> packets;
    } cases[] = {
        {"output 1 gain -6 dB", [&] { ctr.setChannelGain(32, -6.0f); }, {parameter("00 00 02 60", "00 00 C0 C0")}},
        {"output 2 delay 1.5 ms", [&] { ctr.setChannelDelay(33, 1.5f); }, {parameter("00 00 03 61", "00 00 C0 3F")}},
        {"a channel the preset lacks", [&] { ctr.setChannelGain(38, -6.0f); }, {}},
        {"input 1 PEQ band 2 Fc 1 kHz", [&] { ctr.setBandParameter(0, 1, 1, 1000.0f); },
         {parameter("01 01 05 40", "00 00 7A 44")}},
        {"group 3", [&] { EXPECT_TRUE(ctr.setGroup(3)); }, {system("1D 00 00 FF 03 00 00 00", true)}},
        {"identify", [&] { ctr.identify(); }, {system("16 00 00 00", false)}},
        {"every output muted, each mute node once",
         [&] { ctr.setMuted(true); },
         {parameter("00 00 04 60", ON), parameter("00 00 04 61", ON), parameter("00 00 04 62", ON),
          parameter("00 00 04 62", ON), parameter("00 00 04 63", ON), parameter("00 00 04 64", ON),
          parameter("00 00 04 65", ON)}},
        // Output 2 was muted in the device's preset: it goes back as 1.0.
        {"the mutes read from the device restored",
         [&] { ctr.restoreMuteStates(readStates); },
         {parameter("00 00 04 60", OFF), parameter("00 00 04 61", ON), parameter("00 00 04 62", OFF),
          parameter("00 00 04 62", OFF), parameter("00 00 04 63", OFF), parameter("00 00 04 64", OFF),
          parameter("00 00 04 65", OFF)}},
        {"a restore of another length changes nothing",
         [&] { ctr.restoreMuteStates(std::vector<int>(readStates.size() + 1, 1)); }, {}},
        {"output 3's first mute only", [&] { ctr.setChannelMuted(34, true); }, {parameter("00 00 04 62", ON)}},
        {"output 3's row button, showing that mute, unmutes both its mutes",
         [&] {
             EXPECT_TRUE(button(row, "buttonMuteOutput3")->isChecked());
             QTest::mouseClick(button(row, "buttonMuteOutput3"), Qt::LeftButton);
         },
         {parameter("00 00 04 62", OFF), parameter("00 00 04 62", OFF)}},
        {"an input's mute button reaches no node", [&] { QTest::mouseClick(button(row, "buttonMuteInput1"), Qt::LeftButton); },
         {}},
        {"output 3 polarity inverted", [&] { QTest::mouseClick(button(row, "buttonPolarity3"), Qt::LeftButton); },
         {parameter("00 00 07 62", ON)}},
        {"output 2 has no polarity node", [&] { QTest::mouseClick(button(row, "buttonPolarity2"), Qt::LeftButton); },
         {}},
        // The power button shows the device's polled status: once it shows
        // the running device on, a click turns it off; once the device's
        // status says off, the next click turns it on.
        {"power off",
         [&] {
             ASSERT_TRUE(waitUntil([&] { return button(row, "buttonPower")->isChecked(); }));
             QTest::mouseClick(button(row, "buttonPower"), Qt::LeftButton);
         },
         {system("03 00 00 00", false)}},
        {"power on",
         [&] {
             ASSERT_TRUE(waitUntil([&] { return !button(row, "buttonPower")->isChecked(); }));
             QTest::mouseClick(button(row, "buttonPower"), Qt::LeftButton);
         },
         {system("02 00 00 00", false)}},
    };
    // Each case's commands are those after the barrier that closed the one
    // before: a late packet of a case shows in the next.
    settleDevice(*device);
    for (const auto& c : cases) {
        c.act();
        std::vector<Bytes> expected;
        for (const std::string& packet : c.packets)
            expected.push_back(hex(packet));
        EXPECT_EQ(settledCommands(*device, expected.size()), expected) << c.name;
    }
    EXPECT_EQ(device->group(), 3u);
    // Refused clicks show the device's state again.
    EXPECT_FALSE(button(row, "buttonMuteInput1")->isChecked());
    EXPECT_FALSE(button(row, "buttonPolarity2")->isChecked());
    EXPECT_EQ(button(row, "buttonPolarity2")->text(), QStringLiteral("+"));
    EXPECT_EQ(button(row, "buttonPolarity3")->text(), QStringLiteral("-"));
    EXPECT_FALSE(button(row, "buttonMuteOutput3")->isChecked());
    EXPECT_TRUE(button(row, "buttonMuteOutput2")->isChecked());
    EXPECT_FALSE(ctr.takeError());
}

TEST_F(DeviceControllerTest, TheChannelPeqBlockAndThePresetChoiceReachTheDevice)
{
    CtrDevice& ctr = place(QStringLiteral("10.0.0.2"));
    ASSERT_TRUE(waitReady(ctr));
    const auto peq = ctr.findChannel(32)->nodeByType(NodePEQ);
    ASSERT_TRUE(peq);
    const QByteArray node = peq->toByteArray();

    settleDevice(*device);
    // On the device's queue, never on the window's thread: it waits for
    // the device's acknowledgement.
    std::optional<bool> acknowledged;
    ASSERT_TRUE(ctr.postExchange([&acknowledged, node](const tl::DeviceLink& link, const tl::WorkQueues::Job& job) {
        job.reply([&acknowledged, ok = link.setChannelPeq(32, node, job)] { acknowledged = ok; });
    }));
    ASSERT_TRUE(waitUntil([&] { return acknowledged.has_value(); }));
    EXPECT_TRUE(*acknowledged);
    const std::vector<Bytes> sent = commands(*device);
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& block = sent.front();
    ASSERT_EQ(block.size(), 34u + uint32_t(node.size()));
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 10), hex("00 5A 01 00 00 01 05 00 00 00"));
    EXPECT_EQ(devsim::get32(&block[14]), uint32_t(node.size()) + 16);
    EXPECT_EQ(devsim::get32(&block[18]), 27u);
    EXPECT_EQ(devsim::get32(&block[22]), 32u);
    EXPECT_EQ(devsim::get32(&block[26]), uint32_t(node.size()));
    EXPECT_EQ(Bytes(block.begin() + 34, block.end()), toBytes(node));
    // The device took it, its own CRC-32 check included.
    EXPECT_EQ(device->channelPeq(32), toBytes(node));

    // Choosing a stored preset loads it, then reads it back.
    settleDevice(*device);
    auto* combo = namedChild<QComboBox>(ctr.view(), "comboPreset");
    combo->setCurrentIndex(2);
    ASSERT_TRUE(waitReady(ctr, QStringLiteral("Gallery")));
    const std::vector<Bytes> choice = commands(*device);
    ASSERT_GE(choice.size(), 2u);
    EXPECT_EQ(choice.front(), hex(system("0E 00 00 00 02 00 00 00", true)));
    EXPECT_EQ(devsim::get32(&choice[1][18]), uint32_t(SYS_COMMAND_UPLOAD_PRESET)) << "then the read-back";
    // The record follows once the read-back has ended.
    EXPECT_TRUE(waitUntil([&] { return ctr.model()->presetIndex() == 2; }));
}

TEST_F(DeviceControllerTest, APresetIndexBelowZeroIsNeverSent)
{
    CtrDevice& ctr = place(QStringLiteral("10.0.0.2"));
    ASSERT_TRUE(waitReady(ctr));
    auto* combo = namedChild<QComboBox>(ctr.view(), "comboPreset");
    LogCapture log;
    settleDevice(*device);
    {
        const QSignalBlocker blocker(combo);
        combo->setCurrentIndex(1);
    }
    ctr.onPresetIndexChanged(-1);
    EXPECT_TRUE(settledCommands(*device).empty());
    EXPECT_EQ(combo->currentIndex(), 0) << "the row shows the device's preset again";
    EXPECT_EQ(ctr.model()->presetIndex(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("Preset index -1 not loaded")));
}

TEST_F(DeviceControllerTest, TheWindowKeepsRunningWhileADeviceNeverAnswersItsPresetRead)
{
    silencePresetReads(*device);
    const auto presetReads = [this] { return device->receivedSystemCommands(SYS_COMMAND_UPLOAD_PRESET).size(); };

    // The longest time between two ticks of a timer on the GUI thread.
    QTimer ticker;
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    ticker.start(20);
    sinceTick.start();

    CtrDevice& ctr = place(QStringLiteral("10.0.0.2"));
    ASSERT_TRUE(waitUntil([&] { return presetReads() >= 1; })) << "the read-back after coming online";
    // A preset chosen meanwhile waits on the device's queue behind it.
    auto* combo = namedChild<QComboBox>(ctr.view(), "comboPreset");
    ASSERT_TRUE(waitUntil([&] { return combo->count() >= 3; }));
    EXPECT_LT(presetReads(), 10u) << "the list shows while the preset is still read";
    combo->setCurrentIndex(2);
    // Several of the read-back's waits pass with the window running.
    ASSERT_TRUE(waitUntil([&] { return presetReads() >= 4; }));
    EXPECT_LT(longestGap, 1000) << "the GUI thread was held up";
    EXPECT_FALSE(ctr.preset());
    EXPECT_TRUE(device->receivedSystemCommands(SYS_COMMAND_LOAD_PRESET).empty()) << "one exchange at a time";
}

TEST_F(DeviceControllerTest, WithoutACommunicatorNothingIsSentAndTheDialogsSaySo)
{
    LogCapture log;
    for (const QString& address : {QString(), QStringLiteral("10.0.0.300")}) {
        SCOPED_TRACE(address.toStdString());
        warnings.clear();
        settleDevice(*device);
        settleDevice(*other);
        CtrDevice& ctr = place(address);
        RackDeviceItem& row = *ctr.view();
        EXPECT_FALSE(ctr.communicator());
        EXPECT_EQ(rowStatus(row), QStringLiteral("OFFLINE"));

        log.clear();
        ctr.setChannelGain(32, -6.0f);
        ctr.setChannelDelay(32, 1.0f);
        ctr.setBandParameter(0, 0, 1, 100.0f);
        ctr.setMuted(true);
        ctr.setChannelMuted(32, true);
        ctr.restoreMuteStates({});
        ctr.identify();
        EXPECT_FALSE(ctr.setGroup(2));
        EXPECT_FALSE(ctr.takeError());
        EXPECT_EQ(log.messages().filter(QStringLiteral("CtrDevice::checkCommunication _Comm = nullptr")).size(), 7);
        // No address, no queue: an exchange is not posted (the caller
        // counts the device as not reached) and never runs.
        bool ran = false;
        EXPECT_FALSE(ctr.postExchange([&ran](const tl::DeviceLink&, const tl::WorkQueues::Job&) { ran = true; },
                                      [&ran] { ran = true; }));
        EXPECT_FALSE(ctr.postLatestExchange(QStringLiteral("gain"),
                                            [&ran](const tl::DeviceLink&, const tl::WorkQueues::Job&) { ran = true; }));
        EXPECT_EQ(AppContext::workQueues()->pending(), 0u);
        QCoreApplication::processEvents();
        EXPECT_FALSE(ran);

        row.setViewMode(tl::SetupViewModes::Input);
        QTest::mouseClick(namedChild<QPushButton>(&row, "buttonInputMixer1"), Qt::LeftButton);
        row.setViewMode(tl::SetupViewModes::Routing);
        QTest::mouseClick(button(row, "buttonRouting1"), Qt::LeftButton);
        row.setSysViewMode(tl::SysViewModes::Gain);
        QTest::mouseClick(button(row, "buttonGain2"), Qt::LeftButton);
        EXPECT_EQ(warnings, QStringList({"Device is not accessible.", "Device is not accessible.", "Device is not accessible."}));
        EXPECT_EQ(dialogsRun, 0);

        // Clicks the device never got show its state again.
        row.setViewMode(tl::SetupViewModes::Status);
        QTest::mouseClick(button(row, "buttonPower"), Qt::LeftButton);
        EXPECT_FALSE(button(row, "buttonPower")->isChecked());
        QTest::mouseClick(button(row, "buttonMuteOutput1"), Qt::LeftButton);
        EXPECT_FALSE(button(row, "buttonMuteOutput1")->isChecked());
        row.setSysViewMode(tl::SysViewModes::Polarity);
        QTest::mouseClick(button(row, "buttonPolarity1"), Qt::LeftButton);
        EXPECT_EQ(button(row, "buttonPolarity1")->text(), QStringLiteral("+"));

        EXPECT_TRUE(settledCommands(*device).empty());
        EXPECT_TRUE(settledCommands(*other).empty());
    }
}

TEST_F(DeviceControllerTest, WithoutAReadBackPresetTheSettersLogAndTheDialogsSaySo)
{
    LogCapture log;
    other->setCurrentPreset({1, 2, 3, 4});
    CtrDevice& ctr = place(QStringLiteral("10.0.0.3"));
    RackDeviceItem& row = *ctr.view();
    ASSERT_TRUE(waitUntil([&] { return rowStatus(row) == QLatin1String("ONLINE"); }));
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("Failed to load preset data")); }));
    EXPECT_FALSE(ctr.preset());

    settleDevice(*other);
    log.clear();
    ctr.setChannelGain(32, -6.0f);
    ctr.setMuted(true);
    EXPECT_FALSE(ctr.setGroup(1));
    EXPECT_EQ(log.messages().filter(QStringLiteral("CtrDevice::checkCommunication _Preset = nullptr")).size(), 3);
    QTest::mouseClick(namedChild<QPushButton>(&row, "buttonInputMixer2"), Qt::LeftButton);
    QTest::mouseClick(button(row, "buttonRouting3"), Qt::LeftButton);
    QTest::mouseClick(button(row, "buttonDelay1"), Qt::LeftButton);
    EXPECT_EQ(warnings, QStringList({"Preset was not loaded from the device.", "Preset was not loaded from the device.",
                                     "Preset was not loaded from the device."}));
    EXPECT_EQ(dialogsRun, 0);
    EXPECT_TRUE(settledCommands(*other).empty());
}

TEST_F(DeviceControllerTest, ARowWhoseDeviceLosesItsCommunicatorShowsOffline)
{
    CtrDevice& ctr = place(QStringLiteral("10.0.0.2"));
    ASSERT_TRUE(waitReady(ctr));
    RackDeviceItem& row = *ctr.view();

    ctr.onIpAddrChanged(QString());
    EXPECT_FALSE(ctr.communicator());
    EXPECT_EQ(rowStatus(row), QStringLiteral("OFFLINE"));
    EXPECT_TRUE(ctr.model()->ipAddr().isEmpty());
    EXPECT_TRUE(ctr.preset()) << "kept until the next read-back";

    // The address editor of the row moves the device to another address:
    // offline until the new communicator finds it, then its preset.
    onDialog = [](QDialog& dialog) { dialog.findChild<IPCtrl*>()->setText(QStringLiteral("10.0.0.3")); };
    namedChild<QAction>(&row, "actionEditIPAddress")->trigger();
    EXPECT_EQ(ctr.model()->ipAddr(), QStringLiteral("10.0.0.3"));
    EXPECT_EQ(rowStatus(row), QStringLiteral("OFFLINE"));
    ASSERT_TRUE(waitReady(ctr, QStringLiteral("Foyer")));
    EXPECT_EQ(namedChild<QLabel>(&row, "labelDeviceNumber")->text(), QStringLiteral("3"));

    // An address that is not dotted IPv4 text is refused.
    LogCapture log;
    const auto comm = ctr.communicator();
    ctr.onIpAddrChanged(QStringLiteral("10.0.0.03"));
    EXPECT_EQ(ctr.communicator(), comm);
    EXPECT_EQ(ctr.model()->ipAddr(), QStringLiteral("10.0.0.3"));
    EXPECT_EQ(namedChild<QLineEdit>(&row, "editIPAddr")->text(), QStringLiteral("10.0.0.3"));
    EXPECT_TRUE(log.contains(QStringLiteral("is not a dotted IPv4 address")));
}

TEST_F(DeviceControllerTest, ARowDeletedBeforeItsControllerIsNeverReached)
{
    CtrDevice& ctr = place(QStringLiteral("10.0.0.2"));
    ASSERT_TRUE(waitReady(ctr));
    QSignalSpy inputLevels(&ctr, &CtrDevice::inputChannelLevelChanged);
    // The rack list deletes its rows before the rack releases the
    // controllers.
    rows.front().reset();
    EXPECT_EQ(ctr.view(), nullptr);
    // Queued levels, a read-back and the views it refreshes find no row.
    ASSERT_TRUE(waitUntil([&] { return inputLevels.count() > 0; }));
    ctr.onPresetIndexChanged(1);
    EXPECT_TRUE(waitUntil([&] { return ctr.preset() && ctr.preset()->name() == QLatin1String("Foyer"); }));
    ctr.setMuted(true);
    ctr.onDeviceStatus(0);
    ctr.onDeviceOnline(false);
    ctr.onIpAddrChanged(QString());
    EXPECT_FALSE(ctr.communicator());
}

TEST_F(DeviceControllerTest, CallsFromAnotherThreadStaySafeWhileTheGuiThreadReplacesTheLink)
{
    CtrDevice& ctr = place(QStringLiteral("10.0.0.2"));
    ASSERT_TRUE(waitReady(ctr));
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    // What the exchanges on the scene's work queues do per device, over and
    // over, while the GUI thread moves the device between addresses and has
    // its presets read back.
    // The worker runs until told to stop (bounded in time, not in rounds,
    // which a fast machine would spend before the GUI thread is done).
    std::thread worker([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(EXPECTED_WITHIN_MS);
        while (!stop && std::chrono::steady_clock::now() < deadline) {
            ctr.setChannelGain(32, -1.0f);
            ctr.setChannelDelay(33, 0.5f);
            if (const auto channel = ctr.findChannel(34))
                channel->nodes();
            ctr.takeError();
            ++rounds;
            std::this_thread::yield();
        }
    });
    // Each change waits for a round of the worker after it, so the calls
    // overlap however the two threads are scheduled.
    for (int i = 0; i < 10; ++i) {
        const int before = rounds.load();
        ctr.onIpAddrChanged(i % 2 ? QStringLiteral("10.0.0.2") : QStringLiteral("10.0.0.3"));
        ctr.onDeviceOnline(true);
        EXPECT_TRUE(waitUntil([&] { return rounds.load() > before; })) << i;
    }
    stop = true;
    worker.join();
    EXPECT_TRUE(ctr.communicator());
    EXPECT_TRUE(ctr.preset());
}

namespace {
// Preset-block requests the device received since its last reset.
std::size_t presetRequests(devsim::SimulatedDevice& target)
{
    return target.receivedSystemCommands(SYS_COMMAND_UPLOAD_PRESET).size();
}

// What a test's exchange waits at, on its queue's thread, until the test
// opens it; its Opener opens it on every way out of the test, so no queue
// is left waiting when the scene closes.
class ExchangeGate
{
public:
    void pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_opened.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }

    class Opener
    {
    public:
        explicit Opener(std::shared_ptr<ExchangeGate> gate) : m_gate(std::move(gate)) {}
        ~Opener() { m_gate->open(); }
        Opener(const Opener&) = delete;
        Opener& operator=(const Opener&) = delete;

    private:
        std::shared_ptr<ExchangeGate> m_gate;
    };

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

}  // namespace

TEST_F(DeviceControllerTest, MovingADeviceCutsItsOldAddressesReadBackShort)
{
    CtrDevice& ctr = place(QStringLiteral("10.0.0.2"));
    ASSERT_TRUE(waitReady(ctr));
    settleQueue(*device);
    silencePresetReads(*device);
    // A read-back of the running preset, as when the device comes online,
    // waiting ten times 800 ms for chunks that never come. Once cut short,
    // its exchange holds its link until the test lets it go: the row has
    // moved by then and the window has let the old communicator go, so the
    // link holds it last, every time.
    const auto gate = std::make_shared<ExchangeGate>();
    const ExchangeGate::Opener opener(gate);
    const auto readEnded = std::make_shared<std::atomic<bool>>(false);
    ASSERT_TRUE(ctr.postExchange([gate, readEnded](const tl::DeviceLink& link, const tl::WorkQueues::Job& job) {
        link.readPreset(job);
        *readEnded = true;
        gate->pass();
    }));
    ASSERT_TRUE(waitUntil([&] { return presetRequests(*device) >= 1; }));
    // A QObject of the GUI thread: it goes there.
    const auto released = std::make_shared<std::atomic<bool>>(false);
    const auto releasedAtHome = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(ctr.communicator().get(), &QObject::destroyed, [released, releasedAtHome] {
        *releasedAtHome = QThread::currentThread() == QCoreApplication::instance()->thread();
        *released = true;
    });
    ctr.onIpAddrChanged(QStringLiteral("10.0.0.3"));
    const std::size_t requestedBefore = presetRequests(*device);
    ASSERT_TRUE(waitUntil([&] { return readEnded->load(); }));
    EXPECT_FALSE(*released) << "the exchange still holds it";
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return released->load(); }));
    EXPECT_TRUE(*releasedAtHome) << "released on the queue's thread";
    // The new address's first online check comes two seconds later: the
    // old read-back, had it gone on, would have asked twice more by then.
    ASSERT_TRUE(waitReady(ctr, QStringLiteral("Foyer")));
    EXPECT_LE(presetRequests(*device), requestedBefore + 1) << "at most the one on its way";
}

TEST_F(DeviceControllerTest, AReadBackThatEndedBeforeAnAddressChangeOrItsControllersEndReachesNothing)
{
    CtrDevice& ctr = place(QStringLiteral("10.0.0.2"));
    ASSERT_TRUE(waitReady(ctr));
    const auto queues = AppContext::workQueues();
    // Choosing "Gallery": loaded and read back; the exchange ends and its
    // replies wait, queued, while the address changes.
    ctr.onPresetIndexChanged(2);
    ASSERT_TRUE(waitWithoutEvents([&] { return presetRequests(*device) > 0 && queues->pending() == 0; }));
    ctr.onIpAddrChanged(QStringLiteral("10.0.0.3"));
    // The replies have run once the window's turn has passed them.
    ASSERT_TRUE(homeTurnPassed(*queues));
    EXPECT_NE(rowPreset(*ctr.view()), QStringLiteral("Gallery")) << "the old address's preset";
    EXPECT_NE(ctr.model()->presetIndex(), 2);
    ASSERT_TRUE(waitReady(ctr, QStringLiteral("Foyer")));
    EXPECT_EQ(ctr.model()->presetIndex(), 0);

    // The same with the controller released: its replies find nothing.
    CtrDevice& second = place(QStringLiteral("10.0.0.2"));
    ASSERT_TRUE(waitReady(second, QStringLiteral("Gallery"))) << "the device runs what it was told";
    settleDevice(*device);
    second.onPresetIndexChanged(1);
    ASSERT_TRUE(waitWithoutEvents([&] { return presetRequests(*device) > 0 && queues->pending() == 0; }));
    controllers.pop_back();
    ASSERT_TRUE(homeTurnPassed(*queues));
}

TEST_F(DeviceControllerTest, ClosingTheSceneEndsADevicesExchangeWhoeverHoldsItsController)
{
    silencePresetReads(*device);
    // Held here, not by a rack of the scene, and its queues held too:
    // closing the scene still ends its exchanges.
    CtrDevice& ctr = place(QStringLiteral("10.0.0.2"));
    const auto queues = AppContext::workQueues();
    ASSERT_TRUE(waitUntil([&] { return presetRequests(*device) >= 1; }));
    // A preset chosen meanwhile waits behind the read-back.
    ctr.onPresetIndexChanged(2);
    settleDevice(*device);
    AppContext::closeScene();
    // Nothing runs or waits any more; left alone, the read-back would ask
    // for eight more seconds, then the choice would load its preset.
    EXPECT_TRUE(waitUntil([&] { return queues->pending() == 0; })) << queues->pending() << " exchanges left";
    const std::vector<devsim::LoggedPacket> sent = settleDevice(*device);
    std::size_t reads = 0;
    for (const Bytes& packet : commands(sent)) {
        const bool read = devsim::get32(&packet[6]) == devsim::KindSystem &&
                          devsim::get32(&packet[18]) == uint32_t(SYS_COMMAND_UPLOAD_PRESET);
        EXPECT_TRUE(read) << "after the close: kind " << devsim::get32(&packet[6]) << ", code or address "
                          << devsim::get32(&packet[18]);
        reads += read ? 1 : 0;
    }
    EXPECT_LE(reads, 1u) << "at most the request on its way at the close";
}

TEST_F(DeviceControllerTest, AnOnlineReportOnItsWayHomeWhenItsControllerGoesReachesNothing)
{
    CtrDevice& ctr = place(QStringLiteral("10.0.0.2"));
    RackDeviceItem& row = *ctr.view();
    // The communicator reports the device online from its polling thread;
    // the controller's slot for it waits in the event queue.
    tl::DeviceCommunicator* comm = ctr.communicator().get();
    std::thread([comm] { emit comm->deviceOnline(true); }).join();
    // The slot runs and hands the report to the window's turn of the
    // device replies; the controller goes before that turn comes.
    QCoreApplication::sendPostedEvents(&ctr, QEvent::MetaCall);
    const auto queues = AppContext::workQueues();
    controllers.pop_back();
    ASSERT_TRUE(homeTurnPassed(*queues));
    EXPECT_EQ(rowStatus(row), QStringLiteral("OFFLINE"));
    ASSERT_TRUE(waitUntil([&] { return queues->pending() == 0; }));
    // Since the device was placed: its polling only, no preset list read.
    EXPECT_TRUE(commands(settleDevice(*device)).empty());
}

TEST_F(DeviceControllerTest, SignalsOfTheCommunicatorAnAddressChangeReplacedNeverReachTheRow)
{
    CtrDevice& ctr = place(QStringLiteral("10.0.0.2"));
    ASSERT_TRUE(waitReady(ctr));
    RackDeviceItem& row = *ctr.view();
    row.setSysViewMode(tl::SysViewModes::Output);
    QSignalSpy inputLevels(&ctr, &CtrDevice::inputChannelLevelChanged);
    // Kept, so its signals can still come, as queued ones of a replaced
    // communicator do. Nothing answers at the new address: whatever the
    // row shows from now on comes from the old one.
    const std::shared_ptr<tl::DeviceCommunicator> old = ctr.communicator();
    ctr.onIpAddrChanged(QStringLiteral("10.0.0.9"));
    ASSERT_NE(ctr.communicator(), old);
    ASSERT_EQ(rowStatus(row), QStringLiteral("OFFLINE"));
    const auto queues = AppContext::workQueues();
    settleDevice(*device);

    emit old->deviceOnline(true);
    QToolButton* power = button(row, "buttonPower");
    const bool powerShown = power->isChecked();
    emit old->deviceStatusChanged(powerShown ? 0 : 8);
    constexpr float level = 0.625f;
    emit old->channelLevelChanged(32, level);
    emit old->channelLevelChanged(0, level);
    // Where the online report would be shown.
    ASSERT_TRUE(homeTurnPassed(*queues));

    EXPECT_EQ(rowStatus(row), QStringLiteral("OFFLINE")) << "online";
    EXPECT_EQ(power->isChecked(), powerShown) << "status";
    EXPECT_NE(namedChild<LevelIndicator>(&row, "meterOutput1")->value(), level) << "output level";
    // The new communicator's first check (two seconds after the move, on
    // the polling thread) may by now have reported the device offline,
    // which sets the inputs' levels to nothing: only the old level counts.
    for (const QList<QVariant>& reported : inputLevels)
        EXPECT_NE(reported.at(1).toFloat(), level) << "input level of channel " << reported.at(0).toInt();
    EXPECT_FALSE(ctr.isOnline());
    ASSERT_TRUE(waitUntil([&] { return queues->pending() == 0; }));
    EXPECT_TRUE(commands(settleDevice(*device)).empty());
}

TEST_F(DeviceControllerTest, ARetiredControllerHearsNoClickOfItsRow)
{
    CtrDevice& ctr = place(QStringLiteral("10.0.0.2"));
    ASSERT_TRUE(waitReady(ctr));
    RackDeviceItem& row = *ctr.view();
    // As when its row is emptied while an apply run still holds it.
    ctr.retire();
    const auto queues = AppContext::workQueues();
    settleDevice(*device);
    settleDevice(*other);

    QTest::mouseClick(button(row, "buttonMuteOutput1"), Qt::LeftButton);
    row.setSysViewMode(tl::SysViewModes::Polarity);
    QTest::mouseClick(button(row, "buttonPolarity1"), Qt::LeftButton);
    row.setViewMode(tl::SetupViewModes::Status);
    QTest::mouseClick(button(row, "buttonPower"), Qt::LeftButton);
    namedChild<QComboBox>(&row, "comboPreset")->setCurrentIndex(2);
    row.setSysViewMode(tl::SysViewModes::Gain);
    QTest::mouseClick(button(row, "buttonGain1"), Qt::LeftButton);
    row.setViewMode(tl::SetupViewModes::Input);
    QTest::mouseClick(namedChild<QPushButton>(&row, "buttonInputMixer1"), Qt::LeftButton);
    row.setViewMode(tl::SetupViewModes::Routing);
    QTest::mouseClick(button(row, "buttonRouting1"), Qt::LeftButton);
    onDialog = [](QDialog& dialog) {
        if (auto* address = dialog.findChild<IPCtrl*>())
            address->setText(QStringLiteral("10.0.0.3"));
    };
    namedChild<QAction>(&row, "actionEditIPAddress")->trigger();
    EXPECT_EQ(dialogsRun, 1) << "the address editor only";
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_EQ(ctr.model()->ipAddr(), QStringLiteral("10.0.0.2"));

    ASSERT_TRUE(waitUntil([&] { return queues->pending() == 0; }));
    EXPECT_TRUE(settledCommands(*device).empty());
    EXPECT_TRUE(settledCommands(*other).empty());
}

TEST_F(DeviceControllerTest, AStoppedExchangeSendsNothingItsFirstCommandIncluded)
{
    CtrDevice& ctr = place(QStringLiteral("10.0.0.2"));
    ASSERT_TRUE(waitReady(ctr));
    const auto queues = AppContext::workQueues();
    settleQueue(*device);
    // The exchange has started, with its link, when the device is moved
    // or removed; then it goes on to send.
    std::promise<void> cut;
    std::shared_future<void> wasCut = cut.get_future().share();
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    ASSERT_TRUE(ctr.postExchange([&, wasCut](const tl::DeviceLink& link, const tl::WorkQueues::Job& job) {
        started = true;
        wasCut.wait_for(std::chrono::milliseconds(EXPECTED_WITHIN_MS));
        tl::ChannelPEQ record = tl::makeChannelPEQ(0, 10);
        record.gain = -3.0f;
        EXPECT_EQ(tl::applyChannelToDevice(link, 0, record, job), tl::ChannelApplied::Stopped);
        link.setChannelValue(32, NodeGain, -1.0f);
        link.setBandParameter(0, 0, 1, 200.0f);
        EXPECT_FALSE(link.setGroup(3));
        EXPECT_FALSE(link.setChannelPeq(0, QByteArray(100, '\0'), job));
        EXPECT_FALSE(link.loadPreset(1, job));
        EXPECT_FALSE(link.readPresetsList(job));
        EXPECT_FALSE(link.readPreset(job));
        done = true;
    }));
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));
    LogCapture log;
    queues->cancel(QStringLiteral("10.0.0.2"));
    cut.set_value();
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
    EXPECT_TRUE(commands(settleQueue(*device)).empty());
    EXPECT_FALSE(log.levels().contains(Logger::Error)) << log.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(ctr.takeError());
}

TEST_F(DeviceControllerTest, WorkPostedForAnAddressNeverGetsTheCommunicatorOfTheNextOne)
{
    CtrDevice& ctr = place(QStringLiteral("10.0.0.2"));
    const auto first = ctr.communicator();
    ASSERT_TRUE(first);
    const auto stop = kl::parts::StopToken::stoppable();
    // What an exchange taken off the old address's queue after the move
    // would get.
    auto holder = std::make_shared<tl::DeviceLinkHolder>(&ctr);
    holder->setCommunicator(first, QStringLiteral("10.0.0.2"));
    EXPECT_EQ(holder->exchangeLink(QStringLiteral("10.0.0.2"), stop).communicator(), first);
    const auto moved = std::make_shared<tl::DeviceCommunicator>(QStringLiteral("10.0.0.3"), true, AppContext::deviceLinks());
    holder->setCommunicator(moved, QStringLiteral("10.0.0.3"));
    EXPECT_FALSE(holder->exchangeLink(QStringLiteral("10.0.0.2"), stop).communicator());
    EXPECT_EQ(holder->exchangeLink(QStringLiteral("10.0.0.3"), stop).communicator(), moved);
    holder->setCommunicator(nullptr, QString());
}

TEST_F(DeviceControllerTest, AReadBacksPresetReachesTheWindowOnlyWithItsReply)
{
    CtrDevice& ctr = place(QStringLiteral("10.0.0.2"));
    ASSERT_TRUE(waitReady(ctr));
    const auto shown = ctr.preset();
    const auto queues = AppContext::workQueues();
    // "Gallery" chosen, loaded and read back; its reply waits, queued.
    ctr.onPresetIndexChanged(2);
    ASSERT_TRUE(waitWithoutEvents([&] {
        return !device->receivedSystemCommands(SYS_COMMAND_UPLOAD_PRESET).empty() && queues->pending() == 0;
    }));
    EXPECT_EQ(ctr.preset(), shown);
    EXPECT_EQ(ctr.preset()->name(), QStringLiteral("Main Hall"))
        << "the window still has the preset its row and mutes were built from";
    EXPECT_EQ(rowPreset(*ctr.view()), QStringLiteral("Main Hall"));
    // An exchange posted now takes what the device runs.
    std::promise<QString> taken;
    ASSERT_TRUE(ctr.postExchange([&taken](const tl::DeviceLink& link, const tl::WorkQueues::Job&) {
        taken.set_value(link.preset() ? link.preset()->name() : QString());
    }));
    auto takenName = taken.get_future();
    ASSERT_EQ(takenName.wait_for(std::chrono::milliseconds(EXPECTED_WITHIN_MS)), std::future_status::ready);
    EXPECT_EQ(takenName.get(), QStringLiteral("Gallery"));
    ASSERT_TRUE(waitReady(ctr, QStringLiteral("Gallery")));
    EXPECT_EQ(ctr.preset()->name(), QStringLiteral("Gallery"));
}
