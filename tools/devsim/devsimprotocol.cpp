/*
 * Little-endian field access, a CRC, and header building and parsing for the simulator's packets.
 */
#include "devsim/devsimprotocol.h"

#include <array>

namespace devsim {

uint32_t get32(const uint8_t* p)
{
    // Little-endian: bytes 01 00 00 01 read as 0x01000001, the Signature.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (8 * i));
}

uint32_t crc32(const uint8_t* data, std::size_t size)
{
    // Table-driven, bit-reflected CRC, built once on first use.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // An empty input returns 0, which is also what the loop below would produce.
    if (size == 0)
        return 0;
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> makePacket(std::size_t size, uint32_t kindWord, uint32_t requestId, uint32_t length)
{
    // Sizes below 18 are raised to HeaderSize, so the header writes below always stay in bounds.
    std::vector<uint8_t> packet(size < HeaderSize ? HeaderSize : size, 0);
    // Header layout: byte 0 stays 0, byte 1 is Magic, and bytes 2, 6, 10 and 14 hold the
    // signature, kind word, request id and length.
    packet[1] = Magic;
    put32(&packet[2], Signature);
    put32(&packet[6], kindWord);
    put32(&packet[10], requestId);
    put32(&packet[14], length);
    return packet;
}

std::optional<uint32_t> systemCommandCode(const std::vector<uint8_t>& packet)
{
    // The kind's low half says system; the code follows the header.
    if (packet.size() < HeaderSize + 4 || (get32(&packet[6]) & 0xFFFF) != KindSystem)
        return std::nullopt;
    // The code is read from bytes 18 to 21, which the size check of 22 bytes keeps in range.
    return get32(&packet[HeaderSize]);
}

}  // namespace devsim
