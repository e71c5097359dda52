/*
 * Holds one UDP socket for sending packets. An error from opening it is kept rather than thrown,
 * and every send reports that error.
 */
#include "trellane/parts/commandsocket.h"

#include "common/parts/commandbase.h"

namespace tl {

CommandSocket::CommandSocket() : m_socket(m_io)
{
    m_socket.open(boost::asio::ip::udp::v4(), m_openError);
    if (!m_openError)
        m_socket.set_option(boost::asio::socket_base::reuse_address(true), m_openError);
}

CommandSocket::~CommandSocket()
{
    boost::system::error_code ignored;
    m_socket.close(ignored);
}

boost::system::error_code CommandSocket::sendTo(const CommandBase& command, const boost::asio::ip::udp::endpoint& to)
{
    boost::system::error_code error;
    // A socket that failed to open is never used; each send returns the same open error.
    if (m_openError)
        return m_openError;
    m_socket.send_to(boost::asio::buffer(command.buffer(), command.bufferSize()), to, 0, error);
    return error;
}

}  // namespace tl
