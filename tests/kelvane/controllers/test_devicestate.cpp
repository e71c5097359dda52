// The device-state poller: reply decoding, its cadence and pause counted at
// a simulated device on loopback, power and identify, the preset-list read,
// its reply handlers after it has gone, and which edits an answer to the
// question after a silence settles.

#include "common/parts/commandsystem.h"
#include "common/parts/packetheader.h"
#include "kelvane/controllers/controllerdevicestate.h"
#include "kelvane/controllers/pollerpause.h"
#include "tests/support/linktestsupport.h"
#include "tests/support/logcapture.h"
#include "tests/support/testprinters.h"

#include <QSignalSpy>

#include <algorithm>
#include <optional>

using kl::Kernel;
using kl::controllers::ControllerDeviceState;

namespace {

std::vector<unsigned char> statusReply(std::size_t size, uint32_t kindWord, uint32_t code, uint32_t status,
                                       uint32_t reset = 0)
{
    std::vector<uint8_t> reply = devsim::makePacket(size, kindWord, 1, 0);
    devsim::put32(&reply[18], code);
    if (size >= 26)
        devsim::put32(&reply[22], status);
    if (size >= 30)
        devsim::put32(&reply[26], reset);
    return std::vector<unsigned char>(reply.begin(), reply.end());
}

std::vector<unsigned char> levelReply(uint32_t code, int32_t count, const std::vector<std::pair<uint32_t, float>>& pairs)
{
    std::vector<uint8_t> reply = devsim::makePacket(26 + 8 * pairs.size(), 5, 1, 0);
    devsim::put32(&reply[18], code);
    devsim::put32(&reply[22], static_cast<uint32_t>(count));
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        devsim::put32(&reply[26 + 8 * i], pairs[i].first);
        uint32_t bits;
        std::memcpy(&bits, &pairs[i].second, 4);
        devsim::put32(&reply[30 + 8 * i], bits);
    }
    return std::vector<unsigned char>(reply.begin(), reply.end());
}

using Clock = std::chrono::steady_clock;

// When the device received system commands of the given code, from `from`
// on, in order.
std::vector<Clock::time_point> arrivals(const devsim::SimulatedDevice& device, uint32_t code, Clock::time_point from)
{
    std::vector<Clock::time_point> times;
    for (const devsim::LoggedPacket& packet : device.receivedSystemCommands(code))
        if (packet.time >= from)
            times.push_back(packet.time);
    return times;
}

// Those of [from, to).
int countReceived(const devsim::SimulatedDevice& device, uint32_t code, Clock::time_point from, Clock::time_point to)
{
    const std::vector<Clock::time_point> times = arrivals(device, code, from);
    return static_cast<int>(std::count_if(times.begin(), times.end(), [to](Clock::time_point t) { return t < to; }));
}

// The first `count` arrivals of the code from `from` on, once they are
// there (fewer when they do not come).
std::vector<Clock::time_point> nextArrivals(const devsim::SimulatedDevice& device, uint32_t code,
                                            Clock::time_point from, std::size_t count)
{
    std::vector<Clock::time_point> times;
    waitUntil([&] {
        times = arrivals(device, code, from);
        return times.size() >= count;
    });
    times.resize(std::min(times.size(), count));
    return times;
}

// Waits out a window of the given length and returns its bounds.
std::pair<Clock::time_point, Clock::time_point> window(int ms)
{
    const auto from = Clock::now();
    waitUntil([] { return false; }, ms);
    return {from, Clock::now()};
}

class DeviceStateTest : public LinkFixture
{
protected:
    void connect(devsim::DeviceConfig config = devsim::DeviceConfig())
    {
        startLink(kl::parts::UdpDeviceComm::KEEP_ALIVE_PERIOD, config);
        Kernel::setDeviceComm(comm, 3);
        Kernel::createDeviceState();
        poller = Kernel::deviceState();
    }

    void TearDown() override
    {
        poller.reset();
        Kernel::release();
        LinkFixture::TearDown();
    }

