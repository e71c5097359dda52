#pragma once

#include "trellane/controllers/ctrdevice.h"
#include "trellane/models/channelpeq.h"
#include "trellane/parts/workqueues.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace tl {

class CtrGroup;
class DeviceLink;

// One run that applies a scene's group settings to the member devices:
// each group's channel records (gain, delay, PEQ of group channel c to the
// device's input channel c), or each member's stored preset. Every member
// gets its part on its own device queue, in group order, with the pauses
// between commands; the members run side by side, so the run lasts as long
// as its slowest member. A member that is not online with its preset read
// back is waited for, up to WAIT_FOR_MEMBERS from the start, then skipped.
// The run ends when every member was reached, failed or skipped;
// notReached() then names those that were not, with why. A member whose
// exchange is cut short (the device removed) or never runs (dropped, no
// thread for its queue) counts as not reached, so every run ends.
//
// Threads: a GUI-thread object; the members' exchanges run on the scene's
// work queues and report back through their replies. Destroying the run
// drops the reports of exchanges still running (the scene stops its queues
// after it).
class ApplyRun : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds WAIT_FOR_MEMBERS{10};

    // What one member gets, in group order: its channel records (the device
    // channel id with the record) or its stored preset indexes.
    struct Member
    {
        std::shared_ptr<CtrDevice> device;
        std::vector<std::pair<int, ChannelPEQ>> records;
        std::vector<int> presetIndexes;
    };

    // How a member's exchange ended.
    struct Outcome
    {
        // Why it was not reached; empty when it was.
        QString failure;
        // The last stored preset the device was told to run; -1 when none.
        int loadedIndex = -1;
        // The job stopped (the scene is closing): nothing to report.
        bool stopped = false;
    };

    // The members of the groups that the racks hold (found by id through
    // `findMembers`), each once, in the order they first appear, with what
    // every group in order asks of them.
    using FindMembers = std::function<std::vector<std::shared_ptr<CtrDevice>>(const CtrGroup& group)>;
    static std::vector<Member> plan(const std::vector<std::shared_ptr<CtrGroup>>& groups, bool loadPresets,
                                    const FindMembers& findMembers);

    // Sends the records to the device through the link: gain, delay and
    // PEQ block per record, with the pauses.
    static Outcome sendRecords(const DeviceLink& link, const std::vector<std::pair<int, ChannelPEQ>>& records,
                               const WorkQueues::Job& job);
    // Tells the device to run each stored preset (indexes below 0 are not
    // sent) and reads it back; 200 ms after each.
    static Outcome loadPresets(const DeviceLink& link, const std::vector<int>& indexes, const WorkQueues::Job& job);
    // Posts each member's part to its device's queue without a run: nobody
    // waits for them (a device joining a group).
    static void post(const std::vector<Member>& members, bool loadPresets);
    // The devices' input channels back to the default channel record, the
    // same way (a device leaving its rack).
    static void postReset(const std::vector<std::shared_ptr<CtrDevice>>& devices);
    // The warning after a run that did not reach every member, naming those
    // it did not when the run (if given) knows them.
    static QString warning(const ApplyRun* run);

    ApplyRun(bool loadPresets, std::vector<Member> members);
    ~ApplyRun() override;

    // Posts the members that are ready and waits for the others. GUI
    // thread, once.
    void start();
    // Members not yet reached, failed or skipped.
    int waitingFor() const;
    // "name (address): why" of every member not reached, in member order.
    QStringList notReached() const;
    // The first `shown` of notReached(), one per line, and how many more.
    QString notReachedSummary(int shown = 10) const;

signals:
    // Once, when every member was reached, failed or skipped; error when
    // one was not reached.
    void finished(bool error);
    // waitingFor() changed.
    void waitingChanged(int devices);

private slots:
    void onWaitOver();

private:
    enum class State { Waiting, Running, Done };

    void dispatch(std::size_t index);
    // The member's part as an exchange that reports to `done`, if given.
    static CtrDevice::Exchange exchangeOf(const Member& member, bool loadPresets,
                                          std::function<void(const Outcome&)> done);
    void onMemberDone(std::size_t index, const Outcome& outcome);
    void setDone(std::size_t index);
    void notReachedBy(std::size_t index, const QString& why);
    void finishIfDone();

    const bool m_loadPresets;
    std::vector<Member> m_members;
    std::vector<State> m_states;
    // Why each member not reached was not, by its index.
    std::map<std::size_t, QString> m_failures;
    // notReached() as the run ended; the members are released then.
    QStringList m_notReached;
    bool m_started = false;
    bool m_finished = false;
};

}  // namespace tl
