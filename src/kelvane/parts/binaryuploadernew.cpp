/*
 * Asks the device for one piece of a block: uploadData sends a data request for the code, offset
 * and size through the shared communicator, and the reply handler only writes the answer's offset
 * and size to the debug output. No data is kept or returned.
 */
#include "kelvane/parts/binaryuploadernew.h"

#include "common/parts/commanddatarequest.h"
#include "common/parts/devicereplies.h"
#include "common/parts/packetheader.h"
#include "kelvane/parts/udpdevicecomm.h"

#include <QDebug>

namespace kl::parts {

BinaryUploaderNew::BinaryUploaderNew(uint32_t code, const std::shared_ptr<UdpDeviceComm>& comm)
    : m_code(code), m_comm(comm)
{
}

void BinaryUploaderNew::uploadData(int offset, int size)
{
    if (!m_comm)
        return;
    CommandDataRequest request(m_code, static_cast<uint32_t>(offset), static_cast<uint32_t>(size));
    // Captured by value, so the reply handler never reaches back into this object.
    const uint32_t expectedCode = m_code;
    m_comm->sendRequest(&request, [expectedCode](const std::vector<unsigned char>& reply) {
        // Only the fixed fields are read; the size field is not trusted.
        DataReply head;
        if (!readDataReplyHead(reply, head) || head.kindWord != PacketKindSystem || head.code != expectedCode)
            return;
        qDebug() << "Received offset:" << head.offset << "Size:" << head.size;
    });
}

}  // namespace kl::parts
