/*
 * Plans and drives one application of a scene's group settings to the member devices. plan folds
 * every group's members into one Member per device, which holds either channel records or preset
 * indexes. exchangeOf wraps a member's part in an exchange that runs sendRecords or loadPresets on
 * the device's work queue and sends its Outcome home through the job's reply. start dispatches the
 * ready members at once and, through readyChanged, the others as they become ready; onWaitOver
 * skips those still waiting. Each member's state moves from Waiting through Running to Done, and
 * finishIfDone emits finished only once every state is Done, freezing notReached and releasing the
 * members.
 */
#include "trellane/controllers/applyrun.h"

#include "common/logging/logger.h"
#include "trellane/controllers/ctrdevice.h"
#include "trellane/controllers/ctrgroup.h"
#include "trellane/controllers/devicelink.h"
#include "trellane/models/modeldevice.h"
#include "trellane/models/modelgroup.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace tl {

namespace {
// Group channel c goes to device input channel c.
constexpr int APPLIED_CHANNELS = 2;
// What a reset device's input channels get: ten default bands.
constexpr int RESET_BANDS = 10;
// What a device takes to switch to a stored preset, after each member's
// part of a group when the run loads presets.
constexpr std::chrono::milliseconds PRESET_PAUSE{200};

QString describe(const CtrDevice& device)
{
    return QStringLiteral("%1 (%2)").arg(device.model()->name(), device.model()->ipAddr());
}
}  // namespace

// The linear search keeps the order in which devices first appear and merges a device found in
// several groups into one Member: groups A{d1,d2} and B{d2} give d1 with A's part, then d2 with
// A's part followed by B's.
std::vector<ApplyRun::Member> ApplyRun::plan(const std::vector<std::shared_ptr<CtrGroup>>& groups, bool loadPresets,
                                             const FindMembers& findMembers)
{
    std::vector<Member> members;
    for (const auto& group : groups) {
        const ModelGroup& model = *group->model();
        for (auto& device : findMembers(*group)) {
            auto member = std::find_if(members.begin(), members.end(),
                                       [&device](const Member& m) { return m.device == device; });
            if (member == members.end()) {
                members.push_back({device, {}, {}});
                member = members.end() - 1;
            }
            // With presets the records stay empty; an index below 0 is kept here, then loadPresets
            // skips it and start counts a member holding only such indexes as done.
            if (loadPresets) {
                // By the member's own id: a file lists its records in any order.
                member->presetIndexes.push_back(model.presetIndexOf(device->model()->id()));
                continue;
            }
            // A group read from a damaged file may lack channels: those are
            // skipped, never read.
            for (int c = 0; c < std::min(APPLIED_CHANNELS, model.channelsCount()); ++c)
                member->records.emplace_back(c, *model.channel(c));
        }
    }
    return members;
}

// Every record is sent even after one fails; only a stop returns early, and the outcome names the
// first problem met.
ApplyRun::Outcome ApplyRun::sendRecords(const DeviceLink& link, const std::vector<std::pair<int, ChannelPEQ>>& records,
                                        const WorkQueues::Job& job)
{
    Outcome outcome;
    for (const auto& [channelId, record] : records) {
        const ChannelApplied applied = applyChannelToDevice(link, channelId, record, job);
        // Read after every channel, so the failed send is told apart from
        // one of a later channel.
        const bool sendFailed = link.takeError();
        if (applied == ChannelApplied::Stopped) {
            outcome.stopped = true;
            return outcome;
        }
        // Later channels are still sent, but their results no longer change the failure already
        // recorded.
        if (!outcome.failure.isEmpty())
            continue;
        // NoChannel covers both a preset without that input and no preset at all; link.preset()
        // tells the two apart, and the channel is shown counted from 1.
        if (applied == ChannelApplied::NoChannel)
            outcome.failure = link.preset() ? QStringLiteral("no input channel %1").arg(channelId + 1)
                                            : QStringLiteral("no preset read back");
        else if (applied == ChannelApplied::PeqNotAcknowledged)
            outcome.failure = QStringLiteral("channel PEQ not acknowledged");
        else if (sendFailed)
            outcome.failure = QStringLiteral("a command could not be sent");
    }
    return outcome;
}

