#pragma once

#include "common/parts/commandbase.h"

// Asks the device for a range of a block (30 bytes, kind 5): the block's
// code, the offset and the number of bytes wanted.
class CommandDataRequest : public CommandBase
{
public:
    CommandDataRequest(uint32_t code, uint32_t offset, uint32_t size);

    uint32_t offset() const;
    void setOffset(uint32_t offset);
};
