#pragma once

#include "common/parts/commandbase.h"

// A system command without arguments (22 bytes, kind 5, length word 4).
class CommandSystem : public CommandBase
{
public:
    explicit CommandSystem(uint32_t code);

    uint32_t code() const;
};
