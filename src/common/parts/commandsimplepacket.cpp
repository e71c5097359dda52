/*
 * Builds a 26-byte system packet carrying a code and one argument, with a length word of 0.
 */
#include "common/parts/commandsimplepacket.h"

#include "common/parts/packetheader.h"

CommandSimplePacket::CommandSimplePacket(uint32_t code, uint32_t argument) : CommandBase(26, PacketKindSystem, 0)
{
    setU32(PacketOffset::Code, code);
    setU32(PacketOffset::Argument, argument);
}
