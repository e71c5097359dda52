#pragma once

#include "common/parts/commandbase.h"
#include "common/parts/replymailbox.h"
#include "common/parts/stoptoken.h"

#include <boost/signals2/connection.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kl {
class ICommandSender;
}

namespace kl::parts {

class UdpServer;

// One synchronous request/response exchange: sends its own copy of a packet
// once and blocks the caller until a datagram with the same request id
// arrives at the receiver, for at most waitCount periods of waitMs.
class CommandExecutor
{
public:
    CommandExecutor(const CommandBase& command, bool assignId, int waitCount, int waitMs);
    virtual ~CommandExecutor();
    CommandExecutor(const CommandExecutor&) = delete;
    CommandExecutor& operator=(const CommandExecutor&) = delete;

    // Only replies from these sender addresses (dotted text) end the wait;
    // empty, the default: from any sender. Set before execute.
    void setAcceptedSenders(std::vector<std::string> addresses);

    bool execute(kl::ICommandSender* sender, const std::shared_ptr<UdpServer>& server);
    // The same exchange over replies that the caller hands over: it puts
    // into `replies`, for as long as this call runs, the datagrams that may
    // answer (those of the device's own address, for instance); only the
    // one with the request id is taken, the others are dropped. A stop of
    // `stop` before the send sends nothing; during the wait it ends the wait
    // at once; both give false.
    bool execute(kl::ICommandSender* sender, ReplyMailbox& replies, const StopToken& stop = {});

    uint32_t requestId() const { return m_requestId; }
    // The reply datagram after execute returned true.
    const std::vector<unsigned char>& response() const;

private:
    // Waits the periods for the reply with the request id.
    bool awaitReply(ReplyMailbox& replies, const StopToken& stop = {});

    // What the receiver's thread touches. The slot holds its own reference,
    // so a call that the signal has already dispatched never reaches a
    // destroyed executor.
    struct Exchange
    {
        uint32_t requestId = 0;
        // Written before the connection is made, read by onResponse only.
        std::vector<std::string> acceptedSenders;
        ReplyMailbox mailbox;
        // Guards the connection and `answered` against the executor's thread.
        std::mutex connectionMutex;
        boost::signals2::connection connection;
        bool answered = false;

        void onResponse(const std::string& sender, const std::vector<unsigned char>& data);
    };

    CommandBase m_command;
    uint32_t m_requestId = 0;
    int m_waitCount = 0;
    int m_waitMs = 0;
    std::shared_ptr<Exchange> m_exchange;
    std::vector<unsigned char> m_response;
};

}  // namespace kl::parts