    // Within the read's time-outs, with its log line and no list.
    void expectListReadFails()
    {
        LogCapture log;
        QSignalSpy lists(poller.get(), &ControllerDeviceState::presetList);
        const auto start = std::chrono::steady_clock::now();
        poller->loadPresetListFromDevice();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
        EXPECT_TRUE(lists.isEmpty());
        EXPECT_TRUE(log.contains(QStringLiteral("Failed to get presets list from device")));
        EXPECT_FALSE(poller->isPaused());
    }

    std::shared_ptr<ControllerDeviceState> poller;
};

}  // namespace

TEST(DeviceStateTexts, StateAndResetReason)
{
    const std::pair<uint32_t, const char*> states[] = {
        {0x00, "Unpowered"}, {0x01, "Power on"}, {0x03, "Powered"}, {0x0E, "Started"},
        {0x18, "Ready"},     {0x1F, "Ready"},    {0x3F, "Overtemp alarm!"}, {0x7F, "Overheat!!!"},
    };
    for (const auto& [state, text] : states)
        EXPECT_EQ(ControllerDeviceState::stateToString(state), QString::fromLatin1(text)) << state;
    const std::pair<uint32_t, const char*> reasons[] = {
        {0, "Unknown"},      {0x0001, "Power Up"}, {0x0100, "Wake Up"}, {0x0200, "Watchdog"}, {0x0300, "Software"},
        {0x0400, "User"},    {0x0500, "Brownout"}, {0x0600, "Unknown"}, {0x0700, "Unknown"},  {0xF8FF, "Power Up"},
    };
    for (const auto& [word, text] : reasons)
        EXPECT_EQ(ControllerDeviceState::resetReasonToString(word), QString::fromLatin1(text)) << word;
}

TEST(DeviceStateReplies, StatusRepliesSetStateAndResetStatus)
{
    LogCapture log;
    ControllerDeviceState poller;
    QSignalSpy states(&poller, &ControllerDeviceState::stateChanged);
    QSignalSpy resets(&poller, &ControllerDeviceState::debugPowerChanged);

    poller.onResponse(statusReply(26, 5, 1, 0x8F));
    ASSERT_EQ(states.size(), 1);
    EXPECT_EQ(states.takeFirst().at(0).toInt(), 0x0F);
    EXPECT_TRUE(log.contains(QStringLiteral("Status changed from Unpowered to Started")));
    EXPECT_TRUE(resets.isEmpty()) << "a 26-byte reply carries no reset status";

    poller.onResponse(statusReply(30, 5, 1, 0x0F, 0x200));
    ASSERT_EQ(resets.size(), 1);
    EXPECT_EQ(resets[0].at(0).toUInt(), 0u);
    EXPECT_EQ(resets[0].at(1).toUInt(), 0x200u);
    EXPECT_TRUE(log.contains(QStringLiteral("Reset status was changed from Unknown to Watchdog")));
    EXPECT_EQ(states.size(), 1) << "emitted whether or not the state changed";
    poller.onResponse(statusReply(30, 5, 1, 0x0F, 0x200));
    EXPECT_EQ(resets.size(), 1);

    for (const auto& bad : {statusReply(30, 0x00010005, 1, 0x1F), statusReply(30, 5, 16, 0x1F), statusReply(25, 5, 1, 0)}) {
        log.clear();
        poller.onResponse(bad);
        EXPECT_TRUE(log.contains(
            QStringLiteral("ControllerDeviceState::onResponse Invalid response received on SYS_COMMAND_STATUS")));
    }
    EXPECT_EQ(states.size(), 2);
}

