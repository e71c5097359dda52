// Hundreds of placed devices: as many simulated devices and polled device
// communicators as a scene holds, with discovery and the scene's receiver,
// for a fixed time (--seconds N, default 10). Prints for each size the
// threads and file descriptors of the process (with the simulator's one
// thread and its sockets counted apart), datagrams per second each way,
// replies lost (the kernel's UDP receive errors in the namespace, and
// replies the simulator sent that did not reach a communicator), the CPU
// the program side used (in cores) and the time to destroy all
// communicators. Runs itself inside a test namespace.

#include "bench/support/testnamespace.h"
#include "common/parts/packetheader.h"
#include "common/parts/udpserver.h"
#include "devsim/broadcastlistener.h"
#include "devsim/devicerunner.h"
#include "devsim/udpcounters.h"
#include "trellane/parts/devicecommunicator.h"
#include "trellane/parts/networkscanner.h"
#include "trellane/parts/replyrouter.h"

#include <QCoreApplication>
#include <QDir>

#include <benchmark/benchmark.h>

#include <boost/asio/ip/address_v4.hpp>

#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int g_seconds = 10;

int entriesIn(const char* folder)
{
    return static_cast<int>(QDir(QString::fromLatin1(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double threadCpuSeconds(pthread_t thread)
{
    clockid_t clock;
    timespec time{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &time) != 0)
        return 0;
    return time.tv_sec + time.tv_nsec / 1e9;
}

// What the simulated devices counted, summed.
struct Traffic
{
    long requests = 0;     // datagrams the devices took (polls and commands)
    long replies = 0;      // datagrams they sent back
    long levelReplies = 0;
    long statusReplies = 0;
};

Traffic traffic(const std::vector<devsim::SimulatedDevice*>& devices)
{
    Traffic sum;
    for (auto* device : devices) {
        const devsim::DeviceStats stats = device->stats();
        sum.requests += stats.discoveryPolls + stats.keepAlives;
        for (const auto& [code, count] : stats.systemCommands)
            sum.requests += count;
        sum.replies += stats.pollRepliesSent;
        for (const auto& [code, count] : stats.systemRepliesSent)
            sum.replies += count;
        const auto level = stats.systemRepliesSent.find(SYS_COMMAND_CHANNEL_RTA);
        sum.levelReplies += level == stats.systemRepliesSent.end() ? 0 : level->second;
        const auto status = stats.systemRepliesSent.find(SYS_COMMAND_STATUS);
        sum.statusReplies += status == stats.systemRepliesSent.end() ? 0 : status->second;
    }
    return sum;
}

void BM_PlacedDevices(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int baseThreads = entriesIn("/proc/self/task");
    const int baseFds = entriesIn("/proc/self/fd");

    // The simulator: one thread, a socket per device and the listener of
    // discovery polls.
    devsim::DeviceRunner runner;
    devsim::BroadcastListener listener(runner.io());
    std::vector<devsim::SimulatedDevice*> devices;
    const uint32_t first = boost::asio::ip::make_address_v4("10.0.0.2").to_uint();
    for (int i = 0; i < count; ++i) {
        devsim::DeviceConfig config;
        config.address = boost::asio::ip::address_v4(first + static_cast<uint32_t>(i)).to_string();
        config.deviceType = static_cast<uint32_t>(i % 3);
        config.scaleMode = true;
        devices.push_back(&runner.addDevice(config));
        listener.addDevice(*devices.back());
    }
    std::thread simulator([&runner] { runner.run(); });
    const int simulatorThreads = 1;
    const int simulatorFds = count + 1;

    // The program side: discovery, the scene's receiver and its routing, one
    // polled communicator per device.
    auto scanner = std::make_shared<tl::NetworkScanner>(testNamespaceInterface());
    boost::asio::io_context sceneIo;
    auto receiver = std::make_shared<kl::parts::UdpServer>(sceneIo, HOST_REPLY_PORT);
    std::atomic<long> receivedLevels{0}, receivedStatus{0};
    receiver->messageReceived.connect([&](const std::string&, const std::vector<unsigned char>& data) {
        if (data.size() < 22)
            return;
        const uint32_t code = kl::parts::readU32(data.data() + PacketOffset::Code);
        if (code == SYS_COMMAND_CHANNEL_RTA)
            ++receivedLevels;
        else if (code == SYS_COMMAND_STATUS)
            ++receivedStatus;
    });
    auto router = tl::ReplyRouter::create(receiver);
    std::thread sceneThread([&sceneIo] { sceneIo.run(); });

    std::atomic<long> gotLevels{0};
    QObject counter;
    std::vector<std::unique_ptr<tl::DeviceCommunicator>> comms;
    const uint32_t firstChannel = devsim::DeviceConfig().levelChannels.front();
    for (auto* device : devices) {
        comms.push_back(std::make_unique<tl::DeviceCommunicator>(
            QString::fromStdString(device->config().address), false, tl::DeviceLinks{router, scanner}));
        QObject::connect(comms.back().get(), &tl::DeviceCommunicator::channelLevelChanged, &counter,
                         [&gotLevels, firstChannel](int channel, float) {
                             if (channel == static_cast<int>(firstChannel))
                                 ++gotLevels;
                         }, Qt::DirectConnection);
    }

    for (auto _ : state) {
        // Counted from here on: replies to the first requests may have come
        // before a communicator's counter was connected.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const long errorsBefore = devsim::udpReceiveErrors();
        const Traffic before = traffic(devices);
        const long receivedBefore = receivedLevels + receivedStatus;
        const long levelsBefore = receivedLevels;
        const long gotBefore = gotLevels;
        const double cpuBefore = processCpuSeconds() - threadCpuSeconds(simulator.native_handle());
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(g_seconds));
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = processCpuSeconds() - threadCpuSeconds(simulator.native_handle()) - cpuBefore;
        const Traffic during = traffic(devices);
        const int threads = entriesIn("/proc/self/task");
        const int fds = entriesIn("/proc/self/fd");

        // Replies still on their way arrive before the counts are compared.
        for (auto* device : devices)
            device->setSilent(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const Traffic total = traffic(devices);
        const long kernelLost = devsim::udpReceiveErrors() - errorsBefore;
        const long notReceived = (total.levelReplies + total.statusReplies - before.levelReplies -
                                  before.statusReplies) -
                                 (receivedLevels + receivedStatus - receivedBefore);
        const long notRouted = (receivedLevels - levelsBefore) - (gotLevels - gotBefore);

        const auto teardownStart = Clock::now();
        comms.clear();
        const double teardownMs = std::chrono::duration<double, std::milli>(Clock::now() - teardownStart).count();
        state.SetIterationTime(elapsed);

        const int programThreads = threads - baseThreads - simulatorThreads;
        const int programFds = fds - baseFds - simulatorFds;
        const double toDevices = (during.requests - before.requests) / elapsed;
        const double toHost = (during.replies - before.replies) / elapsed;
        state.counters["threads"] = programThreads;
        state.counters["fds"] = programFds;
        state.counters["to_devices/s"] = toDevices;
        state.counters["to_host/s"] = toHost;
        state.counters["lost_kernel"] = kernelLost;
        state.counters["lost_unrouted"] = notReceived + notRouted;
        state.counters["cpu_cores"] = cpu / elapsed;
        state.counters["teardown_ms"] = teardownMs;
        std::cout << count << " devices and communicators, " << elapsed << " s:\n"
                  << "  threads " << programThreads << ", file descriptors " << programFds
                  << " (besides the simulator's " << simulatorThreads << " thread and " << simulatorFds
                  << " sockets)\n"
                  << "  datagrams per second: " << toDevices << " to the devices, " << toHost << " to the program\n"
                  << "  replies lost: " << kernelLost << " by the kernel (drops at port 13105: "
                  << devsim::udpSocketCounters(HOST_REPLY_PORT).drops << ", 13106: " << devsim::udpSocketCounters(HOST_POLL_REPLY_PORT).drops << "), "
                  << notReceived << " sent but not received, " << notRouted << " received but not routed\n"
                  << "  CPU of the program side: " << cpu / elapsed << " cores\n"
                  << "  destroying all communicators: " << teardownMs << " ms" << std::endl;
    }

    scanner.reset();
    sceneIo.stop();
    sceneThread.join();
    router.reset();
    receiver.reset();
    runner.stop();
    simulator.join();
}
BENCHMARK(BM_PlacedDevices)->Arg(256)->Arg(1024)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Discovery broadcasts: only ever inside a namespace of our own.
    if (!runInTestNamespace(argc, argv, 1024))
        return 1;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            g_seconds = std::max(1, std::atoi(argv[++i]));
        else
            args.push_back(argv[i]);
    }
    int remaining = static_cast<int>(args.size());
    QCoreApplication app(remaining, args.data());
    benchmark::Initialize(&remaining, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
