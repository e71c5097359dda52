// A scene of 256 placed devices in 8 racks and 32 groups, read from
// scene-file bytes, against as many simulated devices answering discovery,
// each running a preset: once with every device healthy ("clean"), once
// as a venue has them ("faulty": a tenth answer polls but never a preset
// read, a tenth never answer, and the others lose 2% of what they send).
// The user answers the apply question with Yes at once; then the stored
// presets are loaded (the No run); then the scene is closed during a third
// run. One row per case:
//   parse_ms     reading the bytes into a scene model alone;
//   open_ms      the open on the GUI thread (parse, controllers, frames,
//                and the first slice of device rows);
//   stall_ms     the GUI thread's longest stall (a 5 ms timer's largest
//                lateness) from the open to the close, nothing left out;
//   online_ms    from the open until every reachable row shows ONLINE
//                with its preset read back;
//   yes_ms       the Yes run, from the answer to its end;
//   no_ms        the No run (stored presets), from its start to its end;
//   warned       the devices the two runs' warnings named (from the log,
//                which names every one);
//   unreachable  the devices the two runs could not reach, as the
//                simulated devices count it: switched off, no load command
//                taken or no preset chunk sent (No), or a channel PEQ block
//                not taken or not acknowledged (Yes);
//   mismatched   devices named but reachable, or unreachable but not named;
//   drag_lag_ms  after the No run, a group of the 32 devices of the first
//                rack has one band's Fc dragged in its PEQ window for two
//                seconds (a value every 13 ms), then the window is closed:
//                from the last value to its arrival at the last member that
//                can take it (-1: one never got it);
//   peq_close_ms the same window closed after a short drag while its
//                members are busy loading and reading back their stored
//                presets (the third run): from the window's end to the
//                return of the group's PEQ slot;
//   close_ms     the close during the third run (work queues cut short and
//                joined, receiver thread joined, controllers, frames, rows,
//                communicators and widgets gone);
//   after_close  datagrams any device received after the close returned
//                (discovery polls, which go on, left out), counted over the
//                next second and a half;
//   discovered   the rows of the scene's discovered-devices list.
// Runs itself inside a test namespace with 256 device addresses.

#include "bench/support/testnamespace.h"
#include "bench/support/widgetbenchmain.h"
#include "common/forms/formeditorpeq.h"
#include "common/forms/userprompts.h"
#include "common/models/presetrecords.h"
#include "common/parts/packetheader.h"
#include "devsim/broadcastlistener.h"
#include "devsim/devicerunner.h"
#include "tests/support/logcapture.h"
#include "tests/trellane/controllers/devicepresets.h"
#include "trellane/controllers/appcontext.h"
#include "trellane/controllers/ctrdevice.h"
#include "trellane/controllers/ctrgroup.h"
#include "trellane/controllers/ctrrack.h"
#include "trellane/controllers/ctrscene.h"
#include "trellane/mainwindow.h"
#include "trellane/models/channelpeq.h"
#include "trellane/models/modeldevice.h"
#include "trellane/models/modelgroup.h"
#include "trellane/models/modelrack.h"
#include "trellane/models/modelscene.h"
#include "trellane/models/scenefile.h"
#include "trellane/widgets/deviceslist.h"
#include "trellane/widgets/rackdeviceitem.h"
#include "trellane/widgets/scenewidget.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <boost/asio/ip/address_v4.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DEVICES = 256;
constexpr int RACKS = 8;
constexpr int GROUPS = 32;
// The dragged group: the first rack's devices.
constexpr int DRAG_MEMBERS = DEVICES / RACKS;
constexpr std::chrono::seconds DRAG_TIME{2};
constexpr std::chrono::milliseconds BUSY_DRAG_TIME{200};
constexpr int DRAG_STEP_MS = 13;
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

// Runs the event loop until the condition holds or the time is up; false
// then.
bool runUntil(const std::function<bool()>& condition, std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        runEventLoopFor(10);
    }
    return true;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The largest lateness of a 5 ms timer while it runs, in ms.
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
        m_worst = 0;
        m_clock.start();
        m_timer.start();
    }
    void stop()
    {
        tick();
        m_timer.stop();
    }
    qint64 worst() const { return m_worst; }

private:
    void tick() { m_worst = std::max(m_worst, m_clock.restart() - PERIOD_MS); }

    static constexpr int PERIOD_MS = 5;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_worst = 0;
};

// How a simulated device of the faulty case behaves.
enum class Health { Healthy, Lossy, Silent, Off };

