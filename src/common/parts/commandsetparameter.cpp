/*
 * Builds and edits the 26-byte parameter packet. The address sits in the code field. The value
 * sits in the last four bytes and is written either as a float or as raw 32-bit bits.
 */
#include "common/parts/commandsetparameter.h"

#include "common/parts/packetheader.h"

namespace {
// Bytes 22 to 25, the last four of the 26-byte buffer.
constexpr uint32_t ValueOffset = 22;
}

CommandSetParameter::CommandSetParameter(uint32_t address, float value) : CommandBase(26, PacketKindParameter, 0)
{
    setAddress(address);
    setValue(value);
}

CommandSetParameter::CommandSetParameter(uint32_t address, uint32_t value)
    : CommandBase(26, PacketKindParameter, 0)
{
    setAddress(address);
    setValue(value);
}

uint32_t CommandSetParameter::address() const
{
    return u32(PacketOffset::Code);
}

void CommandSetParameter::setAddress(uint32_t address)
{
    setU32(PacketOffset::Code, address);
}

// value and valueBits read the same four bytes; which reading is meaningful depends on which
// setValue wrote them.
float CommandSetParameter::value() const
{
    return kl::parts::readF32(buffer() + ValueOffset);
}

uint32_t CommandSetParameter::valueBits() const
{
    return u32(ValueOffset);
}

void CommandSetParameter::setValue(float value)
{
    kl::parts::writeF32(buffer() + ValueOffset, value);
}

void CommandSetParameter::setValue(uint32_t value)
{
    setU32(ValueOffset, value);
}
