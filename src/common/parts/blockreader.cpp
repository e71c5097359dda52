/*
 * Runs the request and reply loop of a chunked block read. Each pass sends a CommandDataRequest
 * for the current offset, waits on the mailbox up to waitPerAttempt and decodes the reply with
 * readDataReply. It then ends the read, appends a chunk whose CRC-32 matches and moves the offset
 * on, or refuses the chunk and asks for the same offset again. Every failure goes through fail,
 * which logs the policy's line and returns its message.
 */
#include "common/parts/blockreader.h"

#include "common/logging/logger.h"
#include "common/models/utilities.h"
#include "common/parts/commanddatarequest.h"
#include "common/parts/devicereplies.h"
#include "common/parts/icommandsender.h"
#include "common/parts/replymailbox.h"

#include <algorithm>
#include <utility>

namespace kl::parts {

namespace {
// The last offset before any chunk was accepted: a first chunk claiming it
// counts as a duplicate.
constexpr uint32_t NO_OFFSET = 0xFFFFFFFF;
}  // namespace

BlockReader::BlockReader(kl::ICommandSender* sender, ReplyMailbox& mailbox, BlockReadPolicy policy)
    : BlockReader(
          [sender](const CommandBase& request) {
              // A null sender counts as a lost link: read fails with linkLost before any wait.
              if (!sender)
                  return false;
              sender->sendCommand(&request);
              return true;
          },
          mailbox, std::move(policy))
{
}

BlockReader::BlockReader(RequestSender send, ReplyMailbox& mailbox, BlockReadPolicy policy)
    : m_send(std::move(send)), m_mailbox(mailbox), m_policy(std::move(policy))
{
    // The cap keeps data.size() and the request offset within the int range of QByteArray.
    m_policy.maxSize = std::min(m_policy.maxSize, static_cast<uint32_t>(INT32_MAX));
}

BlockReader::Result BlockReader::fail(const BlockReadFailure& failure) const
{
    if (!failure.logLine.isEmpty())
        LOG_ERROR() << failure.logLine;
    Result result;
    result.error = failure.message;
    return result;
}

BlockReader::Result BlockReader::read(QByteArray& data, const StopToken& stop)
{
    Result stopped;
    stopped.stopped = true;
    data.clear();
    // Replies left over from an earlier read are dropped before the first request.
    m_mailbox.clear();

    CommandDataRequest request(m_policy.code, 0, m_policy.requestSize);
    request.setRequestId(m_policy.requestId);
    uint32_t lastOffset = NO_OFFSET;
    bool duplicate = false;  // the last reply was a duplicate: wait without asking again
    int attempts = m_policy.attempts;
    int refused = 0;
    std::vector<unsigned char> reply;
    DataReply chunk;

    for (;;) {
        if (stop.stopRequested())
            return stopped;
        if (!duplicate && !m_send(request))
            return fail(m_policy.linkLost);

        // One wait; a reply for another block, when it is ignored, leaves
        // the wait running to its deadline.
        const auto deadline = std::chrono::steady_clock::now() + m_policy.waitPerAttempt;
        bool received = false;
        bool complete = false;
        while (m_mailbox.take(deadline, reply, stop)) {
            complete = readDataReply(reply, chunk);
            // A complete reply for another code is passed over only when otherCode is unset. With
            // otherCode set, the reply is taken and the read fails below.
            if (complete && chunk.code != m_policy.code && !m_policy.otherCode)
                continue;
            received = true;
            break;
        }
        if (!received) {
            if (stop.stopRequested())
                return stopped;
            // A closed mailbox fails at once. Otherwise each silent wait uses one attempt, so
            // attempts 3 allows three waits before the timeout failure.
            if (m_mailbox.isClosed() || --attempts <= 0)
                return fail(m_policy.timeout);
            continue;
        }
        attempts = m_policy.attempts;

        if (complete && chunk.code != m_policy.code)
            return fail(*m_policy.otherCode);
        if (!complete) {
            LOG_ERROR() << m_policy.damagedReplyLog << reply.size();
        } else if (chunk.size == 0) {
            Result result;
            result.ok = true;
            // The end is taken from the empty chunk's offset field rather than from data.size().
            result.finalOffset = chunk.offset;
            return result;
        } else if (chunk.offset == lastOffset) {
            LOG_ERROR() << "Duplicated data offset received!";
            if (++refused >= m_policy.maxRefusedInARow)
                return fail(m_policy.tooManyRefused);
            duplicate = true;
            continue;
        } else if ((m_policy.offsetMustMatchRequest && chunk.offset != request.offset()) ||
                   chunk.size > m_policy.requestSize) {
            LOG_ERROR() << m_policy.unexpectedChunkLog << "offset" << chunk.offset << "size" << chunk.size
                        << "requested offset" << request.offset();
        } else if (chunk.size > m_policy.maxSize - static_cast<uint32_t>(data.size())) {
            return fail(m_policy.tooLarge);
        } else {
            const uint32_t crc = crc32(chunk.data, static_cast<int>(chunk.size));
            if (crc == chunk.crc) {
                data.append(reinterpret_cast<const char*>(chunk.data), static_cast<int>(chunk.size));
                // The request's offset is always the number of bytes read,
                // which the size cap keeps below INT32_MAX.
                request.setOffset(request.offset() + chunk.size);
                lastOffset = chunk.offset;
                duplicate = false;
                refused = 0;
                continue;
            }
            LOG_ERROR() << "Invalid crc32. Should be" << chunk.crc << "But calculated" << crc;
            // With any other CrcError setting, a bad chunk is only refused and asked for again.
            if (m_policy.crcError == BlockReadPolicy::CrcError::Fail)
                return fail(m_policy.crcFailure);
        }
        // A refused reply: the same offset is asked for again.
        if (++refused >= m_policy.maxRefusedInARow)
            return fail(m_policy.tooManyRefused);
        duplicate = false;
    }
}

}  // namespace kl::parts
