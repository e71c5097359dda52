#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace kl
{
namespace parts
{
// One request and response exchange over its own TCP connection: connect,
// write the request, read back as many bytes as were written, close. The
// whole exchange is bounded by a time-out. Progress and errors go to the
// standard output.
class TcpSession
{
public:
    // Writes one line to the standard output; lines of concurrent
    // exchanges never interleave.
    static void printLine(const std::string& text);

    TcpSession(const boost::asio::ip::tcp::endpoint& endpoint, std::chrono::milliseconds timeout);
    virtual ~TcpSession();

    // The answer, or an empty vector when the exchange failed or timed out.
    std::vector<unsigned char> start(const std::vector<unsigned char>& data);

private:
    // Runs the queued operation until it completes or the deadline passes;
    // on time-out the socket is closed and the operation ends with an error.
    void runUntilDone(const char* context);

    boost::asio::io_context m_ioContext;
    boost::asio::ip::tcp::socket m_socket;
    boost::asio::ip::tcp::endpoint m_endpoint;
    boost::asio::ip::tcp::resolver m_resolver;
    std::chrono::steady_clock::time_point m_deadline;
    std::chrono::milliseconds m_timeout;
};
} // namespace parts
} // namespace kl
