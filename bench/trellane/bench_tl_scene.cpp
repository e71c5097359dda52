// Opening and closing a scene of 256 placed devices in 8 racks and 32
// groups, read from scene-file bytes, with as many simulated devices
// answering discovery, each running a preset. Reports per run (the worst
// of the runs):
//   parse_ms      reading the bytes into a scene model alone;
//   open_ms       the open on the GUI thread (parse, controllers, frames,
//                 and the first slice of device rows);
//   online_ms     from the open until every row shows ONLINE with its
//                 preset read back;
//   stall_ms      the GUI thread's longest stall (a 5 ms timer's largest
//                 lateness) from the open until all are online, leaving
//                 out the open itself (open_ms) and the stalls in which a
//                 device's preset list or preset was read back;
//   readback_ms   the longest stall that held such read-backs (they block
//                 the GUI thread by design, one device's list and preset
//                 in a row);
//   readbacks     read-backs that ended in that time (lists and presets);
//   close_ms      the close (receiver thread joined, controllers, frames,
//                 rows, communicators and widgets gone);
//   discovered    the rows of the scene's discovered-devices list.
// Runs itself inside a test namespace with 256 device addresses.

#include "bench/support/testnamespace.h"
#include "bench/support/widgetbenchmain.h"
#include "common/forms/userprompts.h"
#include "devsim/broadcastlistener.h"
#include "devsim/devicerunner.h"
#include "tests/trellane/controllers/devicepresets.h"
#include "trellane/controllers/appcontext.h"
#include "trellane/controllers/ctrdevice.h"
#include "trellane/controllers/ctrrack.h"
#include "trellane/controllers/ctrscene.h"
#include "trellane/mainwindow.h"
#include "trellane/models/channelpeq.h"
#include "trellane/models/modeldevice.h"
#include "trellane/models/modelgroup.h"
#include "trellane/models/modelrack.h"
#include "trellane/models/modelscene.h"
#include "trellane/models/scenefile.h"
#include "trellane/parts/devicecommunicator.h"
#include "trellane/widgets/deviceslist.h"
#include "trellane/widgets/rackdeviceitem.h"
#include "trellane/widgets/scenewidget.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <boost/asio/ip/address_v4.hpp>

#include <algorithm>
#include <chrono>
#include <set>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DEVICES = 256;
constexpr int RACKS = 8;
constexpr int GROUPS = 32;
const uint32_t firstAddress = boost::asio::ip::make_address_v4("10.0.0.2").to_uint();

std::string deviceAddress(int index)
{
    return boost::asio::ip::address_v4(firstAddress + static_cast<uint32_t>(index)).to_string();
}

QByteArray sceneOf256Devices()
{
    tl::ModelScene scene;
    const int perRack = DEVICES / RACKS;
    QStringList ids;
    for (int r = 0; r < RACKS; ++r) {
        auto rack = std::make_shared<tl::ModelRack>(QStringLiteral("Rack %1").arg(r + 1), perRack);
        for (int d = 0; d < perRack; ++d) {
            const int index = r * perRack + d;
            auto device = std::make_shared<tl::ModelDevice>(QStringLiteral("M33P: Amp %1").arg(index + 1), d);
            device->setType(1);
            device->setIpAddr(QString::fromStdString(deviceAddress(index)));
            device->setPresetIndex(0);
            ids << device->id();
            rack->addDevice(device);
        }
        scene.addRack(rack);
    }
    for (int g = 0; g < GROUPS; ++g) {
        auto group = std::make_shared<tl::ModelGroup>(g + 1, QStringLiteral("Group %1").arg(g + 1));
        group->resetChannels(2, 10);
        for (int d = 0; d < DEVICES / GROUPS; ++d)
            group->addDevice(ids[g * (DEVICES / GROUPS) + d]);
        scene.addGroup(group);
    }
    return tl::SceneFile::toXml(scene);
}

void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The largest lateness of a 5 ms timer while it runs, in ms, kept apart
// for the stalls during which a read-back ended (readBackEnded, called on
// the GUI thread from within the blocking read) and the others.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setInterval(PERIOD_MS);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_worst = m_worstReadBack = 0;
        m_readBacks = m_readBacksSinceTick = 0;
        m_clock.start();
        m_timer.start();
    }
    void stop()
    {
        tick();
        m_timer.stop();
    }
    void readBackEnded()
    {
        ++m_readBacks;
        ++m_readBacksSinceTick;
    }
    qint64 worst() const { return m_worst; }
    qint64 worstReadBack() const { return m_worstReadBack; }
    int readBacks() const { return m_readBacks; }

private:
    void tick()
    {
        const qint64 late = m_clock.restart() - PERIOD_MS;
        qint64& worst = m_readBacksSinceTick > 0 ? m_worstReadBack : m_worst;
        worst = std::max(worst, late);
        m_readBacksSinceTick = 0;
    }

    static constexpr int PERIOD_MS = 5;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_worst = 0;
    qint64 m_worstReadBack = 0;
    int m_readBacks = 0;
    int m_readBacksSinceTick = 0;
};

// Every placed device's row ONLINE with its preset read back.
int devicesReady(const tl::CtrScene& scene)
{
    int ready = 0;
    for (const auto& rack : scene.racks())
        for (const auto& device : rack->devices())
            if (device->preset() && device->view() &&
                device->view()->findChild<QLabel*>(QStringLiteral("labelStatus"))->text() == QLatin1String("ONLINE"))
                ++ready;
    return ready;
}

