#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

class CommandBase;

namespace tl {

// The one UDP socket, never bound, from which the device communicators send
// (sharedWhileUsed): hundreds of devices cost one descriptor instead of one
// each, and devices answer at a fixed port whatever the source port. Sends
// may come from any thread at once; each is one system call.
class CommandSocket
{
public:
    CommandSocket();
    ~CommandSocket();
    CommandSocket(const CommandSocket&) = delete;
    CommandSocket& operator=(const CommandSocket&) = delete;

    // Why the socket could not be opened; success when it is open.
    const boost::system::error_code& openError() const { return m_openError; }

    // One datagram with the packet's bytes, blocking until it is handed to
    // the kernel.
    boost::system::error_code sendTo(const CommandBase& command, const boost::asio::ip::udp::endpoint& to);

private:
    boost::asio::io_context m_io;
    boost::asio::ip::udp::socket m_socket;
    boost::system::error_code m_openError;
};

}  // namespace tl
