/*
 * Keeps one asynchronous receive pending on the socket. Each completion goes through onReceived,
 * which calls dispatch inside a guard against exceptions and then starts the next receive; the
 * cycle ends only when the socket is closed. dispatch either emits messageReceived with a copy of
 * the bytes or passes a refusal code to logRefused, which limits its log lines per code.
 */
#include "common/parts/udpserver.h"

#include "common/logging/logger.h"

#include <boost/asio/error.hpp>

namespace kl::parts {

namespace {
constexpr std::size_t ReceiveBufferSize = 65536;
}

UdpServer::UdpServer(boost::asio::io_context& service, unsigned short port)
    : m_socket(service), m_buffer(ReceiveBufferSize)
{
    m_socket.open(boost::asio::ip::udp::v4());
    m_socket.bind(boost::asio::ip::udp::endpoint(boost::asio::ip::address_v4::any(), port));
    do_receive();
}

UdpServer::~UdpServer()
{
    boost::system::error_code ignored;
    m_socket.close(ignored);
}

unsigned short UdpServer::localPort() const
{
    boost::system::error_code error;
    const auto endpoint = m_socket.local_endpoint(error);
    return error ? 0 : endpoint.port();
}

int UdpServer::setReceiveBufferSize(int bytes)
{
    boost::system::error_code error;
    m_socket.set_option(boost::asio::socket_base::receive_buffer_size(bytes), error);
    boost::asio::socket_base::receive_buffer_size granted;
    m_socket.get_option(granted, error);
    // The size read back after the request is returned, so a capped request shows the size
    // actually in force; 0 when it cannot be read.
    return error ? 0 : granted.value();
}

void UdpServer::setDeviceTest(DeviceTest test)
{
    std::lock_guard<std::mutex> lock(m_deviceTestMutex);
    m_deviceTest = std::move(test);
}

void UdpServer::do_receive()
{
    m_socket.async_receive_from(boost::asio::buffer(m_buffer), m_senderEndpoint,
                                [this](const boost::system::error_code& error, std::size_t bytes) {
                                    onReceived(error, bytes);
                                });
}

void UdpServer::onReceived(const boost::system::error_code& error, std::size_t bytes)
{
    // Closing the socket in the destructor ends the pending receive this way, and no new receive
    // is started.
    if (error == boost::asio::error::operation_aborted)
        return;  // the socket was closed
    try {
        dispatch(error, bytes);
    } catch (const std::exception& e) {
        LOG_ERROR() << "UdpServer::do_receive exception" << QStringLiteral("\"%1\"").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        LOG_ERROR() << "UdpServer::do_receive unknown exception";
    }
    // Whatever a slot did, receiving goes on.
    do_receive();
}

void UdpServer::dispatch(const boost::system::error_code& error, std::size_t bytes)
{
    if (error) {
        LOG_ERROR() << "Error in UdpServer::do_receive:" << error.value();
    } else if (bytes == 0) {
        logRefused(0);
    } else if (bytes > MAX_DATAGRAM_SIZE) {
        // A 3000-byte datagram fits whole in the 65536-byte buffer and is refused here under the
        // message-size code.
        logRefused(boost::system::error_code(boost::asio::error::message_size).value());
    } else {
        // A copy, because the next receive overwrites m_buffer as soon as the slots return.
        const std::vector<unsigned char> data(m_buffer.begin(), m_buffer.begin() + static_cast<long>(bytes));
        const std::string sender = m_senderEndpoint.address().to_string();
        messageReceived(sender, data);
    }
}

void UdpServer::logRefused(int code)
{
    DeviceTest isDevice;
    {
        std::lock_guard<std::mutex> lock(m_deviceTestMutex);
        // Copied under the lock and called outside it, so a setDeviceTest from another thread
        // cannot replace the function while it runs.
        isDevice = m_deviceTest;
    }
    if (isDevice && !isDevice(m_senderEndpoint.address().to_string()))
        return;
    const auto now = std::chrono::steady_clock::now();
    const auto last = m_refusalLogged.find(code);
    // Keyed by code: an empty datagram logged at 0 s silences further empty ones until 60 s,
    // without affecting oversized ones.
    if (last != m_refusalLogged.end() && now - last->second < REFUSAL_LOG_INTERVAL)
        return;
    m_refusalLogged[code] = now;
    LOG_ERROR() << "Error in UdpServer::do_receive:" << code;
}

}  // namespace kl::parts
