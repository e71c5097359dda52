#pragma once

#include "common/parts/icommandsender.h"

#include <QString>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <atomic>

namespace tl {

// A send-only channel to every device of one group at once: each packet
// goes as one datagram to the given (broadcast) address at port 13104 with
// its group byte set to the low byte of the group number. Sends run on the
// caller's thread; the caller's packet is left unchanged.
class GroupCommunicator : public kl::ICommandSender
{
public:
    // Logs "Connected to:" with the endpoint, or the reason the socket
    // could not be opened; without a socket every send fails.
    GroupCommunicator(const QString& address, int groupNumber);
    ~GroupCommunicator() override;
    GroupCommunicator(const GroupCommunicator&) = delete;
    GroupCommunicator& operator=(const GroupCommunicator&) = delete;

    bool sendCommand(const CommandBase* command) override;

private:
    bool sendCommandInternal(const CommandBase* command);

    int m_groupNumber;
    std::atomic<int> m_lastError{0};
    boost::asio::io_context m_io;
    boost::asio::ip::udp::socket m_socket;
    boost::asio::ip::udp::endpoint m_endpoint;
};

}  // namespace tl
