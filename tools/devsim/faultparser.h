#pragma once

#include "devsim/fault.h"

#include <string>

namespace devsim {

// Reads a fault from its command-line form: the fault's name, then
// comma-separated settings, for example
//   drop,received,share=0.2     lose a fifth of what the device receives
//   drop,code=14                leave every load command unanswered
//   drop,kind=7                 leave the address change unanswered
//   delay,ms=50                 answer everything 50 ms late
//   duplicate,code=9,count=3    send three preset chunks twice
//   corrupt-crc,code=9,skip=2,count=1
// Names: drop, delay, duplicate, reorder, corrupt-crc, wrong-offset,
// error-status. Settings: code=N, kind=N (packet kind), skip=N, count=N
// (-1, the default here: every one), share=0..1, ms=N, status=N, delta=N,
// and received (drop only). Numbers may be written in hex (0x...). False,
// with the reason, for anything else.
bool parseFault(const std::string& text, Fault& fault, std::string& error);

}  // namespace devsim