TEST(DeviceStateReplies, LevelRepliesReachTheirSignals)
{
    LogCapture log;
    ControllerDeviceState poller;
    QSignalSpy channels(&poller, &ControllerDeviceState::channelLevelChanged);
    QSignalSpy limiters(&poller, &ControllerDeviceState::limiterLevelChanged);

    poller.onRTAResponse(levelReply(16, 2, {{0, 0.25f}, {33, 0.5f}}));
    ASSERT_EQ(channels.size(), 2);
    EXPECT_EQ(channels[1].at(0).toInt(), 33);
    EXPECT_FLOAT_EQ(channels[1].at(1).toFloat(), 0.5f);

    // A count larger than the datagram: only the pairs it holds.
    poller.onRTAResponse(levelReply(32, 5, {{34, 0.125f}}));
    ASSERT_EQ(limiters.size(), 1);
    EXPECT_EQ(limiters[0].at(0).toInt(), 34);

    log.clear();
    for (int32_t count : {0, -3})
        poller.onRTAResponse(levelReply(16, count, {{0, 1.0f}}));
    EXPECT_EQ(channels.size(), 2);
    EXPECT_TRUE(log.messages().isEmpty()) << "count below 1: nothing at all";

    poller.onRTAResponse(levelReply(15, 1, {{0, 1.0f}}));
    EXPECT_TRUE(log.contains(QStringLiteral("Invalid response on SYS_COMMAND_CHANNEL_RTA")));
    EXPECT_EQ(channels.size() + limiters.size(), 3);
}

TEST_F(DeviceStateTest, CadenceBeforeAndAfterTheDeviceStarts)
{
    devsim::DeviceConfig config;
    config.statusWord = 0;  // unpowered
    config.powerStepMs = 100;
    connect(config);

    // Not started: status every 200 ms, no levels.
    const std::vector<Clock::time_point> before = nextArrivals(*device, SYS_COMMAND_STATUS, Clock::now(), 8);
    ASSERT_EQ(before.size(), 8u);
    EXPECT_GE(meanIntervalMs(before), 190.0);
    EXPECT_LE(meanIntervalMs(before), 250.0);
    EXPECT_EQ(countReceived(*device, SYS_COMMAND_CHANNEL_RTA, before.front(), before.back()), 0);

    // Not powered: the power button switches it on, and the device walks up
    // to started and ready.
    poller->onPowerClicked();
    ASSERT_TRUE(waitUntil([&] { return device->stats().systemCommands[SYS_COMMAND_POWER_ON] == 1; }));
    ASSERT_TRUE(waitUntil([&] { return device->stats().systemCommands[SYS_COMMAND_CHANNEL_RTA] >= 1; }));

    // Started: status every 400 ms, both levels every 200 ms. The means tell
    // these from a slower turn (300 ms would give 600 and 300).
    const auto started = Clock::now();
    const std::vector<Clock::time_point> status = nextArrivals(*device, SYS_COMMAND_STATUS, started, 6);
    const std::vector<Clock::time_point> channelLevels = nextArrivals(*device, SYS_COMMAND_CHANNEL_RTA, started, 11);
    ASSERT_EQ(status.size(), 6u);
    ASSERT_EQ(channelLevels.size(), 11u);
    EXPECT_GE(meanIntervalMs(status), 380.0);
    EXPECT_LE(meanIntervalMs(status), 500.0);
    EXPECT_GE(meanIntervalMs(channelLevels), 190.0);
    EXPECT_LE(meanIntervalMs(channelLevels), 250.0);
    // Each turn asks for the limiters' levels after the channels'.
    EXPECT_EQ(countReceived(*device, SYS_COMMAND_LIMITER_RTA, channelLevels.front(), channelLevels.back()), 10);

    // Powered now: the button switches it off, and level polling stops.
    QObject receiver;
    std::optional<int> shownState;
    QObject::connect(poller.get(), &ControllerDeviceState::stateChanged, &receiver,
                     [&shownState](int state) { shownState = state; });
    poller->onPowerClicked();
    ASSERT_TRUE(waitUntil([&] { return device->stats().systemCommands[SYS_COMMAND_POWER_OFF] == 1; }));
    EXPECT_EQ(device->stats().systemCommands[SYS_COMMAND_POWER_ON], 1);
    // The poller has taken a status reply of the switched-off device once
    // its state reaches this thread (emitted after the reply was taken).
    ASSERT_TRUE(waitUntil([&] { return shownState && (*shownState & 0x1F) == 0; }));
    // A request of the test's own, sent now through the poller's socket,
    // marks the turns that began after that: the poller's first status poll
    // the device logs behind it went out later, and from there on no turn
    // asks for levels. The turn that was running may still ask once.
    CommandSystem marker(SYS_COMMAND_STATUS);
    comm->sendRequest(&marker, [](const std::vector<unsigned char>&) {});
    const auto statusPollsAfterMarker = [&] {
        std::vector<Clock::time_point> times;
        bool marked = false;
        for (const devsim::LoggedPacket& packet : device->receivedSystemCommands(SYS_COMMAND_STATUS)) {
            if (marked)
                times.push_back(packet.time);
            else
                marked = devsim::get32(&packet.bytes[10]) == marker.requestId();
        }
        return times;
    };
    std::vector<Clock::time_point> off;
    ASSERT_TRUE(waitUntil([&] {
        off = statusPollsAfterMarker();
        return off.size() >= 4;
    }));
    for (uint32_t code : {SYS_COMMAND_CHANNEL_RTA, SYS_COMMAND_LIMITER_RTA})
        EXPECT_EQ(countReceived(*device, code, off.front(), off.back()), 0) << code;
}

