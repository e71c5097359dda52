// From choosing a device in the scan list to the strips of its uploaded
// preset on the screen, against a simulated device holding a large preset
// (every channel of the device, two inputs and six outputs, each with a
// 31-band PEQ), next to the bare
// block read of the same bytes over the same link. Both are run with the
// device answering at once and with a per-reply latency; the summary prints
// the ratio. Runs in a private network namespace (the protocol's fixed
// ports): started outside one, it starts itself again through
// scripts/netns-run.sh.

#include "bench/support/testnamespace.h"
#include "common/forms/formdeviceslist.h"
#include "common/forms/userprompts.h"
#include "common/parts/binaryuploader.h"
#include "common/parts/packetheader.h"
#include "devsim/devicerunner.h"
#include "kelvane/controllers/controllerpreset.h"
#include "kelvane/controllers/pollerpause.h"
#include "kelvane/kernel.h"
#include "kelvane/mainwindow.h"
#include "kelvane/parts/udpdevicecomm.h"
#include "tests/common/models/presetstream.h"

#include <QApplication>
#include <QHBoxLayout>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

QByteArray largePreset()
{
    PresetStream stream;
    stream.add(createPresetHeader("Large", DeviceM3xV, 2, 6, 0, 0, 0));
    for (int channel = 0; channel < 8; ++channel) {
        const int id = channel < 2 ? channel : 32 + channel - 2;
        stream.add(createChannelRecord(channel < 2 ? "In" : "Out", id))
            .add(createNodeRecord("Gain", NodeGain, -3.0f))
            .add(createNodeRecord("Delay", NodeDelay, 1.0f))
            .add(createNodeRecord("Mute", NodeMute, 0.0f))
            .add(createNodeRecord("Polarity", NodePolarity, 0.0f))
            .add(createPEQRecord("PEQ", 31))
            .add(createNodeRecord("Limiter", NodeLimiter, 0.0f));
    }
    return stream.bytes();
}

// The device and the window, made once for all runs.
struct Bench
{
    Bench()
    {
        devsim::DeviceConfig config;
        config.address = "10.0.0.2";
        config.deviceType = DeviceM3xV;
        device = &runner.addDevice(config);
        const QByteArray bytes = largePreset();
        preset.assign(bytes.begin(), bytes.end());
        device->setCurrentPreset(preset);
        runner.start();
        window = std::make_unique<MainWindow>();
        kl::Kernel::setMainWindow(window.get());
        UserPrompts::setWarner([](QWidget*, const QString& text) {
            std::fprintf(stderr, "warning: %s\n", qPrintable(text));
        });
        window->setScannerDialogRunner([this](FormDevicesList& dialog) {
            emit dialog.deviceChanged(QStringLiteral("10.0.0.2"));
            chosen = Clock::now();
            return int(QDialog::Accepted);
        });
    }
    ~Bench()
    {
        kl::Kernel::release();
        window.reset();
        kl::Kernel::setMainWindow(nullptr);
    }

    void setLatency(int ms)
    {
        device->clearFaults();
        if (ms > 0)
            device->addFault({devsim::Fault::Kind::Delay, 0, 0, -1, ms});
    }

    devsim::DeviceRunner runner;
    devsim::SimulatedDevice* device = nullptr;
    std::vector<uint8_t> preset;
    std::unique_ptr<MainWindow> window;
    Clock::time_point chosen;
};

Bench* bench = nullptr;
// Mean seconds per run by benchmark and latency, for the summary.
std::map<std::pair<int, int>, double> means;

// The preset that was open before has gone, a new one is open and its
// output strips are placed.
bool stripsShown(const std::weak_ptr<kl::controllers::ControllerPreset>& before)
{
    const auto preset = kl::Kernel::currentPreset();
    return preset && before.expired() &&
           bench->window->outputGroupBox()->findChildren<QHBoxLayout*>(QStringLiteral("channelLayout")).size() == 6;
}

void BM_ChooseToStrips(benchmark::State& state)
{
    bench->setLatency(static_cast<int>(state.range(0)));
    double total = 0;
    for (auto _ : state) {
        // Each run connects anew, as a second scan does.
        const std::weak_ptr<kl::controllers::ControllerPreset> before = kl::Kernel::currentPreset();
        bench->window->onActionScanDevices();
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!stripsShown(before) && Clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!stripsShown(before)) {
            state.SkipWithError("the preset's strips never came");
            break;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - bench->chosen).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bench->preset.size()));
    if (state.iterations())
        means[{0, static_cast<int>(state.range(0))}] = total / state.iterations();
}

void BM_BareBlockRead(benchmark::State& state)
{
    bench->setLatency(static_cast<int>(state.range(0)));
    if (!kl::Kernel::deviceComm())
        kl::Kernel::connectToDevice(DeviceM3xV, QStringLiteral("10.0.0.2"), DEVICE_COMMAND_PORT);
    const auto comm = kl::Kernel::deviceComm();
    const kl::controllers::PollerPause quiet;
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        kl::parts::BinaryUploader reader(SYS_COMMAND_UPLOAD_PRESET, comm.get(), comm->udpServer(), 10, 400);
        if (!reader.uploadData() || reader.data().size() != static_cast<int>(bench->preset.size())) {
            state.SkipWithError("the read failed");
            break;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bench->preset.size()));
    if (state.iterations())
        means[{1, static_cast<int>(state.range(0))}] = total / state.iterations();
}

// The part of the road that is no transfer: the bytes loaded into a new
// preset controller, which builds the strips.
void BM_LoadAndShowStrips(benchmark::State& state)
{
    const QByteArray bytes(reinterpret_cast<const char*>(bench->preset.data()), static_cast<int>(bench->preset.size()));
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!kl::Kernel::loadPresetFromMemory(bytes)) {
            state.SkipWithError("the preset did not load");
            break;
        }
        QCoreApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

BENCHMARK(BM_LoadAndShowStrips)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooseToStrips)->Arg(0)->Arg(2)->Arg(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareBlockRead)->Arg(0)->Arg(2)->Arg(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!runInTestNamespace(argc, argv, 16))
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kl::Kernel::setNetworkInterface(testNamespaceInterface());

    benchmark::Initialize(&argc, argv);
    Bench instance;
    bench = &instance;
    std::printf("preset: %zu bytes in chunks of %u\n", instance.preset.size(), instance.device->config().chunkSize);
    benchmark::RunSpecifiedBenchmarks();
    for (int latency : {0, 2, 5}) {
        const auto flow = means.find({0, latency});
        const auto bare = means.find({1, latency});
        if (flow != means.end() && bare != means.end())
            std::printf("reply latency %d ms: choose to strips %.2f ms, bare block read %.2f ms, ratio %.2f (goal 1.5)\n",
                        latency, flow->second * 1e3, bare->second * 1e3, flow->second / bare->second);
    }
    bench = nullptr;
    return 0;
}
