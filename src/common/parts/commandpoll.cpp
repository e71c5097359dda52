/*
 * Builds a header-only poll packet whose length word tells a keep-alive poll from a discovery
 * poll.
 */
#include "common/parts/commandpoll.h"

#include "common/parts/packetheader.h"

CommandPoll::CommandPoll(uint32_t length) : CommandBase(PACKET_HEADER_SIZE, PacketKindPoll, length) {}
