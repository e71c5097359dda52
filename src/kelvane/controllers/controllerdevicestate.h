#pragma once

#include "kelvane/controllers/unconfirmededits.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kl::controllers {

// The device-state poller of the main window: the one source of the
// connected device's state, stored presets and levels, and the sender of its
// power and identify commands. It always talks to the communicator the
// kernel holds at that moment, so a new connection needs nothing from it.
//
// Threads: a polling thread of its own asks for the status (and, once the
// device reports started, for the channel and limiter levels); the replies
// are handled on the communicator's receiving thread, where stateChanged,
// the level signals and debugPowerChanged are emitted (receivers on the GUI
// thread get them queued). The preset list is read on the GUI thread and
// presetList is emitted there. The destructor stops and joins the polling
// thread; from its start on no reply reaches this object.
//
// It also keeps the set-parameter packets the device has not confirmed by
// answering a later status poll (noteParameterSent): when the device answers
// again after it was reported as not answering, those edits may never have
// reached it, and answersAgainAfterEdits asks the window to settle them.
class ControllerDeviceState : public QObject
{
    Q_OBJECT
public:
    // The polling turn, and the further wait of a turn while paused.
    static constexpr std::chrono::milliseconds TURN{100};
    static constexpr std::chrono::milliseconds PAUSED_TURN{1000};
    // A poll whose reply has not come by then is forgotten, so that a
    // silent device leaves no pile of waiting requests.
    static constexpr std::chrono::milliseconds REPLY_TIMEOUT{1000};
    // A connected device that has answered no status poll for this long is
    // reported as not answering.
    static constexpr std::chrono::milliseconds NO_ANSWER_AFTER{2000};
    // The preset-list read: waits per chunk and the largest list taken.
    static constexpr int PRESET_LIST_ATTEMPTS = 10;
    static constexpr int PRESET_LIST_WAIT_MS = 200;
    static constexpr uint32_t MAX_PRESET_LIST_SIZE = 1024 * 1024;

    ControllerDeviceState();
    ~ControllerDeviceState() override;

    // Pauses nest: polling resumes when every setPaused(true) has been
    // matched by a setPaused(false). While paused nothing is sent; once
    // setPaused(true) has returned no poll is on its way out either (it
    // waits for one being sent). Any thread but a reply handler's.
    void setPaused(bool paused);
    bool isPaused() const;

    // GUI thread; blocks it for the read (at most PRESET_LIST_ATTEMPTS waits
    // of PRESET_LIST_WAIT_MS per chunk). On success emits presetList at once,
    // on this thread; on failure logs "Failed to get presets list from
    // device". Polling is paused while it reads. Nothing without a device.
    void loadPresetListFromDevice();

    // The text of a status word (the highest of its bits 0x40 down to 0x01
    // decides) and of a reset-status word.
    static QString stateToString(uint32_t state);
    static QString resetReasonToString(uint32_t resetStatus);

    // Reply handlers, as for replies of the device connected now; run on the
    // communicator's receiving thread.
    void onResponse(const std::vector<unsigned char>& reply);
    void onRTAResponse(const std::vector<unsigned char>& reply);

    // A set-parameter packet was just handed to the current communicator.
    // Any thread; called after the send, so that a status poll that
    // confirms it went out after it.
    void noteParameterSent(uint32_t address, uint32_t valueBits);