TEST_F(DeviceStateTest, PausedPollerSendsNothingAndPausesNest)
{
    connect();
    ASSERT_TRUE(waitUntil([&] { return device->stats().systemCommands[SYS_COMMAND_CHANNEL_RTA] >= 1; }));
    {
        const kl::controllers::PollerPause transfer;
        const kl::controllers::PollerPause firmware;
        // Polls sent before the pause took hold have arrived once this
        // request is answered (one socket, in order).
        ASSERT_TRUE(roundTrip());
        const auto paused = window(1500);
        for (uint32_t code : {SYS_COMMAND_STATUS, SYS_COMMAND_CHANNEL_RTA, SYS_COMMAND_LIMITER_RTA})
            EXPECT_EQ(countReceived(*device, code, paused.first, paused.second), 0) << code;
        poller->setPaused(false);  // one of two pauses ended: still paused
        const auto stillPaused = window(500);
        EXPECT_EQ(countReceived(*device, SYS_COMMAND_STATUS, stillPaused.first, stillPaused.second), 0);
        poller->setPaused(true);
    }
    // Resumes at once, not after the paused turn.
    const auto resumed = Clock::now();
    ASSERT_TRUE(waitUntil([&] { return countReceived(*device, SYS_COMMAND_STATUS, resumed, Clock::now()) >= 1; }, 700));
}

TEST_F(DeviceStateTest, IdentifyAndUnansweredRequestsDoNotPileUp)
{
    connect();
    poller->onIdentifyDevice();
    ASSERT_TRUE(waitUntil([&] { return device->stats().systemCommands[SYS_COMMAND_IDENTIFY] == 1; }));

    // A silent device: every request waits for its reply until it expires.
    device->setSilent(true);
    std::size_t most = 0;
    waitUntil(
        [&] {
            most = std::max(most, comm->pendingRequestCount());
            return false;
        },
        3000);
    // About a second of requests at the started pace, plus what the sweep
    // has not reached yet.
    EXPECT_LE(most, 20u);
    EXPECT_GE(most, 3u);
}

TEST_F(DeviceStateTest, AReplyAfterThePollerHasGoneCallsNothing)
{
    LogCapture log;
    connect();
    device->addFault({devsim::Fault::Kind::Delay, SYS_COMMAND_STATUS, 0, -1, 300});
    ASSERT_TRUE(waitUntil([&] { return device->stats().systemCommands[SYS_COMMAND_STATUS] >= 2; }));
    // The status replies are on their way while the poller goes.
    poller.reset();
    Kernel::createDeviceState();
    ASSERT_TRUE(waitUntil([&] { return comm->pendingRequestCount() == 0; }));
    device->clearFaults();
    EXPECT_FALSE(log.contains(QStringLiteral("exception")));
}

