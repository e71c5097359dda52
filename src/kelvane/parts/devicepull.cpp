/*
 * Shared steps of device-pulled writes: readPullRequest filters and parses each datagram that
 * arrives under the pull request id, and answerPullRequest sends back the asked slice of the data.
 * A caller ends its transfer when the answered length is 0.
 */
#include "kelvane/parts/devicepull.h"

#include "common/parts/commanddatapacket.h"
#include "common/logging/logger.h"
#include "common/parts/packetheader.h"
#include "kelvane/parts/udpdevicecomm.h"

#include <algorithm>

namespace kl::parts {

bool readPullRequest(const std::vector<unsigned char>& packet, DeviceDataRequest& request)
{
    ReplyTag tag;
    if (readReplyTag(packet, tag) && tag.kindWord == KIND_WORD_PULL_NOTICE)
        return false;
    if (!readDeviceDataRequest(packet, request)) {
        LOG_WARNING() << "Device data request too short, bytes:" << packet.size();
        return false;
    }
    return true;
}

uint32_t answerPullRequest(UdpDeviceComm& comm, uint32_t code, const QByteArray& data,
                           const DeviceDataRequest& request)
{
    const uint32_t total = static_cast<uint32_t>(data.size());
    // Clamped to the data: with 100 bytes, offset 96 and size 16 give 4, and an offset of 100 or
    // more gives 0.
    const uint32_t length = request.offset >= total ? 0 : std::min(request.size, total - request.offset);
    // An empty answer points at the start of the data, so no pointer past its end is formed.
    const auto* chunk = reinterpret_cast<const unsigned char*>(data.constData()) + (length ? request.offset : 0);
    CommandDataPacket answer(code, request.offset, chunk, length);
    answer.setRequestId(REQUEST_ID_DEVICE_PULL);
    comm.sendCommand(&answer);
    return length;
}

}  // namespace kl::parts
