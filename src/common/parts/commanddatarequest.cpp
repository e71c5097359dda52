/*
 * Builds and edits the 30-byte range request with a length word of 0. The offset lives in the
 * argument field, so setOffset can move one request on to another chunk without rebuilding it.
 */
#include "common/parts/commanddatarequest.h"

#include "common/parts/packetheader.h"

CommandDataRequest::CommandDataRequest(uint32_t code, uint32_t offset, uint32_t size)
    : CommandBase(30, PacketKindSystem, 0)
{
    setU32(PacketOffset::Code, code);
    setU32(PacketOffset::Argument, offset);
    setU32(PacketOffset::DataSize, size);
}

uint32_t CommandDataRequest::offset() const
{
    return u32(PacketOffset::Argument);
}

void CommandDataRequest::setOffset(uint32_t offset)
{
    setU32(PacketOffset::Argument, offset);
}
