#pragma once

#include "devicereplies.h"

#include <QByteArray>

#include <cstdint>

namespace kl::parts {

class UdpDeviceComm;

// Answers one request of a device-pulled write with the asked piece of
// `data` and its CRC-32 (an empty piece for a request at or past the end,
// or of size 0), under the pull request id. Returns the piece's length;
// 0 ends the transfer.
uint32_t answerPullRequest(UdpDeviceComm& comm, uint32_t code, const QByteArray& data,
                           const DeviceDataRequest& request);

}  // namespace kl::parts