// Each index, even a skipped negative one, is followed by the pause. loadedIndex ends as the last
// index actually sent, which onMemberDone stores as the device's preset.
ApplyRun::Outcome ApplyRun::loadPresets(const DeviceLink& link, const std::vector<int>& indexes,
                                        const WorkQueues::Job& job)
{
    Outcome outcome;
    for (const int index : indexes) {
        if (index >= 0) {
            const bool readBack = link.loadPreset(index, job);
            if (job.stopping()) {
                outcome.stopped = true;
                return outcome;
            }
            outcome.loadedIndex = index;
            if (!readBack && outcome.failure.isEmpty())
                outcome.failure = QStringLiteral("no preset read back");
        }
        // A false pause means the job is stopping, so the remaining indexes are not sent.
        if (!job.pause(PRESET_PAUSE)) {
            outcome.stopped = true;
            return outcome;
        }
    }
    return outcome;
}

CtrDevice::Exchange ApplyRun::exchangeOf(const Member& member, bool loadPresets,
                                         std::function<void(const Outcome&)> done)
{
    // The exchange holds what it sends, never the controller: that belongs
    // to the GUI thread.
    return [loadPresets, records = member.records, indexes = member.presetIndexes,
            done = std::move(done)](const DeviceLink& link, const WorkQueues::Job& job) {
        // Exceptions from the link become a failure, so done is still reached and the run can
        // still end.
        Outcome outcome;
        try {
            outcome = loadPresets ? ApplyRun::loadPresets(link, indexes, job) : sendRecords(link, records, job);
        } catch (const std::exception& e) {
            outcome.failure = QStringLiteral("failed: %1").arg(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            outcome.failure = QStringLiteral("failed");
        }
        // Cut short by the device leaving: reported, so the run ends (when
        // the scene closes no reply runs).
        if (outcome.stopped)
            outcome.failure = QStringLiteral("cut short");
        // The reply carries the outcome home; post and postReset pass no done, so their exchanges
        // report nothing.
        if (done)
            job.reply([done, outcome] { done(outcome); });
    };
}

// The return value of postExchange is ignored and no dropped handler is given: a member with no
// address or no scene simply gets nothing.
void ApplyRun::post(const std::vector<Member>& members, bool loadPresets)
{
    for (const Member& member : members)
        member.device->postExchange(exchangeOf(member, loadPresets, nullptr));
}

// The two default records are built once and every device gets its own copy of them.
void ApplyRun::postReset(const std::vector<std::shared_ptr<CtrDevice>>& devices)
{
    std::vector<std::pair<int, ChannelPEQ>> records;
    for (int channelId = 0; channelId < APPLIED_CHANNELS; ++channelId)
        records.emplace_back(channelId, makeChannelPEQ(channelId, RESET_BANDS));
    std::vector<Member> members;
    for (const auto& device : devices)
        members.push_back({device, records, {}});
    post(members, false);
}

// With a null run only the general text is given.
QString ApplyRun::warning(const ApplyRun* run)
{
    QString text = tr("There are some errors while initializing scene.\nPlease, try again");
    if (run && !run->notReached().isEmpty())
        text += QStringLiteral("\n\n") + tr("Not reached:") + QLatin1Char('\n') + run->notReachedSummary();
    return text;
}

// Each member starts Waiting; m_states is indexed like m_members.
ApplyRun::ApplyRun(bool loadPresets, std::vector<Member> members)
    : m_loadPresets(loadPresets), m_members(std::move(members)), m_states(m_members.size(), State::Waiting)
{
}

ApplyRun::~ApplyRun() = default;

// A second call returns at once. A member with nothing to send is Done without any exchange.
void ApplyRun::start()
{
    if (m_started)
        return;
    m_started = true;
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        const Member& member = m_members[i];
        const bool nothingToSend =
            m_loadPresets ? std::none_of(member.presetIndexes.begin(), member.presetIndexes.end(),
                                         [](int index) { return index >= 0; })
                          : member.records.empty();
        if (nothingToSend) {
            m_states[i] = State::Done;
            continue;
        }
        if (member.device->isReady()) {
            dispatch(i);
            continue;
        }
        // Only a member still Waiting is dispatched, so a later ready flip of one already Running
        // or skipped does nothing; finishIfDone removes this connection.
        connect(member.device.get(), &CtrDevice::readyChanged, this, [this, i](bool ready) {
            if (ready && m_states[i] == State::Waiting)
                dispatch(i);
        });
    }
    // The timer has this run as its context, so it does not fire once the run is destroyed; firing
    // after the run ended finds no members and nothing left to finish.
    QTimer::singleShot(std::chrono::milliseconds(WAIT_FOR_MEMBERS), this, &ApplyRun::onWaitOver);
    // Covers a run in which no member needed anything, so finished is emitted without waiting for
    // the timer.
    finishIfDone();
}

