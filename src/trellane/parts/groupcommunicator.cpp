/*
 * Sends each command packet as one UDP datagram to a single address at the device command port,
 * with the packet's group byte replaced by the low byte of the configured group number. The
 * constructor parses the address and opens a socket with broadcast enabled. Any failure there
 * leaves the socket closed, so every later send fails with bad_descriptor. m_lastError holds the
 * error code of the latest operation.
 */
#include "trellane/parts/groupcommunicator.h"

#include "common/logging/logger.h"
#include "common/parts/commandbase.h"
#include "common/parts/packetheader.h"

#include <boost/asio/ip/address_v4.hpp>

#include <vector>

namespace tl {

namespace {
QString endpointText(const boost::asio::ip::udp::endpoint& endpoint)
{
    return QStringLiteral("%1:%2").arg(QString::fromStdString(endpoint.address().to_string())).arg(endpoint.port());
}
}  // namespace

GroupCommunicator::GroupCommunicator(const QString& address, int groupNumber)
    : m_groupNumber(groupNumber), m_socket(m_io)
{
    boost::system::error_code error;
    const auto ip = boost::asio::ip::make_address_v4(address.toStdString(), error);
    // A bad address returns before the socket is opened, so the socket stays closed.
    if (error) {
        m_lastError = error.value();
        LOG_ERROR() << "Failed to open socket:" << "invalid address" << address;
        return;
    }
    m_endpoint = boost::asio::ip::udp::endpoint(ip, DEVICE_COMMAND_PORT);
    m_socket.open(boost::asio::ip::udp::v4(), error);
    if (!error)
        m_socket.set_option(boost::asio::socket_base::broadcast(true), error);
    m_lastError = error.value();
    if (error) {
        LOG_ERROR() << "Failed to open socket:" << QString::fromStdString(error.message());
        return;
    }
    LOG_INFO() << "Connected to:" << endpointText(m_endpoint);
}

GroupCommunicator::~GroupCommunicator()
{
    boost::system::error_code ignored;
    m_socket.close(ignored);
}

bool GroupCommunicator::sendCommand(const CommandBase* command)
{
    return sendCommandInternal(command);
}

bool GroupCommunicator::sendCommandInternal(const CommandBase* command)
{
    if (!command)
        return false;
    // A copy carries the group byte, so one packet may go through several
    // groups at once.
    std::vector<unsigned char> datagram(command->buffer(), command->buffer() + command->bufferSize());
    // Only the low byte is kept: group 258 gives byte 2.
    datagram[PacketOffset::Group] = static_cast<unsigned char>(m_groupNumber & 0xFF);
    boost::system::error_code error;
    // A socket that failed to open in the constructor reports bad_descriptor here instead of
    // sending.
    if (!m_socket.is_open())
        error = boost::asio::error::bad_descriptor;
    else
        m_socket.send_to(boost::asio::buffer(datagram), m_endpoint, 0, error);
    m_lastError = error.value();
    if (error) {
        LOG_ERROR() << "Failed to send command to" << endpointText(m_endpoint)
                    << QString::fromStdString(error.message());
        return false;
    }
    return true;
}

}  // namespace tl
