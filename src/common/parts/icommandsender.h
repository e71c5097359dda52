#pragma once

class CommandBase;

namespace kl {

// Anything that sends device packets. sendCommand sends the packet's whole
// buffer as one datagram on the calling thread; true when the datagram was
// handed to the socket. The caller keeps ownership of the packet.
class ICommandSender
{
public:
    virtual bool sendCommand(const CommandBase* packet) = 0;
    virtual ~ICommandSender() = default;
};

}  // namespace kl
