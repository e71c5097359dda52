/*
 * Runs one blocking request and response exchange on a private io_context. start sets one deadline
 * for the whole exchange, then queues resolve, connect, write and read in turn, each followed by
 * runUntilDone. runUntilDone runs the context until that step's handler has run or the deadline
 * has passed. Handlers only store their error code in a local, and any failure or time-out becomes
 * an exception that start logs and turns into an empty answer.
 */
#include "kelvane/parts/tcpsession.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/system_error.hpp>

#include <iostream>
#include <mutex>
#include <string>

namespace kl
{
namespace parts
{
using boost::asio::ip::tcp;

void TcpSession::printLine(const std::string& text)
{
    // One mutex, shared by every caller in the process, keeps each line whole when exchanges run
    // on several threads.
    static std::mutex outputMutex;
    std::lock_guard<std::mutex> lock(outputMutex);
    std::cout << text << "\r\n" << std::flush;
}

TcpSession::TcpSession(const tcp::endpoint& endpoint, std::chrono::milliseconds timeout)
    : m_socket(m_ioContext), m_endpoint(endpoint), m_resolver(m_ioContext), m_timeout(timeout)
{
}

TcpSession::~TcpSession() = default;

void TcpSession::runUntilDone(const char* context)
{
    m_ioContext.restart();
    // The deadline is shared by all four steps: with a 5000 ms time-out, a 10 ms resolve and a 200
    // ms connect leave the write about 4790 ms. When nothing is left, run_for is skipped and the
    // step counts as timed out.
    const auto left = m_deadline - std::chrono::steady_clock::now();
    if (left > std::chrono::steady_clock::duration::zero())
        m_ioContext.run_for(left);
    // run_for leaves the context stopped only when it has run out of work, so a context that is
    // not stopped still has the step's operation pending.
    if (!m_ioContext.stopped()) {
        // Deadline passed: cancel the operation and let its handler run.
        boost::system::error_code ignored;
        m_socket.close(ignored);
        m_resolver.cancel();
        m_ioContext.restart();
        // The aborted handler runs to completion before the throw, so it cannot fire later, after
        // start's locals that it writes through references are gone.
        m_ioContext.run();
        throw boost::system::system_error(make_error_code(boost::asio::error::timed_out), context);
    }
}

std::vector<unsigned char> TcpSession::start(const std::vector<unsigned char>& data)
{
    printLine("TcpSession::start");
    m_deadline = std::chrono::steady_clock::now() + m_timeout;
    try {
        boost::system::error_code ec;

        // The peer is a numeric address: resolving it must not ask a name
        // server (a reverse lookup could outlast the time-out on a network
        // without one).
        tcp::resolver::results_type endpoints;
        m_resolver.async_resolve(m_endpoint.protocol(), m_endpoint.address().to_string(),
                                 std::to_string(m_endpoint.port()),
                                 tcp::resolver::numeric_host | tcp::resolver::numeric_service,
                                 [&](const boost::system::error_code& e, tcp::resolver::results_type results) {
                                   ec = e;
                                   endpoints = results;
                               });
        runUntilDone("resolve");
        if (ec)
            throw boost::system::system_error(ec, "resolve");

        boost::asio::async_connect(m_socket, endpoints,
                                   [&](const boost::system::error_code& e, const tcp::endpoint&) {
                                       ec = e;
                                   });
        runUntilDone("connect");
        if (ec)
            throw boost::system::system_error(ec, "connect");

        boost::asio::async_write(m_socket, boost::asio::buffer(data),
                                 [&](const boost::system::error_code& e, std::size_t) { ec = e; });
        runUntilDone("write");
        if (ec)
            throw boost::system::system_error(ec, "write");

        // async_read fills the whole buffer, so a peer that answers with fewer bytes and closes
        // ends the exchange with an error and an empty answer.
        std::vector<unsigned char> answer(data.size(), 0);
        boost::asio::async_read(m_socket, boost::asio::buffer(answer),
                                [&](const boost::system::error_code& e, std::size_t) { ec = e; });
        runUntilDone("read");
        if (ec)
            throw boost::system::system_error(ec, "read");

        printLine("TcpSession::finished");
        return answer;
    } catch (const std::exception& e) {
        printLine(std::string("TcpSession::error: ") + e.what());
        return {};
    }
}
} // namespace parts
} // namespace kl
