/*
 * Sends byte blocks to one fixed TCP peer, each exchange over a TcpSession of its own. send runs
 * the exchange on the caller's thread, while sendAsync starts one thread per exchange and keeps it
 * in m_threads with an atomic done flag. The thread sets that flag as its last step, so the next
 * sendAsync joins finished threads without waiting and the destructor joins whatever is left.
 */
#include "kelvane/parts/tcpclient.h"

#include "kelvane/parts/tcpsession.h"

#include <algorithm>

namespace kl
{
namespace parts
{
TcpClient::TcpClient(const std::string& address, unsigned short port,
                     std::chrono::milliseconds timeout)
    : m_endpoint(boost::asio::ip::make_address(address), port), m_timeout(timeout)
{
}

TcpClient::~TcpClient()
{
    // Blocks until every asynchronous exchange, its callback included, has ended.
    for (const Exchange& exchange : m_threads)
        if (exchange.thread->joinable())
            exchange.thread->join();
    m_threads.clear();
}

std::vector<unsigned char> TcpClient::send(const std::vector<unsigned char>& data)
{
    TcpSession session(m_endpoint, m_timeout);
    return session.start(data);
}

void TcpClient::sendAsync(const std::vector<unsigned char>& data,
                          std::function<void(const std::vector<unsigned char>&)> callback)
{
    // The thread captures copies of these, of the data and of the callback, so it never reads this
    // object.
    const auto peer = m_endpoint;
    const auto limit = m_timeout;
    // Join and drop the exchanges that have ended.
    m_threads.erase(std::remove_if(m_threads.begin(), m_threads.end(),
                                   [](const Exchange& exchange) {
                                       if (!exchange.done->load())
                                           return false;
                                       // done is stored as the thread's last statement, so this
                                       // join returns almost at once.
                                       exchange.thread->join();
                                       return true;
                                   }),
                    m_threads.end());

    auto done = std::make_shared<std::atomic<bool>>(false);
    auto thread = std::make_shared<std::thread>([peer, limit, data, callback, done]() {
        try {
            TcpSession session(peer, limit);
            const std::vector<unsigned char> answer = session.start(data);
            if (callback)
                callback(answer);
        } catch (const std::exception& e) {
            TcpSession::printLine(std::string("TcpSession::error: ") + e.what());
        } catch (...) {
            TcpSession::printLine("TcpSession::error: unknown exception");
        }
        TcpSession::printLine("Thread finished");
        done->store(true);
    });
    m_threads.push_back(Exchange{thread, done});
}
} // namespace parts
} // namespace kl
