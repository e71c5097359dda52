// Moves a 1 MiB block from a simulated device through the block reader and
// compares its chunk rate with a bare request/reply loop over the same
// loopback sockets and threads, the ceiling of a stop-and-wait transfer.

#include "common/parts/binaryuploader.h"
#include "common/parts/commanddatarequest.h"
#include "devsim/devicerunner.h"
#include "common/parts/packetheader.h"
#include "common/parts/replymailbox.h"
#include "kelvane/parts/udpdevicecomm.h"
#include "common/parts/udpserver.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>

namespace {

constexpr uint32_t BlockSize = 1024 * 1024;
constexpr uint32_t ChunkSize = 2000;  // a data reply of 2034 bytes fits the receiver
constexpr uint32_t Chunks = (BlockSize + ChunkSize - 1) / ChunkSize + 1;  // with the final empty one

struct Link
{
    Link()
    {
        devsim::DeviceConfig config;
        config.address = "127.0.0.1";
        config.commandPort = 0;
        config.chunkSize = ChunkSize;
        device = &runner.addDevice(config);
        std::mt19937 generator(1);
        std::vector<uint8_t> block(BlockSize);
        for (auto& b : block)
            b = static_cast<uint8_t>(generator());
        device->setBlock(SYS_COMMAND_READ_FLASH, block);
        runner.start();
        comm = kl::parts::UdpDeviceComm::create("127.0.0.1", device->commandPort(), 0);
        device->setReplyPort(comm->udpServer()->localPort());
    }

    // Round trips of a data request and its reply, nothing else: returns
    // the number answered.
    uint32_t bareRoundTrips(uint32_t count)
    {
        auto mailbox = std::make_shared<kl::parts::ReplyMailbox>();
        auto connection = comm->udpServer()->messageReceived.connect(
            [mailbox](const std::string&, const std::vector<unsigned char>& data) {
                if (data.size() >= 22 && kl::parts::readU32(data.data() + PacketOffset::RequestId) == REQUEST_ID_CHUNKED_READ)
                    mailbox->put(data);
            });
        CommandDataRequest request(SYS_COMMAND_READ_FLASH, 0, CHUNKED_READ_SIZE);
        request.setRequestId(REQUEST_ID_CHUNKED_READ);
        std::vector<unsigned char> reply;
        uint32_t answered = 0;
        for (uint32_t i = 0; i < count; ++i) {
            request.setOffset((i % (Chunks - 1)) * ChunkSize);
            comm->sendCommand(&request);
            answered += mailbox->take(std::chrono::milliseconds(200), reply);
        }
        connection.disconnect();
        return answered;
    }

    devsim::DeviceRunner runner;
    devsim::SimulatedDevice* device = nullptr;
    std::shared_ptr<kl::parts::UdpDeviceComm> comm;
};

Link& link()
{
    static Link instance;
    return instance;
}

void BM_BareRequestReply(benchmark::State& state)
{
    Link& l = link();
    uint64_t answered = 0;
    for (auto _ : state)
        answered += l.bareRoundTrips(Chunks);
    state.counters["blocks_per_second"] = benchmark::Counter(static_cast<double>(answered), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareRequestReply)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlockReader1MiB(benchmark::State& state)
{
    Link& l = link();
    uint64_t blocks = 0;
    double ceilingSeconds = 0;
    for (auto _ : state) {
        kl::parts::BinaryUploader reader(SYS_COMMAND_READ_FLASH, l.comm.get(), l.comm->udpServer(), 10, 200);
        if (!reader.uploadData() || reader.data().size() != static_cast<int>(BlockSize)) {
            state.SkipWithError("block read failed");
            return;
        }
        blocks += Chunks;
        // The same number of bare round trips, timed alongside for the ratio.
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        l.bareRoundTrips(Chunks);
        ceilingSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["blocks_per_second"] = benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kIsRate);
    state.counters["ceiling_blocks_per_second"] = blocks / ceilingSeconds;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * BlockSize);
}
BENCHMARK(BM_BlockReader1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
