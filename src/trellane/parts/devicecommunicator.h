#pragma once

#include "common/models/presetrecords.h"
#include "common/parts/blockreader.h"
#include "common/parts/stoppablemutex.h"
#include "common/parts/stoptoken.h"
#include "common/parts/icommandsender.h"
#include "trellane/parts/devicelinks.h"
#include "trellane/parts/pollscheduler.h"
#include "trellane/parts/replyrouter.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <boost/asio/ip/udp.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class CommandBase;

namespace kl::parts {
class ReplyMailbox;
}

namespace tl {

class CommandSocket;

// The command channel of the system program to one device. Sends every
// command as one datagram to port 13104 of the device on the caller's
// thread, from the communicators' shared unbound socket (CommandSocket),
// which receives nothing: the device answers at port 13105 of the sender's
// address, where the scene's one receiver gets the replies of all devices
// and routes them here by sender address. Unless created without polling it
// decides whether the device is online (from discovery's last-seen time:
// heard within 2 s; first check 2 s after creation, then every 5 s), asks
// for its status every 5 s (first after 7 s) and for its levels every
// 400 ms (first at once); this periodic work runs on the communicators'
// shared polling thread (PollScheduler).
//
// Threads: construction on the GUI thread; commands and read-backs on the
// caller's thread (read-backs and the channel PEQ block on the scene's work
// queues, never on the GUI thread; status and level requests on the polling
// thread); reply handling on the scene receiver's thread. The last
// reference may go on the GUI thread or on a work queue's thread.
// Signals come from the polling thread (deviceOnline) or the receiver's
// thread (deviceStatusChanged, channelLevelChanged); receivers on the GUI
// thread get them queued. The read-backs hand what they read to their
// caller. Destruction waits at
// most for a reply handler or a periodic send of this communicator that is
// running; after it none runs on the object. Never destroy a communicator
// from within its own signals' direct connections.
class DeviceCommunicator : public QObject, public kl::ICommandSender
{
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::seconds FIRST_ONLINE_CHECK{2};
    static constexpr std::chrono::seconds STATUS_PERIOD{5};
    static constexpr std::chrono::milliseconds LEVEL_PERIOD{400};
    // A device is online while discovery heard it within this time.
    static constexpr std::chrono::seconds ONLINE_WINDOW{2};
    // The largest blocks the read-backs take.
    static constexpr uint32_t MAX_PRESET_SIZE = PresetMaxSize;
    static constexpr uint32_t MAX_PRESETS_LIST_SIZE = 1024 * 1024;
    // Chunks refused in a row (damaged, duplicated, at another offset)
    // after which a read-back ends with its error.
    static constexpr int MAX_REFUSED_CHUNKS = 10;

    // An address that is not dotted IPv4 text, or a socket that cannot be
    // opened, leaves the communicator invalid: no socket, no route, no
    // thread, nothing thrown. withoutPolling: no online check, no status or
    // level requests (the identify communicator of the device list).
    DeviceCommunicator(const QString& address, bool withoutPolling, const DeviceLinks& links);
    ~DeviceCommunicator() override;

    // The online rule: heard within ONLINE_WINDOW of `now`.
    static bool isOnline(std::optional<Clock::time_point> lastSeen, Clock::time_point now);

    // True while the last socket operation (the open, then every send)
    // succeeded.
    bool isValid() const;

    bool sendCommand(const CommandBase* command) override;

    // Set by a failed send or a channel PEQ block the device did not
    // acknowledge; stays set until taken. Any thread.
    bool hasError() const;
    // Reads and clears the flag in one step, so an error that another
    // thread sets meanwhile is kept for the next reader.
    bool takeError();

    // Fire-and-forget commands: one datagram, no reply awaited, nothing
    // retried.
    void identify();
    bool requestStatus();
    bool setPower(bool on);
    // A negative index is refused with a log line and nothing is sent.
    void loadPreset(int index);
    bool setGroup(int group);
    void setParameter(int channel, int node, float value);
    void setBandParameter(int channel, int node, int band, int param, float value);
    void setIntParameter(int channel, int node, int value);
    void setIntBandParameter(int channel, int node, int band, int param, int value);

