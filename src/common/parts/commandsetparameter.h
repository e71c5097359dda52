#pragma once

#include "common/parts/commandbase.h"

// Sets one parameter of the device (26 bytes, kind 6): the parameter
// address (makeParameterAddress) and the value, a float for every
// parameter but the routing mask, which is a 32-bit integer.
class CommandSetParameter : public CommandBase
{
public:
    CommandSetParameter(uint32_t address, float value);
    CommandSetParameter(uint32_t address, uint32_t value);

    uint32_t address() const;
    void setAddress(uint32_t address);
    float value() const;
    uint32_t valueBits() const;
    void setValue(float value);
    void setValue(uint32_t value);
};