    // The edits answersAgainAfterEdits announced, while they wait to be
    // settled: how many parameters, and the ticket that settles them.
    struct AnnouncedEdits
    {
        std::size_t count = 0;
        uint64_t ticket = 0;
    };
    // None when nothing was announced, or the announced edits were dropped
    // since (another preset, another device or none). GUI thread.
    std::optional<AnnouncedEdits> announcedEdits();
    // Ends the announcement of the ticket: returns its edits (the latest
    // value of each parameter, those sent since included, in the order
    // first sent) and forgets them. Returns nothing, and leaves the record
    // alone, when they were dropped after the ticket was given: they belong
    // to a preset or a device that is not the editor's any more. GUI thread.
    std::vector<UnconfirmedEdits::Edit> settleAnnouncedEdits(uint64_t ticket);
    // The open preset was replaced: edits of the previous one are no
    // longer the editor's and are never offered again. GUI thread.
    void forgetEdits();
    // The kernel's communicator was replaced or dropped: what the previous
    // device reported and what it was sent is forgotten, replies to polls
    // sent to it are ignored from now on, and levelsUnknown follows every
    // level of it already emitted. GUI thread.
    void onDeviceReplaced();

public slots:
    // GUI thread; without a device nothing is sent.
    void onPowerClicked();
    void onIdentifyDevice();

signals:
    // The status word masked with 0x7F, after every valid status reply.
    void stateChanged(int stateMask);
    // The names stored on the device and the index of its running preset.
    void presetList(QStringList list, int current);
    // Linear gains by channel id (0 and 1 inputs, 32 + n output n).
    void channelLevelChanged(int channelId, float gainLinear);
    void limiterLevelChanged(int channelId, float gainLinear);
    // The device's reset-status word changed from prev to curr.
    void debugPowerChanged(uint prev, uint curr);
    // The connected device has answered no status poll for NO_ANSWER_AFTER
    // (polls sent while paused do not count): its last state and levels are
    // stale. Emitted once, on the polling thread, and logged; the device's
    // next status reply ends it, and its stateChanged follows this signal.
    void deviceNotAnswering();
    // No level of the device is known any more (it does not answer, or
    // another device or none is connected): meters show nothing until the
    // next level signal. Delivered queued after every level signal that
    // came before it.
    void levelsUnknown();
    // The device answered a status poll again after it was reported as not
    // answering, and edits sent before or during its silence were not
    // confirmed (announcedEdits). Emitted on the receiving thread, and not
    // again until they are settled or dropped: until then no status reply
    // confirms them, and a further silence announces nothing.
    void answersAgainAfterEdits();

private:
    // What a reply handler reaches this object through: cleared by the
    // destructor, which so waits for a running handler call, and a later
    // call finds nothing to call.
    struct ReplyTarget
    {
        std::mutex mutex;
        ControllerDeviceState* owner = nullptr;
    };

    void threadProcPolling();
    // Sends a system command with a reply handler through the kernel's
    // current communicator; false when there is none.
    bool sendPoll(uint32_t code);
    // The reply handlers proper: `generation` is the device's at the time
    // the poll was sent (a reply of a replaced device does nothing), and
    // `pollSequence` orders the status poll among the noted edits (0
    // confirms none).
    void handleStatusReply(const std::vector<unsigned char>& reply, uint64_t pollSequence, uint64_t generation);
    void handleLevelReply(const std::vector<unsigned char>& reply, uint64_t generation);
    void sendCommand(uint32_t code);
    // Forgets the edits and any announcement of them. Under m_answerMutex.
    void dropEdits();
    // Polling thread: starts watching for an answer when a status poll went
    // out and none is awaited, and reports the device once it has waited
    // NO_ANSWER_AFTER. `forgetWatch` drops the watch (paused, no device).
    void watchAnswer(bool statusSent);
    void forgetWatch();
    // Waits for the period, cut short by the destructor (false) and, when
    // `untilResumed`, by the end of a pause.
    bool wait(std::chrono::milliseconds period, bool untilResumed = false);

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_powered{false};
    std::atomic<bool> m_started{false};
    std::atomic<int> m_pauseCount{0};
    // Written by the reply handlers only, which the reply target's lock
    // keeps one at a time (also across a change of communicator).
    uint32_t m_lastResetStatus = 0;
    uint32_t m_lastState = 0;
    // Since when a status poll has been waiting for its answer, whether the
    // device was reported as not answering, the edits it has not confirmed,
    // whether the window was asked to settle them and the ticket of that
    // announcement (counting announcements and drops); guarded by
    // m_answerMutex (polling thread, replies, GUI thread), under which
    // deviceNotAnswering and the levels are emitted, so that no level
    // overtakes the report and none follows it.
    std::mutex m_answerMutex;
    std::optional<std::chrono::steady_clock::time_point> m_awaitedSince;
    bool m_notAnswering = false;
    UnconfirmedEdits m_unconfirmed;
    bool m_editsAnnounced = false;
    uint64_t m_announcement = 0;
    // Counts the communicators the kernel held: bumped under m_answerMutex
    // by onDeviceReplaced, read before a poll's communicator is fetched.
    std::atomic<uint64_t> m_generation{0};
    // Orders sent edits and status polls (see UnconfirmedEdits).
    std::atomic<uint64_t> m_sequence{0};
    // Held while a poll is checked against the pause and sent.
    std::mutex m_sendMutex;
    std::mutex m_waitMutex;
    std::condition_variable m_waitCondition;
    std::shared_ptr<ReplyTarget> m_replyTarget;
    std::thread m_pollingThread;
};

}  // namespace kl::controllers
