#pragma once

#include "common/parts/devicereplies.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace kl::parts {

class UdpDeviceComm;

// Reads a device request of a device-pulled write. False, with nothing to
// answer, for the device's pull notice (ignored silently) and for a
// datagram too short to be a request (logged).
bool readPullRequest(const std::vector<unsigned char>& packet, DeviceDataRequest& request);

// Answers one request of a device-pulled write with the asked piece of
// `data` and its CRC-32 (an empty piece for a request at or past the end,
// or of size 0), under the pull request id. Returns the piece's length;
// 0 ends the transfer.
uint32_t answerPullRequest(UdpDeviceComm& comm, uint32_t code, const QByteArray& data,
                           const DeviceDataRequest& request);

}  // namespace kl::parts
