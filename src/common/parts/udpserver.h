#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/signals2/signal.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kl::parts {

// Receives every datagram that arrives at one local UDP port and publishes
// it, with the sender's IPv4 address as dotted text, through
// messageReceived. Runs on the thread that runs the given io_context; every
// slot is called there. The owner destroys the receiver only after that
// io_context has stopped and its thread has been joined.
//
// A slot that throws is logged and receiving goes on: one faulty handler
// must not leave the program deaf while it shows itself connected. A
// datagram that is refused (empty, or longer than MAX_DATAGRAM_SIZE) leaves
// no log line when it comes from a stranger, so that nobody on the network
// can flood the log; from a device (see setDeviceTest) at most one line per
// kind of refusal every REFUSAL_LOG_INTERVAL.
class UdpServer
{
public:
    // Datagrams longer than this are not delivered.
    static constexpr std::size_t MAX_DATAGRAM_SIZE = 2048;
    static constexpr std::chrono::minutes REFUSAL_LOG_INTERVAL{1};

    // Tells whether a sender address (as messageReceived gives it) is a
    // device the owner talks to.
    using DeviceTest = std::function<bool(const std::string& senderAddress)>;

    // Binds 0.0.0.0:port (0 picks a free port) and starts receiving. Throws
    // boost::system::system_error when the socket cannot be opened or bound.
    UdpServer(boost::asio::io_context& service, unsigned short port);
    virtual ~UdpServer();
    UdpServer(const UdpServer&) = delete;
    UdpServer& operator=(const UdpServer&) = delete;

    // The port the socket is bound to.
    unsigned short localPort() const;
    // Asks the kernel for a receive buffer of this many bytes, so bursts of
    // datagrams (hundreds of devices answering at once) are kept until they
    // are read; the kernel caps the request at its configured maximum.
    // Returns the size it granted. Any thread.
    int setReceiveBufferSize(int bytes);
    // Without a test every sender counts as a device (a discovery receiver
    // hears whoever answers). The test runs on the receiving thread, only
    // for refused datagrams. Any thread.
    void setDeviceTest(DeviceTest test);

    boost::signals2::signal<void(const std::string&, const std::vector<unsigned char>&)> messageReceived;

private:
    void do_receive();
    void onReceived(const boost::system::error_code& error, std::size_t bytes);
    // Emits the datagram, or logs why it is not delivered.
    void dispatch(const boost::system::error_code& error, std::size_t bytes);
    void logRefused(int code);

    boost::asio::ip::udp::socket m_socket;
    boost::asio::ip::udp::endpoint m_senderEndpoint;
    // Larger than any datagram that is delivered, so that a longer one is
    // seen whole and refused instead of being cut.
    std::vector<unsigned char> m_buffer;
    std::mutex m_deviceTestMutex;
    DeviceTest m_deviceTest;
    // Receiving thread only: when each kind of refusal was last logged.
    std::map<int, std::chrono::steady_clock::time_point> m_refusalLogged;
};

}  // namespace kl::parts