Health healthOf(int index, bool faulty)
{
    if (!faulty)
        return Health::Healthy;
    switch (index % 10) {
    case 3: return Health::Silent;
    case 7: return Health::Off;
    default: return Health::Lossy;
    }
}

// The simulated devices of one case; a switched-off one has none.
class Venue
{
public:
    explicit Venue(bool faulty) : m_listener(m_runner.io())
    {
        for (int i = 0; i < DEVICES; ++i) {
            const Health health = healthOf(i, faulty);
            m_health.push_back(health);
            if (health == Health::Off) {
                m_devices.push_back(nullptr);
                continue;
            }
            devsim::DeviceConfig config;
            config.address = deviceAddress(i);
            config.deviceType = 1;
            config.seed = unsigned(i + 1);
            // Counters only: hundreds of devices for minutes.
            config.scaleMode = true;
            devsim::SimulatedDevice& device = m_runner.addDevice(config);
            const std::string name = "Amp " + std::to_string(i + 1);
            const QByteArray preset = devicepresets::mainHall(name.c_str());
            const std::vector<unsigned char> bytes(preset.begin(), preset.end());
            device.setStoredPreset(0, {name, bytes});
            device.setCurrentPreset(bytes);
            device.setCurrentPresetIndex(0);
            devsim::Fault fault;
            fault.kind = devsim::Fault::Kind::Drop;
            fault.count = -1;
            if (health == Health::Silent) {
                fault.code = SYS_COMMAND_UPLOAD_PRESET;
                device.addFault(fault);
            } else if (health == Health::Lossy) {
                fault.share = 0.02;
                device.addFault(fault);
            }
            m_listener.addDevice(device);
            m_devices.push_back(&device);
        }
        m_runner.start();
    }
    ~Venue() { m_runner.stop(); }

    Health health(int index) const { return m_health[size_t(index)]; }
    // The device's stats; empty for a switched-off one.
    std::optional<devsim::DeviceStats> stats(int index) const
    {
        const devsim::SimulatedDevice* device = m_devices[size_t(index)];
        return device ? std::optional<devsim::DeviceStats>(device->stats()) : std::nullopt;
    }
    // Datagrams the devices took, discovery polls left out.
    long long commandsReceived() const
    {
        long long total = 0;
        for (const devsim::SimulatedDevice* device : m_devices) {
            if (device) {
                const devsim::DeviceStats stats = device->stats();
                total += stats.received - stats.discoveryPolls;
            }
        }
        return total;
    }
    void resetStats()
    {
        for (devsim::SimulatedDevice* device : m_devices)
            if (device)
                device->resetStats();
    }
    // The addresses the last run (since resetStats) did not reach, as the
    // devices count it.
    std::set<QString> unreachable(bool loadPresets) const
    {
        std::set<QString> out;
        for (int i = 0; i < DEVICES; ++i) {
            const devsim::SimulatedDevice* device = m_devices[size_t(i)];
            bool reached = false;
            if (device) {
                const devsim::DeviceStats stats = device->stats();
                const auto count = [](const std::map<uint32_t, int>& counts, uint32_t code) {
                    const auto found = counts.find(code);
                    return found == counts.end() ? 0 : found->second;
                };
                if (loadPresets) {
                    reached = count(stats.systemCommands, SYS_COMMAND_LOAD_PRESET) > 0 &&
                              count(stats.systemRepliesSent, SYS_COMMAND_UPLOAD_PRESET) > 0;
                } else {
                    const int blocks = count(stats.systemCommands, SYS_COMMAND_SET_CHANNEL_PEQ);
                    reached = blocks > 0 && count(stats.systemRepliesSent, SYS_COMMAND_SET_CHANNEL_PEQ) == blocks;
                }
            }
            if (!reached)
                out.insert(QString::fromStdString(deviceAddress(i)));
        }
        return out;
    }

private:
    devsim::DeviceRunner m_runner;
    devsim::BroadcastListener m_listener;
    std::vector<Health> m_health;
    std::vector<devsim::SimulatedDevice*> m_devices;
};

// Placed devices that should come up, online with their preset read back.
int reachableReady(const tl::CtrScene& scene, const Venue& venue)
{
    int ready = 0;
    for (const auto& rack : scene.racks()) {
        for (const auto& device : rack->devices()) {
            const int index = int(boost::asio::ip::make_address_v4(device->model()->ipAddr().toStdString()).to_uint() -
                                  firstAddress);
            const Health health = venue.health(index);
            if (health == Health::Silent || health == Health::Off)
                continue;
            ready += device->isReady();
        }
    }
    return ready;
}