// The QPointer makes both the reply and the dropped report do nothing once the run is gone;
// dropped turns an exchange that never ran into a failure, so the member still reaches Done.
void ApplyRun::dispatch(std::size_t index)
{
    m_states[index] = State::Running;
    const QPointer<ApplyRun> self(this);
    const auto report = [self, index](const Outcome& outcome) {
        if (self)
            self->onMemberDone(index, outcome);
    };
    const auto dropped = [report] {
        Outcome outcome;
        outcome.failure = QStringLiteral("its exchange could not run");
        report(outcome);
    };
    // When nothing could be posted the member is reported right here, synchronously.
    if (!m_members[index].device->postExchange(exchangeOf(m_members[index], m_loadPresets, report), dropped)) {
        Outcome outcome;
        // Nothing was posted: no scene's queues, or no address to queue at.
        outcome.failure = m_members[index].device->communicator() ? QStringLiteral("no scene")
                                                                   : QStringLiteral("offline");
        onMemberDone(index, outcome);
    }
}

// A second report for the same member, or any report after the run ended, is ignored; m_finished
// is checked first because the members are cleared then.
void ApplyRun::onMemberDone(std::size_t index, const Outcome& outcome)
{
    if (m_finished || m_states[index] == State::Done)
        return;
    const Member& member = m_members[index];
    // The device was told to run it, as choosing it in the row does.
    if (outcome.loadedIndex >= 0)
        member.device->model()->setPresetIndex(outcome.loadedIndex);
    if (!outcome.failure.isEmpty())
        notReachedBy(index, outcome.failure);
    setDone(index);
    finishIfDone();
}

// waitingChanged is emitted at each step, so the shown count falls one member at a time.
void ApplyRun::setDone(std::size_t index)
{
    m_states[index] = State::Done;
    emit waitingChanged(waitingFor());
}

// Running members count as well as Waiting ones.
int ApplyRun::waitingFor() const
{
    return int(std::count_if(m_states.begin(), m_states.end(), [](State state) { return state != State::Done; }));
}

// Only members still Waiting are skipped; a Running member keeps its exchange, which reports
// later. A member that is online but never became ready had no preset read back.
void ApplyRun::onWaitOver()
{
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        if (m_states[i] != State::Waiting)
            continue;
        notReachedBy(i, m_members[i].device->isOnline() ? QStringLiteral("no preset read back")
                                                        : QStringLiteral("offline"));
        setDone(i);
    }
    finishIfDone();
}

// Keyed by index, so a second reason for the same member replaces the first.
void ApplyRun::notReachedBy(std::size_t index, const QString& why)
{
    LOG_ERROR() << "Scene settings did not reach" << describe(*m_members[index].device) << why;
    m_failures[index] = why;
}

// After the end the members are gone, so the copy frozen then is returned; before it, the lines
// follow member order because the map is ordered by index.
QStringList ApplyRun::notReached() const
{
    if (m_finished)
        return m_notReached;
    QStringList lines;
    for (const auto& [index, why] : m_failures)
        lines << QStringLiteral("%1: %2").arg(describe(*m_members[index].device), why);
    return lines;
}

// Ends at most once, and never before start.
void ApplyRun::finishIfDone()
{
    if (m_finished || !m_started)
        return;
    if (std::any_of(m_states.begin(), m_states.end(), [](State state) { return state != State::Done; }))
        return;
    // Taken while m_finished is still false and the members still exist, since notReached reads
    // their devices; the log below then reads this frozen copy.
    m_notReached = notReached();
    m_finished = true;
    // A finished run keeps no device controller alive: the user may remove
    // devices once it has ended.
    for (Member& member : m_members)
        disconnect(member.device.get(), nullptr, this, nullptr);
    m_members.clear();
    if (!m_failures.empty())
        LOG_ERROR() << "Scene settings run ended;" << m_failures.size() << "of" << m_states.size()
                    << "devices not reached:" << notReachedSummary().replace(QLatin1Char('\n'), QLatin1String("; "));
    emit finished(!m_failures.empty());
}

// With 13 members not reached and shown at 10, this gives ten lines followed by "and 3 more".
QString ApplyRun::notReachedSummary(int shown) const
{
    const QStringList all = notReached();
    QStringList lines = all.mid(0, shown);
    if (all.size() > shown)
        lines << tr("and %n more", nullptr, all.size() - shown);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace tl
