#pragma once

#include "common/parts/commandbase.h"

// A system command with one argument, such as a preset index (26 bytes,
// kind 5).
class CommandSimplePacket : public CommandBase
{
public:
    CommandSimplePacket(uint32_t code, uint32_t argument);
};