struct Drag
{
    // The last value and when it was given.
    float last = 0.0f;
    Clock::time_point lastAt;
    // From the window's end to the return of the group's PEQ slot.
    double closeMs = 0.0;
};

// Drags band 1's Fc of the first tab of the group's PEQ window for the
// time, a value every DRAG_STEP_MS, then closes the window.
Drag dragFc(tl::CtrGroup& group, std::chrono::milliseconds time)
{
    Drag drag;
    Clock::time_point closed;
    UserPrompts::setDialogRunner([&](QDialog& dialog) {
        auto* tabs = dialog.findChild<QTabWidget*>();
        auto* editor = qobject_cast<FormEditorPEQ*>(tabs ? tabs->widget(0) : nullptr);
        if (!editor)
            return int(QDialog::Rejected);
        const auto until = Clock::now() + time;
        for (int i = 1; Clock::now() < until; ++i) {
            drag.last = 100.0f + float(i);
            drag.lastAt = Clock::now();
            emit editor->valueChanged(0, 1, drag.last);
            runEventLoopFor(DRAG_STEP_MS);
        }
        closed = Clock::now();
        return int(QDialog::Accepted);
    });
    group.onEditPEQ();
    drag.closeMs = msSince(closed);
    UserPrompts::setDialogRunner([](QDialog&) { return int(QDialog::Rejected); });
    return drag;
}

// From the last value to its arrival at the last member that can take it
// (online with its preset read back); -1 when one never got it.
double dragLagMs(const Venue& venue, float last, Clock::time_point lastAt)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &last, sizeof bits);
    const uint32_t address = makeParameterAddress(1, 0, NodePEQ, 0, 1);
    const auto arrivedAt = [&](int index) -> std::optional<Clock::time_point> {
        const auto stats = venue.stats(index);
        if (!stats || !stats->lastParameter || stats->lastParameter->address != address ||
            stats->lastParameter->valueBits != bits)
            return std::nullopt;
        return stats->lastParameter->time;
    };
    const auto takes = [&venue](int index) {
        return venue.health(index) == Health::Healthy || venue.health(index) == Health::Lossy;
    };
    const auto allArrived = [&] {
        for (int i = 0; i < DRAG_MEMBERS; ++i)
            if (takes(i) && !arrivedAt(i))
                return false;
        return true;
    };
    if (!runUntil(allArrived, std::chrono::seconds(5)))
        return -1.0;
    Clock::time_point latest = lastAt;
    for (int i = 0; i < DRAG_MEMBERS; ++i)
        if (takes(i))
            latest = std::max(latest, *arrivedAt(i));
    return std::chrono::duration<double, std::milli>(latest - lastAt).count();
}

int reachableCount(const Venue& venue)
{
    int count = 0;
    for (int i = 0; i < DEVICES; ++i)
        count += venue.health(i) == Health::Healthy || venue.health(i) == Health::Lossy;
    return count;
}

// The addresses in the log's lines naming a device a run did not reach.
std::set<QString> warnedAddresses(const LogCapture& log)
{
    static const QRegularExpression named(QStringLiteral("^Scene settings did not reach .* \\(([0-9.]+)\\) "));
    std::set<QString> out;
    for (const QString& message : log.messages()) {
        const QRegularExpressionMatch match = named.match(message);
        if (match.hasMatch())
            out.insert(match.captured(1));
    }
    return out;
}

int symmetricDifference(const std::set<QString>& a, const std::set<QString>& b)
{
    std::vector<QString> out;
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return int(out.size());
}

