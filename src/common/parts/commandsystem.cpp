/*
 * Builds the 22-byte system packet without arguments and reads its code back.
 */
#include "common/parts/commandsystem.h"

#include "common/parts/packetheader.h"

CommandSystem::CommandSystem(uint32_t code) : CommandBase(22, PacketKindSystem, 4)
{
    setU32(PacketOffset::Code, code);
}

uint32_t CommandSystem::code() const
{
    return u32(PacketOffset::Code);
}
