#pragma once

#include "common/parts/packetheader.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace kl::parts {

// How a read that ends with a failure is reported: the Error log line (none
// when empty) and the message handed to the user of the read.
struct BlockReadFailure
{
    QString logLine;
    QString message;
};

// What one chunked block read asks for and how it treats what comes back
// (see BlockReader). The defaults are those every user shares; each user
// sets its code and whatever it does differently.
struct BlockReadPolicy
{
    enum class CrcError {
        Fail,          // the read ends with crcFailure
        RequestAgain,  // the chunk is refused and its offset asked for again
    };

    // The block's system command code, sent in every request.
    uint32_t code = 0;
    uint32_t requestId = REQUEST_ID_CHUNKED_READ;
    // Bytes asked for per request; a longer chunk is refused.
    uint32_t requestSize = CHUNKED_READ_SIZE;

    // Waits without any reply, in a row, after which the read ends with
    // `timeout`; every reply starts the count again.
    int attempts = 10;
    std::chrono::milliseconds waitPerAttempt{400};
    BlockReadFailure timeout{QString(), QStringLiteral("No response from device")};

    CrcError crcError = CrcError::RequestAgain;
    BlockReadFailure crcFailure{QString(), QStringLiteral("Invalid CRC32")};

    // A chunk is accepted only at the offset asked for; otherwise chunks
    // are appended in the order they are accepted, wherever they claim to
    // belong.
    bool offsetMustMatchRequest = true;

    // Refused replies in a row (duplicates, damaged replies, chunks at
    // another offset or too long, CRC errors that are asked again) after
    // which the read ends; a device that keeps sending them would otherwise
    // keep the read going for ever.
    int maxRefusedInARow = 16;
    BlockReadFailure tooManyRefused{QStringLiteral("Too many invalid replies from device"),
                                    QStringLiteral("Too many invalid replies from device")};

    // The most bytes the block may hold (at most INT32_MAX).
    uint32_t maxSize = static_cast<uint32_t>(INT32_MAX);
    BlockReadFailure tooLarge{QStringLiteral("Block from device exceeds %1 bytes").arg(INT32_MAX),
                              QStringLiteral("Block from device is too large")};

    // A reply under the read's request id that carries another code: set,
    // it ends the read; unset, it is ignored as if it had not come.
    std::optional<BlockReadFailure> otherCode;

    // The sender has no link any more.
    BlockReadFailure linkLost{QString(), QStringLiteral("Not connected to the device")};

    // Beginnings of the Error lines for refused replies; the reader adds
    // the details.
    QString damagedReplyLog = QStringLiteral("Data reply shorter than its size field, bytes:");
    QString unexpectedChunkLog = QStringLiteral("Unexpected data chunk received");

    // A reply to this read as a filter in front of the mailbox takes it:
    // kind 5 with status 0, the read's request id and its code.
    bool isOwnReply(const std::vector<unsigned char>& datagram) const;
};

}  // namespace kl::parts
