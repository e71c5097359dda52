// Opening and closing a scene of 256 placed devices in 8 racks and 32
// groups, read from scene-file bytes, with as many simulated devices
// answering discovery. Reports per run:
//   parse_ms    reading the bytes into a scene model alone;
//   open_ms     the open on the GUI thread (parse, controllers, frames);
//   stall_ms    the GUI thread's longest stall from the open through the
//               following 2 s (a 5 ms timer's largest lateness), which
//               includes the open itself and the scene's first settling;
//   close_ms    the close (receiver thread joined, controllers, frames and
//               widgets gone);
//   discovered  the rows of the scene's discovered-devices list.
// Runs itself inside a test namespace with 256 device addresses.

#include "bench/support/testnamespace.h"
#include "bench/support/widgetbenchmain.h"
#include "devsim/broadcastlistener.h"
#include "devsim/devicerunner.h"
#include "trellane/controllers/appcontext.h"
#include "trellane/controllers/ctrscene.h"
#include "trellane/mainwindow.h"
#include "trellane/models/channelpeq.h"
#include "trellane/models/modeldevice.h"
#include "trellane/models/modelgroup.h"
#include "trellane/models/modelrack.h"
#include "trellane/models/modelscene.h"
#include "trellane/models/scenefile.h"
#include "trellane/widgets/deviceslist.h"
#include "trellane/widgets/scenewidget.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <boost/asio/ip/address_v4.hpp>

#include <algorithm>
#include <chrono>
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

// The largest lateness of a 5 ms timer while it runs, in ms.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setInterval(PERIOD_MS);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_worst = std::max(m_worst, m_clock.restart() - PERIOD_MS);
        });
    }
    void start()
    {
        m_worst = 0;
        m_clock.start();
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        return std::max(m_worst, m_clock.elapsed() - PERIOD_MS);
    }

private:
    static constexpr int PERIOD_MS = 5;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_worst = 0;
};

void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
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
        listener.addDevice(runner.addDevice(config));
    }
    runner.start();

    MainWindow window;
    window.show();
    AppContext::setNetworkInterface(testNamespaceInterface());
    AppContext::init(&window);
    const QByteArray xml = sceneOf256Devices();
    // The window's own first scene comes 500 ms after the loop starts.
    runEventLoopFor(700);

    double parseMs = 0, openMs = 0, closeMs = 0;
    qint64 stallMs = 0;
    int discovered = 0;
    StallMeter stall;
    for (auto _ : state) {
        const auto parsing = Clock::now();
        const bool parses = tl::SceneFile::fromXml(xml) != nullptr;
        parseMs = std::max(parseMs, msSince(parsing));
        if (!parses)
            state.SkipWithError("the scene does not parse");
        stall.start();
        const auto start = Clock::now();
        if (!AppContext::loadScene(xml))
            state.SkipWithError("the scene did not open");
        const double open = msSince(start);
        runEventLoopFor(2000);
        const qint64 stalled = stall.stop();
        discovered = AppContext::scene()->sceneWidget()->devicesList()->count();

        const auto closing = Clock::now();
        AppContext::closeScene();
        const double close = msSince(closing);
        state.SetIterationTime((open + close) / 1000.0);
        openMs = std::max(openMs, open);
        closeMs = std::max(closeMs, close);
        stallMs = std::max(stallMs, stalled);
    }
    state.counters["parse_ms"] = parseMs;
    state.counters["open_ms"] = openMs;
    state.counters["stall_ms"] = static_cast<double>(stallMs);
    state.counters["close_ms"] = closeMs;
    state.counters["discovered"] = discovered;
    AppContext::shutdown();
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
