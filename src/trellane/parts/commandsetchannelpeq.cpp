/*
 * Builds one data packet that carries a channel's PEQ record to the device.
 */
#include "trellane/parts/commandsetchannelpeq.h"

#include "common/parts/packetheader.h"

CommandSetChannelPeq::CommandSetChannelPeq(uint32_t channel, const QByteArray& peqNode)
    : CommandDataPacket(SYS_COMMAND_SET_CHANNEL_PEQ, channel, peqNode)
{
}