TEST_F(DeviceStateTest, PresetListRead)
{
    connect();
    for (const auto& [index, name] : {std::pair<int, const char*>{0, "Hall"}, {1, "Stage"}, {2, "Bar"}})
        device->setStoredPreset(index, {name, {}});
    device->setCurrentPresetIndex(1);
    QSignalSpy lists(poller.get(), &ControllerDeviceState::presetList);
    poller->loadPresetListFromDevice();
    ASSERT_EQ(lists.size(), 1) << "emitted at once, on this thread";
    const QStringList names = lists[0].at(0).toStringList();
    ASSERT_EQ(names.size(), device->config().presetSlots);
    EXPECT_EQ(names.mid(0, 4), QStringList({QStringLiteral("Hall"), QStringLiteral("Stage"), QStringLiteral("Bar"), QString()}));
    EXPECT_EQ(lists[0].at(1).toInt(), 1);
    EXPECT_FALSE(poller->isPaused());
}

TEST_F(DeviceStateTest, PresetListReadFromASilentDeviceFails)
{
    connect();
    device->setSilent(true);
    expectListReadFails();
}

TEST_F(DeviceStateTest, PresetListPastItsCapFails)
{
    devsim::DeviceConfig config;
    config.presetSlots = int(ControllerDeviceState::MAX_PRESET_LIST_SIZE / 64) + 1;
    config.chunkSize = 2000;  // the largest chunk whose reply fits the receiver
    connect(config);
    LogCapture log;
    expectListReadFails();
    EXPECT_TRUE(log.contains(QStringLiteral("exceeds")));
}

TEST_F(DeviceStateTest, ADeviceSilentForAbout2sIsReportedOnceAndAPauseDoesNotCount)
{
    connect();
    LogCapture log;
    QObject receiver;
    int reports = 0;
    QObject::connect(poller.get(), &ControllerDeviceState::deviceNotAnswering, &receiver, [&] { ++reports; });
    ASSERT_TRUE(waitUntil([&] { return device->stats().systemCommands[SYS_COMMAND_STATUS] >= 2; }));

    // A pause (a list read, a firmware transfer) longer than that, begun
    // while a status poll waits for its answer: the wait stops with the
    // polling, so the device, answering again as polling resumes, is never
    // reported. A round whose pause took hold too late to tell (a machine
    // so loaded that the poll had waited about 2 s by then) is run again.
    bool told = false;
    for (int attempt = 0; attempt < 3 && !told; ++attempt) {
        device->setSilent(true);
        const auto silenced = Clock::now();
        const std::vector<Clock::time_point> unanswered = nextArrivals(*device, SYS_COMMAND_STATUS, silenced, 1);
        ASSERT_EQ(unanswered.size(), 1u);
        {
            const kl::controllers::PollerPause pause;
            told = Clock::now() - unanswered[0] < std::chrono::milliseconds(1500);
            window(2500);
            device->setSilent(false);
        }
        const auto resumed = Clock::now();
        ASSERT_EQ(nextArrivals(*device, SYS_COMMAND_STATUS, resumed, 8).size(), 8u);
        QCoreApplication::processEvents();
        if (told) {
            EXPECT_EQ(reports, 0);
            EXPECT_FALSE(log.contains(QStringLiteral("The device does not answer")));
        }
        reports = 0;
        log.clear();
    }
    ASSERT_TRUE(told) << "no pause took hold while a status poll was awaited";

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const auto silenced = Clock::now();
        device->setSilent(true);
        ASSERT_TRUE(waitUntil([&] { return reports == round; }));
        const auto reported = Clock::now();
        Clock::time_point lastAnswered{};
        for (const devsim::LoggedPacket& poll : device->receivedSystemCommands(SYS_COMMAND_STATUS))
            if (poll.time < silenced)
                lastAnswered = poll.time;
        EXPECT_GE(reported - lastAnswered, std::chrono::milliseconds(1950));
        // Polling goes on as before, without a second report.
        ASSERT_EQ(nextArrivals(*device, SYS_COMMAND_STATUS, reported, 4).size(), 4u);
        QCoreApplication::processEvents();
        EXPECT_EQ(reports, round);
        EXPECT_EQ(log.messages().filter(QStringLiteral("The device does not answer")).size(), round);

        // The next status reply ends it.
        device->setSilent(false);
        ASSERT_TRUE(waitUntil(
            [&] { return log.messages().filter(QStringLiteral("The device answers again")).size() == round; }));
    }
}

