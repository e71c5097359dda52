#pragma once

#include <cstdint>
#include <memory>

namespace kl::parts {

class UdpDeviceComm;

// Sends one data request through the communicator's request handling and
// only writes the answer's offset and size to the debug output.
class BinaryUploaderNew
{
public:
    BinaryUploaderNew(uint32_t code, const std::shared_ptr<UdpDeviceComm>& comm);

    void uploadData(int offset, int size);

private:
    uint32_t m_code;
    std::shared_ptr<UdpDeviceComm> m_comm;
};

}  // namespace kl::parts
