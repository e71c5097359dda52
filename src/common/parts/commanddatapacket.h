#pragma once

#include "common/parts/commandbase.h"

#include <QByteArray>

// A chunk of a block with its CRC-32 (34 + N bytes, kind 5, length word
// 16 + N). For SYS_COMMAND_STORE_PRESET the offset is the preset index and
// the data the preset's name.
class CommandDataPacket : public CommandBase
{
public:
    CommandDataPacket(uint32_t code, uint32_t offset, const QByteArray& data);
    CommandDataPacket(uint32_t code, uint32_t offset, const unsigned char* data, uint32_t size);
};