// Tells the meter of every read-back of the devices placed so far. The
// rows are placed from the event loop, each device's first online check
// comes 2 s after its placing, so looking every 20 ms sees each
// communicator before its first read-back.
void watchReadBacks(const tl::CtrScene& scene, StallMeter& stall, std::set<const tl::DeviceCommunicator*>& watched)
{
    for (const auto& rack : scene.racks()) {
        for (const auto& device : rack->devices()) {
            const auto comm = device->communicator();
            if (!comm || !watched.insert(comm.get()).second)
                continue;
            // Emitted on the GUI thread, inside the blocking reads.
            const auto ended = [&stall] { stall.readBackEnded(); };
            QObject::connect(comm.get(), &tl::DeviceCommunicator::presetsList, ended);
            QObject::connect(comm.get(), &tl::DeviceCommunicator::presetUploaded, ended);
            QObject::connect(comm.get(), &tl::DeviceCommunicator::presetUploadError, ended);
        }
    }
}

// Runs the event loop until every device is ready or the time is up;
// false then.
bool runUntilReady(const tl::CtrScene& scene, StallMeter& stall, std::chrono::seconds limit)
{
    std::set<const tl::DeviceCommunicator*> watched;
    const auto deadline = Clock::now() + limit;
    while (devicesReady(scene) < DEVICES) {
        if (Clock::now() > deadline)
            return false;
        watchReadBacks(scene, stall, watched);
        runEventLoopFor(20);
    }
    return true;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_OpenAndCloseScene(benchmark::State& state)
{
    devsim::DeviceRunner runner;
    devsim::BroadcastListener listener(runner.io());
    for (int i = 0; i < DEVICES; ++i) {
        devsim::DeviceConfig config;
        config.address = deviceAddress(i);
        config.deviceType = 1;
        // Counters only: hundreds of devices for minutes.
        config.scaleMode = true;
        devsim::SimulatedDevice& device = runner.addDevice(config);
        const std::string name = "Amp " + std::to_string(i + 1);
        const QByteArray preset = devicepresets::mainHall(name.c_str());
        const std::vector<unsigned char> bytes(preset.begin(), preset.end());
        device.setStoredPreset(0, {name, bytes});
        device.setCurrentPreset(bytes);
        device.setCurrentPresetIndex(0);
        listener.addDevice(device);
    }
    runner.start();

    MainWindow window;
    window.show();
    AppContext::setNetworkInterface(testNamespaceInterface());
    AppContext::init(&window);
    // An opened scene asks, a second later, whether to apply its settings:
    // Yes, with the busy dialog left to itself; closing the scene cuts the
    // run short.
    UserPrompts::setAsker([](QWidget*, const QString&) { return int(QMessageBox::Yes); });
    UserPrompts::setDialogRunner([](QDialog&) { return int(QDialog::Rejected); });
    const QByteArray xml = sceneOf256Devices();
    // The window's own first scene comes 500 ms after the loop starts.
    runEventLoopFor(700);

    double parseMs = 0, openMs = 0, onlineMs = 0, closeMs = 0;
    qint64 stallMs = 0, readBackMs = 0;
    int discovered = 0, readBacks = 0;
    StallMeter stall;
    for (auto _ : state) {
        const auto parsing = Clock::now();
        const bool parses = tl::SceneFile::fromXml(xml) != nullptr;
        parseMs = std::max(parseMs, msSince(parsing));
        if (!parses)
            state.SkipWithError("the scene does not parse");
        const auto start = Clock::now();
        if (!AppContext::loadScene(xml))
            state.SkipWithError("the scene did not open");
        const double open = msSince(start);
        auto scene = AppContext::scene();
        stall.start();
        if (!runUntilReady(*scene, stall, std::chrono::seconds(300)))
            state.SkipWithError("not every device came online with its preset");
        const double online = msSince(start);
        stall.stop();
        discovered = scene->sceneWidget()->devicesList()->count();

        // The context's copy is the last: closing destroys the scene.
        scene.reset();
        const auto closing = Clock::now();
        AppContext::closeScene();
        const double close = msSince(closing);
        state.SetIterationTime((open + close) / 1000.0);
        openMs = std::max(openMs, open);
        onlineMs = std::max(onlineMs, online);
        closeMs = std::max(closeMs, close);
        stallMs = std::max(stallMs, stall.worst());
        readBackMs = std::max(readBackMs, stall.worstReadBack());
        readBacks = std::max(readBacks, stall.readBacks());
    }
    state.counters["parse_ms"] = parseMs;
    state.counters["open_ms"] = openMs;
    state.counters["online_ms"] = onlineMs;
    state.counters["stall_ms"] = static_cast<double>(stallMs);
    state.counters["readback_ms"] = static_cast<double>(readBackMs);
    state.counters["readbacks"] = readBacks;
    state.counters["close_ms"] = closeMs;
    state.counters["discovered"] = discovered;
    AppContext::shutdown();
    UserPrompts::setAsker(nullptr);
    UserPrompts::setDialogRunner(nullptr);
    runner.stop();
}
BENCHMARK(BM_OpenAndCloseScene)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Discovery broadcasts: only ever inside a namespace of our own.
    if (!runInTestNamespace(argc, argv, DEVICES))
        return 1;
    return runWidgetBenchmarks(argc, argv);
}
