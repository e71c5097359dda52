#include "common/parts/binaryuploader.h"

#include "common/parts/commanddatarequest.h"
#include "common/parts/devicereplies.h"
#include "common/parts/icommandsender.h"
#include "common/logging/logger.h"
#include "common/parts/packetheader.h"
#include "common/parts/replymailbox.h"
#include "common/parts/udpserver.h"
#include "common/models/utilities.h"

#include <cstdint>

namespace kl::parts {

BinaryUploader::BinaryUploader(uint32_t code, kl::ICommandSender* sender, const std::shared_ptr<UdpServer>& server,
                               int attempts, int timeoutMs)
    : m_code(code), m_sender(sender), m_attempts(attempts), m_timeoutMs(timeoutMs),
      m_mailbox(std::make_shared<ReplyMailbox>())
{
    std::shared_ptr<ReplyMailbox> mailbox = m_mailbox;
    m_connection = server->messageReceived.connect(
        [mailbox, code](const std::string&, const std::vector<unsigned char>& data) {
            if (data.size() < 22 || readU32(data.data() + PacketOffset::Kind) != PacketKindSystem ||
                readU32(data.data() + PacketOffset::RequestId) != REQUEST_ID_CHUNKED_READ ||
                readU32(data.data() + PacketOffset::Code) != code)
                return;
            mailbox->put(data);
        });
}

BinaryUploader::~BinaryUploader()
{
    m_connection.disconnect();
    if (m_uploadThread && m_uploadThread->joinable())
        m_uploadThread->join();
}

void BinaryUploader::uploadDataAsync()
{
    if (m_uploadThread && m_uploadThread->joinable())
        m_uploadThread->join();
    m_uploadThread = std::make_shared<std::thread>([this] {
        try {
            uploadData();
        } catch (const std::exception& e) {
            LOG_ERROR() << "BinaryUploader::uploadDataAsync exception" << QString::fromLocal8Bit(e.what());
        } catch (...) {
            LOG_ERROR() << "BinaryUploader::uploadDataAsync unknown exception";
        }
    });
}

bool BinaryUploader::fail(const QString& message)
{
    emit uploadError(message);
    return false;
}

bool BinaryUploader::uploadData()
{
    m_blockData.clear();
    m_mailbox->clear();
    if (!m_sender)
        return fail(QStringLiteral("Not connected to the device"));

    CommandDataRequest request(m_code, 0, CHUNKED_READ_SIZE);
    request.setRequestId(REQUEST_ID_CHUNKED_READ);
    uint32_t lastOffset = 0xFFFFFFFF;
    bool duplicate = false;
    int attempts = m_attempts;
    int refused = 0;
    std::vector<unsigned char> reply;
    auto tooManyRefused = [this] {
        LOG_ERROR() << "Too many invalid replies from device";
        return fail(QStringLiteral("Too many invalid replies from device"));
    };

    for (;;) {
        if (!duplicate)
            m_sender->sendCommand(&request);
        if (!m_mailbox->take(std::chrono::milliseconds(m_timeoutMs), reply)) {
            if (--attempts <= 0) {
                LOG_ERROR() << "Failed to upload data from device, timeout";
                return fail(QStringLiteral("No response from device"));
            }
            continue;
        }
        attempts = m_attempts;

        DataReply chunk;
        if (!readDataReply(reply, chunk)) {
            LOG_ERROR() << "Data reply shorter than its size field, bytes:" << reply.size();
        } else if (chunk.size == 0) {
            m_receivedSize = chunk.offset;
            m_connection.disconnect();
            emit uploadFinished();
            return true;
        } else if (chunk.offset == lastOffset) {
            LOG_ERROR() << "Duplicated data offset received!";
            if (++refused >= MAX_REFUSED_REPLIES)
                return tooManyRefused();
            duplicate = true;
            continue;
        } else if (chunk.offset != request.offset() || chunk.size > CHUNKED_READ_SIZE ||
                   chunk.size > static_cast<uint32_t>(INT32_MAX) - request.offset()) {
            LOG_ERROR() << "Unexpected data chunk received, offset" << chunk.offset << "size" << chunk.size
                        << "requested offset" << request.offset();
        } else {
            const uint32_t crc = crc32(chunk.data, static_cast<int>(chunk.size));
            if (crc != chunk.crc) {
                LOG_ERROR() << "Invalid crc32. Should be" << chunk.crc << "But calculated" << crc;
                return fail(QStringLiteral("Invalid CRC32"));
            }
            m_blockData.append(reinterpret_cast<const char*>(chunk.data), static_cast<int>(chunk.size));
            request.setOffset(request.offset() + chunk.size);
            lastOffset = chunk.offset;
            duplicate = false;
            refused = 0;
            continue;
        }
        // A refused reply: the same offset is asked for again, up to a bound.
        if (++refused >= MAX_REFUSED_REPLIES)
            return tooManyRefused();
        duplicate = false;
    }
}

}  // namespace kl::parts
