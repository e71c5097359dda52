/*
 * Builds a chunk packet. The header comes first, then the code, offset, size and CRC-32 of the
 * data, then the data bytes copied after the fixed part.
 */
#include "common/parts/commanddatapacket.h"

#include "common/parts/packetheader.h"
#include "common/models/utilities.h"

#include <cstring>

// The QByteArray's bytes are read in place and its size is cast to 32 bits.
CommandDataPacket::CommandDataPacket(uint32_t code, uint32_t offset, const QByteArray& data)
    : CommandDataPacket(code, offset, reinterpret_cast<const unsigned char*>(data.constData()),
                        static_cast<uint32_t>(data.size()))
{
}

// For 10 data bytes the buffer is PacketOffset::Data + 10 bytes and the length word is 26.
CommandDataPacket::CommandDataPacket(uint32_t code, uint32_t offset, const unsigned char* data, uint32_t size)
    : CommandBase(static_cast<uint32_t>(PacketOffset::Data) + size, PacketKindSystem, 16 + size)
{
    setU32(PacketOffset::Code, code);
    setU32(PacketOffset::Argument, offset);
    setU32(PacketOffset::DataSize, size);
    // An empty chunk gets a CRC of 0 and nothing is copied, so a null data pointer with size 0 is
    // never read.
    setU32(PacketOffset::Crc, size ? crc32(data, static_cast<int>(size)) : 0);
    if (size)
        std::memcpy(buffer() + PacketOffset::Data, data, size);
}
