#include "kelvane/parts/binaryuploadernew.h"

#include "common/parts/commanddatarequest.h"
#include "common/parts/devicereplies.h"
#include "common/parts/packetheader.h"
#include "kelvane/parts/udpdevicecomm.h"

#include <QDebug>

namespace kl::parts {

BinaryUploaderNew::BinaryUploaderNew(uint32_t code, const std::shared_ptr<UdpDeviceComm>& comm)
    : code(code), comm(comm)
{
}

void BinaryUploaderNew::uploadData(int offset, int size)
{
    if (!comm)
        return;
    CommandDataRequest request(code, static_cast<uint32_t>(offset), static_cast<uint32_t>(size));
    const uint32_t expectedCode = code;
    comm->sendRequest(&request, [expectedCode](const std::vector<unsigned char>& reply) {
        // Only the header fields are read; the size field is not trusted.
        if (reply.size() < PacketOffset::Crc || readU32(reply.data() + PacketOffset::Kind) != PacketKindSystem ||
            readU32(reply.data() + PacketOffset::Code) != expectedCode)
            return;
        qDebug() << "Received offset:" << readU32(reply.data() + PacketOffset::Argument)
                 << "Size:" << readU32(reply.data() + PacketOffset::DataSize);
    });
}

}  // namespace kl::parts
