#pragma once

#include <cstdint>

// One device packet: an owned byte buffer holding the whole datagram, built
// completely by the subclass that fixes its layout. Only the request id may
// be written afterwards, by whoever assigns one.
class CommandBase
{
public:
    virtual ~CommandBase();
    CommandBase(const CommandBase& other);
    CommandBase& operator=(const CommandBase& other);

    const unsigned char* buffer() const { return m_buffer; }
    unsigned char* buffer() { return m_buffer; }
    uint32_t bufferSize() const { return m_bufferSize; }

    uint32_t requestId() const;
    void setRequestId(uint32_t id);

protected:
    // A zero-filled buffer of the given size (at least the header) with the
    // header written: group 0, magic, signature, the kind word and the
    // kind-specific length word; the request id is 0.
    CommandBase(uint32_t size, uint32_t kind, uint32_t length);

    void setU32(uint32_t offset, uint32_t value);
    uint32_t u32(uint32_t offset) const;

private:
    unsigned char* m_buffer = nullptr;
    uint32_t m_bufferSize = 0;
};
