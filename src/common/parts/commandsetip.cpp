/*
 * Builds the header-only set-address packet, with the address in the length word and a fixed
 * request id.
 */
#include "common/parts/commandsetip.h"

#include "common/parts/packetheader.h"

CommandSetIP::CommandSetIP(uint32_t newAddress) : CommandBase(PACKET_HEADER_SIZE, PacketKindSetIp, newAddress)
{
    setRequestId(REQUEST_ID_SET_IP);
}
