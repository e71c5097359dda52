// The device communicator's link, reply dispatch and polling against
// simulated devices; runs inside a test namespace.
#include "common/logging/runlog.h"
#include "tests/support/devicebarrier.h"
#include "tests/support/logcapture.h"
#include "tests/support/scopedenvironment.h"
#include "tests/support/testprinters.h"
#include "tests/trellane/parts/tlnettestsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <set>

using tl::DeviceCommunicator;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

int threadCount()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

}  // namespace

TEST(OnlineRule, HeardWithinTwoSecondsIsOnline)
{
    const auto now = Clock::now();
    const struct
    {
        std::optional<Clock::time_point> seen;
        bool online;
    } cases[] = {
        {now - milliseconds(1900), true},
        {now - milliseconds(2000), false},
        {now - milliseconds(11000), false},
        {now + milliseconds(5), true},  // heard after `now` was taken
        {std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceCommunicator::isOnline(c.seen, now), c.online);
}

TEST_F(DeviceLinkTest, OnlineAfterTwoSecondsStatusEveryFiveAndLevelsEveryFourHundredMilliseconds)
{
    device->resetStats();
    const auto created = Clock::now();
    RecordedCommunicator comm(QStringLiteral("10.0.0.2"), false, links());
    ASSERT_TRUE(comm->isValid());
    auto statusTimes = [&] { return arrivals(*device, SYS_COMMAND_STATUS); };
    ASSERT_TRUE(waitUntil([&] { return statusTimes().size() >= 2; }, 16000));

    const auto online = comm.online();
    ASSERT_EQ(online.size(), 1u);
    EXPECT_TRUE(online[0].first);
    EXPECT_GE(online[0].second - created, milliseconds(1950));
    EXPECT_LE(online[0].second - created, milliseconds(4500));

    const auto status = statusTimes();
    const auto levels = arrivals(*device, SYS_COMMAND_CHANNEL_RTA);
    // The replies to these requests reach the communicator on the scene
    // receiver's thread: once the device has handled a barrier (its
    // replies then sent) and the communicator has a reply the device sends
    // after that (channel 40, which the device never reports), they are
    // all there.
    settleDevice(*device);
    device->sendRaw(levelsReply(1, 1), "10.0.0.1");
    ASSERT_TRUE(waitUntil([&] {
        const auto heard = comm.levels();
        return std::any_of(heard.begin(), heard.end(), [](const auto& level) { return level.first == 40; });
    }));

    EXPECT_GE(status[0] - created, milliseconds(6950));
    EXPECT_LE(status[0] - created, milliseconds(9500));
    EXPECT_GE(status[1] - status[0], milliseconds(4800));
    EXPECT_LE(status[1] - status[0], milliseconds(6000));
    // The device's status word arrives once: it does not change.
    EXPECT_EQ(comm.statuses(), std::vector<int>{int(device->statusWord())});

    ASSERT_GE(levels.size(), 20u);
    EXPECT_LE(levels.front() - created, milliseconds(500));
    // A stalled thread (sanitizers, a busy machine) restarts the cadence
    // instead of bursting: the mean may exceed the period a little.
    EXPECT_GE(meanIntervalMs(levels), 390.0);
    EXPECT_LE(meanIntervalMs(levels), 460.0);
    // Every level reply reached the communicator, with levels that move.
    std::set<float> channel0;
    for (const auto& [channel, level] : comm.levels())
        if (channel == 0)
            channel0.insert(level);
    EXPECT_GT(channel0.size(), 5u);

    // Silenced, the device is reported offline by the next check.
    device->setSilent(true);
    ASSERT_TRUE(waitUntil([&] { return comm.online().size() == 2; }, 15000));
    EXPECT_FALSE(comm.online()[1].first);
}

TEST_F(DeviceLinkTest, TheFirstCheckReportsAnUnheardDeviceOffline)
{
    RecordedCommunicator comm(QStringLiteral("10.0.0.40"), false, links());
    ASSERT_TRUE(waitUntil([&] { return !comm.online().empty(); }));
    EXPECT_FALSE(comm.online()[0].first);
}

TEST_F(DeviceLinkTest, StatusRepliesSignalChangesOnlyAndLogTheDebugWord)
{
    LogCapture log;
    RecordedCommunicator comm(QStringLiteral("10.0.0.2"), true, links());
    std::vector<uint8_t> withDebug = systemReply(30, SYS_COMMAND_STATUS);
    devsim::put32(&withDebug[22], 5);
    devsim::put32(&withDebug[26], 7);
    for (const auto& reply : {statusReply(5), statusReply(5), withDebug, statusReply(6)})
        device->sendRaw(reply, "10.0.0.1");
    ASSERT_TRUE(waitUntil([&] { return comm.statuses().size() == 2; }));
    EXPECT_EQ(comm.statuses(), (std::vector<int>{5, 6}));
    EXPECT_EQ(log.messages().filter("Status debug was").size(), 1);
    EXPECT_TRUE(log.contains("10.0.0.2 Status debug was 0 now 7"));
}

TEST_F(DeviceLinkTest, LevelRepliesGiveNoMoreEntriesThanTheyHold)
{
    RecordedCommunicator comm(QStringLiteral("10.0.0.2"), true, links());
    const struct
    {
        int32_t count;
        std::size_t entries;
        std::size_t emitted;
    } cases[] = {{0, 2, 0}, {-1, 2, 0}, {3, 3, 3}, {4, 2, 2}, {0x7FFFFFFF, 2, 2}, {2, 5, 2}};
    std::size_t expected = 0;
    for (const auto& c : cases) {
        device->sendRaw(levelsReply(c.count, c.entries), "10.0.0.1");
        expected += c.emitted;
        ASSERT_TRUE(waitUntil([&] { return comm.levels().size() >= expected; })) << c.count;
    }
    // A last reply of one entry shows that nothing more was pending.
    device->sendRaw(levelsReply(1, 1), "10.0.0.1");
    ASSERT_TRUE(waitUntil([&] { return comm.levels().size() >= expected + 1; }));
    const auto levels = comm.levels();
    EXPECT_EQ(levels.size(), expected + 1);
    EXPECT_EQ(levels[1], (std::pair<int, float>{41, 0.1f}));
}

TEST_F(DeviceLinkTest, RepliesWithAStatusByteAreDroppedAndLoggedExceptTheTransferNotice)
{
    LogCapture log;
    RecordedCommunicator comm(QStringLiteral("10.0.0.2"), true, links());
    std::vector<uint8_t> refused = statusReply(9);
    devsim::put32(&refused[6], 0x00130005);
    std::vector<uint8_t> negative = statusReply(9);
    devsim::put32(&negative[6], 0xFFFF0005);
    const std::vector<uint8_t> notice = devsim::makePacket(18, 0x00150000, 0, 0);
    for (const auto& reply : {refused, negative, notice, statusReply(4)})
        device->sendRaw(reply, "10.0.0.1");
    ASSERT_TRUE(waitUntil([&] { return !comm.statuses().empty(); }));
    EXPECT_EQ(comm.statuses(), std::vector<int>{4});
    EXPECT_EQ(log.messages().filter("protocol error").size(), 2);
    EXPECT_TRUE(log.contains("DeviceCommunicator::onMessage protocol error 19"));
    EXPECT_TRUE(log.contains("DeviceCommunicator::onMessage protocol error -1"));
}

// The log file of a session: a reply that nothing waits for (the device's
// acknowledgement of a preset chosen in its row, say) is traced only when
// debug lines are asked for; at the default level it writes no line, so a
// device answering all day cannot fill the disk.
TEST_F(DeviceLinkTest, RepliesNothingWaitsForReachTheLogFileOnlyWhenDebugLinesAreAskedFor)
{
    RecordedCommunicator comm(QStringLiteral("10.0.0.2"), true, links());
    constexpr int loads = 10;
    uint32_t round = 0;
    for (const char* debug : {static_cast<const char*>(nullptr), "1"}) {
        SCOPED_TRACE(debug ? "debug lines asked for" : "default");
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("trellane.log"));
        {
            const ScopedEnvironment variable(RunLog::DEBUG_VARIABLE, debug);
            RunLog log(path);
            for (int i = 0; i < loads; ++i)
                comm->loadPreset(i % 3);
            // The device has handled the loads and sent each acknowledgement
            // before the barrier's marker; a status new in this round, sent
            // after them, comes after them through the one receiver.
            settleDevice(*device);
            const int status = int(100 + ++round);
            device->sendRaw(statusReply(uint32_t(status)), "10.0.0.1");
            ASSERT_TRUE(waitUntil([&] {
                const auto statuses = comm.statuses();
                return !statuses.empty() && statuses.back() == status;
            }));
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString trace = QStringLiteral("Unsupported system command %1").arg(SYS_COMMAND_LOAD_PRESET);
        const QStringList traces = lines.filter(trace);
        EXPECT_EQ(traces.size(), debug ? loads : 0) << lines.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(DeviceLinkTest, EachCommunicatorGetsOnlyItsOwnDevicesReplies)
{
    RecordedCommunicator firstSeen(QStringLiteral("10.0.0.2"), true, links());
    RecordedCommunicator secondSeen(QStringLiteral("10.0.0.3"), true, links());
    RecordedCommunicator sameSeen(QStringLiteral("10.0.0.2"), true, links());
    stranger->sendRaw(statusReply(3), "10.0.0.1");
    device->sendRaw(statusReply(2), "10.0.0.1");
    ASSERT_TRUE(waitUntil([&] { return !secondSeen.statuses().empty() && !firstSeen.statuses().empty(); }));
    ASSERT_TRUE(waitUntil([&] { return !sameSeen.statuses().empty(); }));
    EXPECT_EQ(firstSeen.statuses(), std::vector<int>{2});
    EXPECT_EQ(sameSeen.statuses(), std::vector<int>{2});
    EXPECT_EQ(secondSeen.statuses(), std::vector<int>{3});
}

TEST_F(DeviceLinkTest, AnAddressThatIsNotDottedIpv4GivesAnInvalidCommunicatorWithoutThreads)
{
    const int threads = threadCount();
    for (const char* address : {"10.0.0.300", "10.0.0.002", "", "device.local"}) {
        DeviceCommunicator comm(QString::fromLatin1(address), false, links());
        EXPECT_FALSE(comm.isValid()) << address;
        EXPECT_EQ(threadCount(), threads) << address;
    }
}

TEST_F(DeviceLinkTest, AFailedSendMarksTheErrorAndTheLink)
{
    LogCapture log;
    // No route leads to this address in the test namespace.
    DeviceCommunicator comm(QStringLiteral("192.0.2.1"), true, links());
    ASSERT_TRUE(comm.isValid());
    EXPECT_FALSE(comm.hasError());
    comm.identify();
    EXPECT_TRUE(comm.hasError());
    EXPECT_FALSE(comm.isValid());
    EXPECT_TRUE(log.contains("Failed to send command to device. Error"));
    EXPECT_TRUE(comm.takeError());
    EXPECT_FALSE(comm.hasError());
    EXPECT_FALSE(comm.takeError());
}

TEST_F(DeviceLinkTest, DestroyingManyPolledCommunicatorsDoesNotWaitForTheirPeriods)
{
    std::vector<std::unique_ptr<DeviceCommunicator>> comms;
    for (int i = 0; i < 64; ++i)
        comms.push_back(std::make_unique<DeviceCommunicator>(
            QStringLiteral("10.0.0.%1").arg(2 + i % 8), false, links()));
    // Destroyed during their first 2 s wait: waits that could not be cut
    // short would take minutes.
    const auto start = Clock::now();
    comms.clear();
    EXPECT_LT(Clock::now() - start, milliseconds(2000));
}

TEST_F(DeviceLinkTest, NoHandlerRunsOnACommunicatorBeingDestroyed)
{
    // The device floods level replies while communicators of its address
    // come and go; the sanitizers see any call into a destroyed one.
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        const auto reply = levelsReply(8, 8);
        while (flooding) {
            device->sendRaw(reply, "10.0.0.1");
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (int i = 0; i < 50; ++i) {
        RecordedCommunicator seen(QStringLiteral("10.0.0.2"), i % 2 == 0, links());
        EXPECT_TRUE(waitUntil([&] { return !seen.levels().empty(); }));
    }
    flooding = false;
    flood.join();
}