void BM_Scene(benchmark::State& state, bool faulty)
{
    Venue venue(faulty);
    MainWindow window;
    window.show();
    AppContext::setNetworkInterface(testNamespaceInterface());
    AppContext::init(&window);
    // Yes at once, before any device is online; the busy dialog is left to
    // itself (the run ends it).
    Clock::time_point answered;
    UserPrompts::setAsker([&answered](QWidget*, const QString&) {
        answered = Clock::now();
        return int(QMessageBox::Yes);
    });
    UserPrompts::setDialogRunner([](QDialog&) { return int(QDialog::Rejected); });
    QStringList warnings;
    UserPrompts::setWarner([&warnings](QWidget*, const QString& text) { warnings << text; });
    UserPrompts::setModelessWarningOpener([&warnings](QWidget*, const QString& text) {
        warnings << text;
        return nullptr;
    });
    const QByteArray xml = sceneOf256Devices();
    // The window's own first scene comes 500 ms after the loop starts.
    runEventLoopFor(700);

    double parseMs = 0, openMs = 0, onlineMs = 0, yesMs = 0, noMs = 0, closeMs = 0, dragLag = 0, peqCloseMs = 0;
    int warned = 0, unreachable = 0, mismatched = 0, discovered = 0;
    long long afterClose = 0;
    StallMeter stall;
    for (auto _ : state) {
        const auto parsing = Clock::now();
        if (!tl::SceneFile::fromXml(xml))
            state.SkipWithError("the scene does not parse");
        parseMs = msSince(parsing);

        LogCapture log;
        venue.resetStats();
        stall.start();
        const auto start = Clock::now();
        if (!AppContext::loadScene(xml))
            state.SkipWithError("the scene did not open");
        openMs = msSince(start);
        auto scene = AppContext::scene();
        int runsEnded = 0;
        Clock::time_point runEnd;
        QObject::connect(scene.get(), &tl::CtrScene::longOperationFinished, scene.get(), [&](bool) {
            ++runsEnded;
            runEnd = Clock::now();
        });

        const int reachable = reachableCount(venue);
        if (!runUntil([&] { return reachableReady(*scene, venue) == reachable; }, std::chrono::seconds(120)))
            state.SkipWithError("not every reachable device came online with its preset");
        onlineMs = msSince(start);
        if (!runUntil([&] { return runsEnded == 1; }, std::chrono::seconds(120)))
            state.SkipWithError("the Yes run did not end");
        yesMs = std::chrono::duration<double, std::milli>(runEnd - answered).count();
        std::set<QString> named = warnedAddresses(log);
        std::set<QString> missed = venue.unreachable(false);
        warned = int(named.size());
        unreachable = int(missed.size());
        mismatched = symmetricDifference(named, missed);

        log.clear();
        venue.resetStats();
        const auto noStart = Clock::now();
        scene->loadScenePresetsToDevices();
        if (!runUntil([&] { return runsEnded == 2; }, std::chrono::seconds(120)))
            state.SkipWithError("the No run did not end");
        noMs = msSince(noStart);
        named = warnedAddresses(log);
        missed = venue.unreachable(true);
        warned += int(named.size());
        unreachable += int(missed.size());
        mismatched += symmetricDifference(named, missed);
        discovered = scene->sceneWidget()->devicesList()->count();

        {
            const auto dragged = scene->groups().front();
            for (const auto& device : scene->racks().front()->devices())
                dragged->addDevice(device->model()->id());
            const Drag drag = dragFc(*dragged, DRAG_TIME);
            dragLag = dragLagMs(venue, drag.last, drag.lastAt);
        }

        // Closed while the stored presets are being loaded and read back,
        // after the group's window was, its last values still waiting.
        scene->loadScenePresetsToDevices();
        peqCloseMs = dragFc(*scene->groups().front(), BUSY_DRAG_TIME).closeMs;
        runEventLoopFor(300);
        stall.stop();
        // The context's copy is the last: closing destroys the scene.
        scene.reset();
        const auto closing = Clock::now();
        AppContext::closeScene();
        closeMs = msSince(closing);
        const long long atClose = venue.commandsReceived();
        runEventLoopFor(1500);
        afterClose = venue.commandsReceived() - atClose;
        state.SetIterationTime((openMs + closeMs) / 1000.0);
    }
    state.counters["parse_ms"] = parseMs;
    state.counters["open_ms"] = openMs;
    state.counters["stall_ms"] = double(stall.worst());
    state.counters["online_ms"] = onlineMs;
    state.counters["yes_ms"] = yesMs;
    state.counters["no_ms"] = noMs;
    state.counters["warned"] = warned;
    state.counters["unreachable"] = unreachable;
    state.counters["mismatched"] = mismatched;
    state.counters["drag_lag_ms"] = dragLag;
    state.counters["peq_close_ms"] = peqCloseMs;
    state.counters["close_ms"] = closeMs;
    state.counters["after_close"] = double(afterClose);
    state.counters["discovered"] = discovered;
    AppContext::shutdown();
    UserPrompts::setAsker(nullptr);
    UserPrompts::setDialogRunner(nullptr);
    UserPrompts::setWarner(nullptr);
    UserPrompts::setModelessWarningOpener(nullptr);
}
BENCHMARK_CAPTURE(BM_Scene, clean, false)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scene, faulty, true)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Discovery broadcasts: only ever inside a namespace of our own.
    if (!runInTestNamespace(argc, argv, DEVICES))
        return 1;
    return runWidgetBenchmarks(argc, argv);
}
