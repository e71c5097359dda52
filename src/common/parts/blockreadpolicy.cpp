/*
 * Recognises a datagram as this read's reply from its system reply head: the kind word, the
 * request id and the code must all match, and a datagram too short for that head never matches.
 */
#include "common/parts/blockreadpolicy.h"

#include "common/parts/devicereplies.h"

namespace kl::parts {

bool BlockReadPolicy::isOwnReply(const std::vector<unsigned char>& datagram) const
{
    SystemReplyHead head;
    return readSystemReplyHead(datagram, head) && head.kindWord == PacketKindSystem && head.requestId == requestId &&
           head.code == code;
}

}  // namespace kl::parts
