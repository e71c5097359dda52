#pragma once

#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kl
{
namespace parts
{
// A small request and response client over TCP to one fixed peer. Every
// exchange opens its own connection, writes a block, reads back a block of
// the same length and closes; each is bounded by the client's time-out.
// Reports progress and errors on the standard output.
class TcpClient
{
public:
    static constexpr std::chrono::milliseconds defaultTimeout{5000};

    // `address` is a numeric IPv4 or IPv6 address; other text throws.
    TcpClient(const std::string& address, unsigned short port,
              std::chrono::milliseconds timeout = defaultTimeout);
    virtual ~TcpClient();

    // One exchange on the calling thread; empty answer on failure.
    std::vector<unsigned char> send(const std::vector<unsigned char>& data);

    // One exchange on a thread of its own; the callback (when set) gets the
    // answer on that thread, empty on failure.
    void sendAsync(const std::vector<unsigned char>& data,
                   std::function<void(const std::vector<unsigned char>&)> callback);

private:
    struct Exchange
    {
        std::shared_ptr<std::thread> thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    boost::asio::ip::tcp::endpoint m_endpoint;
    std::chrono::milliseconds m_timeout;
    // One entry per asynchronous exchange not yet joined; finished ones are
    // joined and dropped by the next sendAsync.
    std::vector<Exchange> m_threads;
};
} // namespace parts
} // namespace kl
