#pragma once

#include <cstdint>

namespace devsim {

// One fault that a simulated device applies to the datagrams it sends
// (replies and its own data requests) or, with `received`, to those it
// receives. A fault matches a datagram by its packet kind (0: any) and its
// system command code (0: any), lets `skip` matching ones pass, then
// affects `count` of them (-1: every one from then on), each with the
// probability `share` drawn from the device's seeded generator.
struct Fault
{
    enum class Kind {
        Drop,         // not sent; with `received`, lost before the device sees it
        Delay,        // sent after delayMs
        Duplicate,    // sent twice, the copy right behind the original (both
                      // after any delay): it reaches the host after the
                      // original and before anything the device sends later
        Reorder,      // held back and sent after the next datagram
        CorruptCrc,   // data packet with a wrong CRC-32
        WrongOffset,  // data packet whose offset field is off by offsetDelta
        ErrorStatus,  // the kind word carries `status` in bits 16 to 23
    };

    Kind kind = Kind::Drop;
    uint32_t code = 0;
    int skip = 0;
    int count = 1;
    int delayMs = 0;
    uint32_t status = 0x01;
    uint32_t offsetDelta = 1;
    uint32_t packetKind = 0;
    bool received = false;
    double share = 1.0;
};

}  // namespace devsim
