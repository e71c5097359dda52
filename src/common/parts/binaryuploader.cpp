/*
 * Reads one block of device memory by wiring a receiver's datagrams into a private mailbox and
 * running a BlockReader over it. The constructor connects first, so replies are queued from then
 * on. uploadData sets the read's policy, fills m_blockData and emits the outcome, and
 * uploadDataAsync runs that on a worker thread. The destructor disconnects, closes the mailbox and
 * joins the worker, in that order.
 */
#include "common/parts/binaryuploader.h"

#include "common/logging/logger.h"
#include "common/parts/blockreader.h"
#include "common/parts/replymailbox.h"
#include "common/parts/udpserver.h"

namespace kl::parts {

namespace {
BlockReadPolicy uploaderPolicy(uint32_t code)
{
    BlockReadPolicy policy;
    policy.code = code;
    return policy;
}
}  // namespace

BinaryUploader::BinaryUploader(uint32_t code, kl::ICommandSender* sender, const std::shared_ptr<UdpServer>& server,
                               int attempts, int timeoutMs, uint32_t maxSize, const QString& tooLargeMessage,
                               const std::string& deviceAddress)
    : m_code(code), m_sender(sender), m_attempts(attempts), m_timeoutMs(timeoutMs), m_maxSize(maxSize),
      m_tooLargeMessage(tooLargeMessage), m_mailbox(std::make_shared<ReplyMailbox>())
{
    // The slot holds its own reference: a call already under way when the
    // destructor disconnects never reaches a freed mailbox.
    std::shared_ptr<ReplyMailbox> mailbox = m_mailbox;
    const BlockReadPolicy filter = uploaderPolicy(code);
    m_connection = server->messageReceived.connect(
        [mailbox, filter, deviceAddress](const std::string& sender, const std::vector<unsigned char>& data) {
            // An empty device address accepts every sender. isOwnReply then drops datagrams that
            // are not replies for this block's code.
            if ((deviceAddress.empty() || sender == deviceAddress) && filter.isOwnReply(data))
                mailbox->put(data);
        });
}

BinaryUploader::~BinaryUploader()
{
    m_connection.disconnect();
    // A read still waiting on its own thread ends at once.
    m_mailbox->close();
    if (m_uploadThread && m_uploadThread->joinable())
        m_uploadThread->join();
}

void BinaryUploader::uploadDataAsync()
{
    // A previous worker is joined before its shared_ptr is replaced, because destroying a
    // still-joinable std::thread calls std::terminate.
    if (m_uploadThread && m_uploadThread->joinable())
        m_uploadThread->join();
    m_uploadThread = std::make_shared<std::thread>([this] {
        // An exception leaving a thread's function would end the program, so it is logged here
        // instead. In this path the signals come from this worker thread.
        try {
            uploadData();
        } catch (const std::exception& e) {
            LOG_ERROR() << "BinaryUploader::uploadDataAsync exception" << QString::fromLocal8Bit(e.what());
        } catch (...) {
            LOG_ERROR() << "BinaryUploader::uploadDataAsync unknown exception";
        }
    });
}

bool BinaryUploader::uploadData()
{
    BlockReadPolicy policy = uploaderPolicy(m_code);
    policy.attempts = m_attempts;
    policy.waitPerAttempt = std::chrono::milliseconds(m_timeoutMs);
    policy.timeout.logLine = QStringLiteral("Failed to upload data from device, timeout");
    policy.crcError = BlockReadPolicy::CrcError::Fail;
    policy.maxSize = m_maxSize;
    policy.tooLarge = {QStringLiteral("Block from device exceeds %1 bytes").arg(m_maxSize), m_tooLargeMessage};

    BlockReader reader(m_sender, *m_mailbox, policy);
    const BlockReader::Result result = reader.read(m_blockData);
    if (!result.ok) {
        emit uploadError(result.error);
        return false;
    }
    m_receivedSize = result.finalOffset;
    // Once a block is complete, later datagrams are no longer queued.
    m_connection.disconnect();
    emit uploadFinished();
    return true;
}

}  // namespace kl::parts
