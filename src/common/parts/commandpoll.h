#pragma once

#include "common/parts/commandbase.h"

// The keep-alive poll of the communicator (18 bytes, kind 1, request id 0,
// length word 18). A discovery poll is the same with a length word of 0.
class CommandPoll : public CommandBase
{
public:
    static constexpr uint32_t KEEP_ALIVE_LENGTH = 18;
    static constexpr uint32_t DISCOVERY_LENGTH = 0;

    explicit CommandPoll(uint32_t length = KEEP_ALIVE_LENGTH);
};