// Connecting elsewhere, or nowhere, ends what the previous device reported:
// levelsUnknown follows every level of it, and its replies still on their
// way when it was let go (its communicator kept alive meanwhile) light
// nothing afterwards.
TEST_F(DeviceStateTest, NoLevelOfAReplacedDeviceFollowsLevelsUnknown)
{
    connect();
    QObject receiver;
    QStringList events;
    QObject::connect(poller.get(), &ControllerDeviceState::channelLevelChanged, &receiver,
                     [&] { events << QStringLiteral("level"); });
    QObject::connect(poller.get(), &ControllerDeviceState::levelsUnknown, &receiver,
                     [&] { events << QStringLiteral("unknown"); });
    ASSERT_TRUE(waitUntil([&] { return events.contains(QStringLiteral("level")); }));
    // Replies held back, still within the poll's reply time-out.
    device->addFault({devsim::Fault::Kind::Delay, SYS_COMMAND_CHANNEL_RTA, 0, -1,
                      int(ControllerDeviceState::REPLY_TIMEOUT.count() * 6 / 10)});
    const int asked = device->stats().systemCommands[SYS_COMMAND_CHANNEL_RTA];
    ASSERT_TRUE(waitUntil([&] { return device->stats().systemCommands[SYS_COMMAND_CHANNEL_RTA] >= asked + 2; }));
    Kernel::setDeviceComm(nullptr, -1);
    {
        // Holds the poller: a poll it took the communicator for before that
        // has gone out by now, so it is counted as waiting below.
        const kl::controllers::PollerPause hold;
        // The held-back replies came (none is waited for any more). A
        // handler may still be running for the last of them: the answer to
        // a later request comes after it has returned.
        ASSERT_TRUE(waitUntil([&] { return comm->pendingRequestCount() == 0; }));
        ASSERT_TRUE(roundTrip());
    }
    // What they queued is handled.
    QCoreApplication::processEvents();
    ASSERT_TRUE(events.contains(QStringLiteral("unknown")));
    EXPECT_EQ(events.last(), QStringLiteral("unknown")) << events.join(QLatin1Char(' ')).toStdString();
}

// An answer settles the edits it was asked about and no others: once they
// were dropped (another preset) the ticket given with them takes nothing,
// not even edits announced later, which their own ticket settles.
TEST_F(DeviceStateTest, AnAnswerSettlesOnlyTheEditsItWasAskedAbout)
{
    connect();
    QObject receiver;
    int reports = 0;
    int announcements = 0;
    QObject::connect(poller.get(), &ControllerDeviceState::deviceNotAnswering, &receiver, [&] { ++reports; });
    QObject::connect(poller.get(), &ControllerDeviceState::answersAgainAfterEdits, &receiver,
                     [&] { ++announcements; });
    // Edited during a silence, then answered again.
    const auto editInSilence = [&](uint32_t address, uint32_t valueBits) {
        const int reported = reports;
        const int announced = announcements;
        device->setSilent(true);
        poller->noteParameterSent(address, valueBits);
        ASSERT_TRUE(waitUntil([&] { return reports > reported; }));
        device->setSilent(false);
        ASSERT_TRUE(waitUntil([&] { return announcements > announced; }));
    };

    ASSERT_NO_FATAL_FAILURE(editInSilence(0x40200000, 1));
    const auto first = poller->announcedEdits();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->count, 1u);
    poller->forgetEdits();
    EXPECT_FALSE(poller->announcedEdits());

    ASSERT_NO_FATAL_FAILURE(editInSilence(0x40210000, 2));
    const auto second = poller->announcedEdits();
    ASSERT_TRUE(second);
    EXPECT_TRUE(poller->settleAnnouncedEdits(first->ticket).empty());
    const std::vector<kl::controllers::UnconfirmedEdits::Edit> settled = poller->settleAnnouncedEdits(second->ticket);
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_EQ(settled[0].address, 0x40210000u);
    EXPECT_EQ(settled[0].valueBits, 2u);
    EXPECT_FALSE(poller->announcedEdits());
}
