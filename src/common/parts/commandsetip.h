#pragma once

#include "common/parts/commandbase.h"

// Gives the device a new IPv4 address (18 bytes, kind 7, request id
// 0xFFFFFFEF); the address is a host-order number in the place of the
// length word.
class CommandSetIP : public CommandBase
{
public:
    explicit CommandSetIP(uint32_t newAddress);
};