    // Sends the channel's PEQ node record (as the preset stores it) as one
    // block and waits up to 10 x 100 ms for the device's acknowledgement,
    // taken from the device's own address only; false (and the error flag
    // set, with its log line) without one. A stop of `stop` before the send
    // sends nothing, during the wait ends it; both give false with no error
    // flag and no log line. One block at a time per communicator: a second
    // caller waits, until its stop.
    bool setChannelPeq(int channel, const QByteArray& peqData, const kl::parts::StopToken& stop = {});

    // The read-backs block the calling thread; one runs at a time per
    // communicator (a second caller waits for the first to end, or for its
    // own stop). They take
    // only their own device's chunks, and only at the offset asked for. A
    // stop of `stop` ends them at once, sends nothing more and logs nothing.
    //
    // Reads the running preset into `preset` (up to ten waits of 800 ms
    // without a chunk); on failure `preset` holds what had arrived and the
    // result the reason.
    kl::parts::BlockReader::Result loadPresetFromDevice(QByteArray& preset, const kl::parts::StopToken& stop = {});
    // The names of the stored presets and the index of the running one.
    struct PresetsList
    {
        QStringList names;
        int current = -1;
    };
    // Reads the stored presets' names and the running preset's index (up
    // to ten waits of 200 ms); false when it failed (logged) or stopped.
    bool getPresetsList(PresetsList& list, const kl::parts::StopToken& stop = {});

    // Ends the online checks and the status and level requests for good;
    // commands and read-backs still work. For a device that leaves the
    // scene while its last records still go out. GUI thread.
    void stopPolling();

signals:
    void deviceOnline(bool online);
    void deviceStatusChanged(int status);
    void channelLevelChanged(int channelId, float gain);

private:
    bool sendCommandInternal(const CommandBase* command);
    bool requestLevels();
    void onMessage(const std::vector<unsigned char>& data);
    void onStatusReply(const std::vector<unsigned char>& data);
    void onLevelsReply(const std::vector<unsigned char>& data);
    // The periodic work: the online check (and, from the second run on,
    // the status request before it), and the level request.
    void pollStatus(bool withRequest);
    void pollLevels();
    // Runs a block read with the communicator's read-back rules, one at a
    // time; the device's chunks reach it from onMessage meanwhile.
    kl::parts::BlockReader::Result readBack(kl::parts::BlockReadPolicy policy, QByteArray& data,
                                            const kl::parts::StopToken& stop);

    const QString m_address;
    std::atomic<int> m_lastError{0};
    std::atomic<bool> m_error{false};
    std::shared_ptr<CommandSocket> m_socket;
    boost::asio::ip::udp::endpoint m_endpoint;

    const std::shared_ptr<ReplyRouter> m_replies;
    const std::weak_ptr<NetworkScanner> m_scanner;
    std::unique_ptr<ReplyRouter::Route> m_route;

    std::shared_ptr<PollScheduler> m_scheduler;
    std::unique_ptr<PollScheduler::Job> m_statusJob;
    std::unique_ptr<PollScheduler::Job> m_levelJob;

    // The read-back running (its block's code; 0: none) and the chunks of
    // the device handed to it.
    kl::parts::StoppableMutex m_readBackTurn;
    std::atomic<uint32_t> m_readBackCode{0};
    const std::shared_ptr<kl::parts::ReplyMailbox> m_readBackReplies;
    // The channel PEQ block waiting for its acknowledgement, and the
    // device's acknowledgements handed to it.
    kl::parts::StoppableMutex m_acknowledgeTurn;
    std::atomic<bool> m_acknowledging{false};
    const std::shared_ptr<kl::parts::ReplyMailbox> m_acknowledgements;

    // Polling thread only.
    int m_onlineState = -1;
    // Receiver's thread only.
    int m_lastStatus = -1;
    uint32_t m_statusDebug = 0;
};

}  // namespace tl
