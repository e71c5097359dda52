/*
 * Owns and fills the byte buffer of a device packet. The constructor allocates the buffer
 * zero-filled and never smaller than the header, then writes the header fields. The copy
 * operations give each packet its own buffer. The 32-bit accessors read and write fields at byte
 * offsets through the shared packet helpers.
 */
#include "common/parts/commandbase.h"

#include "common/parts/packetheader.h"

#include <algorithm>
#include <cstring>

// A size below PACKET_HEADER_SIZE is raised to it, so the header writes that follow stay inside
// the buffer; the trailing () zero-fills every byte.
CommandBase::CommandBase(uint32_t size, uint32_t kind, uint32_t length)
    : m_buffer(new unsigned char[std::max<uint32_t>(size, PACKET_HEADER_SIZE)]()),
      m_bufferSize(std::max<uint32_t>(size, PACKET_HEADER_SIZE))
{
    m_buffer[PacketOffset::Group] = 0;
    m_buffer[PacketOffset::Magic] = PACKET_MAGIC;
    setU32(PacketOffset::Signature, PACKET_SIGNATURE);
    setU32(PacketOffset::Kind, kind);
    setU32(PacketOffset::Length, length);
}

CommandBase::~CommandBase()
{
    delete[] m_buffer;
}

CommandBase::CommandBase(const CommandBase& other)
    : m_buffer(new unsigned char[other.m_bufferSize]), m_bufferSize(other.m_bufferSize)
{
    std::memcpy(m_buffer, other.m_buffer, m_bufferSize);
}

CommandBase& CommandBase::operator=(const CommandBase& other)
{
    if (this != &other) {
        // The new buffer is filled before the old one is freed, so a failed allocation leaves this
        // packet as it was.
        auto* copy = new unsigned char[other.m_bufferSize];
        std::memcpy(copy, other.m_buffer, other.m_bufferSize);
        delete[] m_buffer;
        m_buffer = copy;
        m_bufferSize = other.m_bufferSize;
    }
    return *this;
}

uint32_t CommandBase::requestId() const
{
    return u32(PacketOffset::RequestId);
}

void CommandBase::setRequestId(uint32_t id)
{
    setU32(PacketOffset::RequestId, id);
}

void CommandBase::setU32(uint32_t offset, uint32_t value)
{
    kl::parts::writeU32(m_buffer + offset, value);
}

uint32_t CommandBase::u32(uint32_t offset) const
{
    return kl::parts::readU32(m_buffer + offset);
}
