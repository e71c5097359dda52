#pragma once

#include "common/parts/blockreadpolicy.h"
#include "common/parts/stoptoken.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

class CommandBase;

namespace kl {
class ICommandSender;
}

namespace kl::parts {

class ReplyMailbox;

// Reads one block of device memory, named by its system command code, in
// chunks: asks for up to requestSize bytes at an offset, takes the device's
// chunk from the mailbox, checks its offset and CRC-32, appends it and asks
// at the next offset, until an empty chunk ends the block. What it does
// with a refused chunk, and when it gives up, is its policy's. Both
// programs' block reads use it; whoever owns the mailbox feeds it with the
// replies (from a receiver or a communicator's subscription) and keeps
// feeding only while the read runs.
//
// read() runs on the calling thread and blocks it; the reader sends on that
// thread, logs its Error lines there and emits nothing.
class BlockReader
{
public:
    // Sends one request. False means that there is no link to send through
    // any more (not a lost datagram, which shows as a missing reply): the
    // read ends with the policy's linkLost.
    using RequestSender = std::function<bool(const CommandBase& request)>;

    struct Result
    {
        bool ok = false;
        // The policy's message of the failure that ended the read.
        QString error;
        // The offset field of the final, empty chunk.
        uint32_t finalOffset = 0;
        // Ended by its stop token: nothing logged, no error.
        bool stopped = false;
    };

    // Sends through `sender` and ignores its result; a null sender is no
    // link. The sender and the mailbox must outlive the read.
    BlockReader(kl::ICommandSender* sender, ReplyMailbox& mailbox, BlockReadPolicy policy);
    BlockReader(RequestSender send, ReplyMailbox& mailbox, BlockReadPolicy policy);

    // Empties `data` and the mailbox, then reads the block into `data`; on
    // failure `data` keeps the chunks accepted so far. A mailbox that is
    // closed meanwhile ends the read at once, as if its waits had run out.
    // A stop of `stop` ends it at once too, without a log line, and nothing
    // is sent after it.
    Result read(QByteArray& data, const StopToken& stop = {});

private:
    Result fail(const BlockReadFailure& failure) const;

    RequestSender m_send;
    ReplyMailbox& m_mailbox;
    BlockReadPolicy m_policy;
};

}  // namespace kl::parts
