#include "kelvane/parts/tcpclient.h"
#include "tests/support/testprinters.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <sstream>
#include <thread>

using boost::asio::ip::tcp;
using kl::parts::TcpClient;
using Bytes = std::vector<unsigned char>;

namespace
{
// A one-connection-at-a-time peer on 127.0.0.1 whose behaviour per
// connection is given by the test.
class TcpPeer
{
public:
    // Binding to port 0 lets the system pick a free port, which port() reads back. The worker is
    // declared last, so it starts only after io, acceptor and stopping are constructed. Placing it
    // before them would let the thread use members that are not yet built.
    explicit TcpPeer(std::function<void(tcp::socket&)> serve)
        : acceptor(io, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)),
          worker([this, serve]() {
              for (;;) {
                  tcp::socket socket(io);
                  boost::system::error_code ec;
                  acceptor.accept(socket, ec);
                  // The destructor's wake-up connection arrives here with stopping already true,
                  // so it is dropped rather than served. A failed accept also ends the loop.
                  if (ec || stopping)
                      return;
                  // A handler throws when its read is cut short, for example when the client
                  // closes first. The exception is swallowed so the peer goes on accepting later
                  // connections.
                  try {
                      serve(socket);
                  } catch (const std::exception&) {
                  }
              }
          })
    {
    }
    ~TcpPeer()
    {
        // The flag is set before the poke connects, so the accept it wakes sees it and returns. If
        // the worker is still inside a handler, join waits for that handler to finish.
        stopping = true;
        boost::system::error_code ec;
        // Wake the blocking accept with one last connection.
        tcp::socket poke(io);
        poke.connect(acceptor.local_endpoint(), ec);
        worker.join();
    }
    unsigned short port() const { return acceptor.local_endpoint().port(); }

private:
    boost::asio::io_context io;
    tcp::acceptor acceptor;
    std::atomic<bool> stopping{false};
    std::thread worker;
};

// Captures std::cout for its lifetime.
class CoutCapture
{
public:
    // buffer is declared before old, so it exists when its streambuf is swapped in; everything
    // written to std::cout lands in buffer until the destructor restores the old one.
    CoutCapture() : old(std::cout.rdbuf(buffer.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(old); }
    std::string text() const { return buffer.str(); }

private:
    std::ostringstream buffer;
    std::streambuf* old;
};

// Blocks until exactly count bytes have arrived. asio::read throws on end of file or on an error,
// and TcpPeer's catch absorbs that.
Bytes readSome(tcp::socket& socket, std::size_t count)
{
    Bytes data(count);
    boost::asio::read(socket, boost::asio::buffer(data));
    return data;
}
} // namespace

// The peer reads 3 bytes, appends 0xEE and inverts every byte, so it writes FE FD FC 11. The
// client must return only the first three.
TEST(TcpClient, EchoAnswerHasTheLengthOfTheRequest)
{
    // The peer answers with more than was sent: only the first block counts.
    TcpPeer peer([](tcp::socket& s) {
        Bytes request = readSome(s, 3);
        request.push_back(0xEE);
        for (auto& b : request)
            b ^= 0xFF;
        boost::asio::write(s, boost::asio::buffer(request));
    });
    TcpClient client("127.0.0.1", peer.port());
    // Created after the client, so only what send prints is compared.
    CoutCapture out;
    EXPECT_EQ(client.send({1, 2, 3}), (Bytes{0xFE, 0xFD, 0xFC}));
    // Each session line ends in CRLF, and a successful exchange prints exactly these two lines.
    EXPECT_EQ(out.text(), "TcpSession::start\r\nTcpSession::finished\r\n");
}

TEST(TcpClient, FailuresGiveAnEmptyAnswerAndTheirMessage)
{
    // Answers 2 bytes to a 4-byte request and then closes, so the client's read of the rest meets
    // end of file.
    TcpPeer shortAnswer([](tcp::socket& s) {
        readSome(s, 4);
        boost::asio::write(s, boost::asio::buffer(Bytes{9, 9}));
    });
    // Holds the connection open, without answering, until the client has
    // given up (at most 10 s: a client without a time-out would wait that
    // long).
    std::promise<void> clientDone;
    std::shared_future<void> done = clientDone.get_future().share();
    // The shared future lets the handler copy the wait condition; set_value below releases it
    // early so the peer's destructor can join quickly.
    TcpPeer silent([done](tcp::socket& s) {
        readSome(s, 4);
        done.wait_for(std::chrono::seconds(10));
    });
    {
        CoutCapture out;
        TcpClient client("127.0.0.1", shortAnswer.port());
        EXPECT_TRUE(client.send({1, 2, 3, 4}).empty());
        EXPECT_NE(out.text().find("TcpSession::error: read: End of file"), std::string::npos)
            << out.text();
    }
    {
        CoutCapture out;
        // A 200 ms time-out, far below the peer's 10 s hold.
        TcpClient client("127.0.0.1", silent.port(), std::chrono::milliseconds(200));
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_TRUE(client.send({1, 2, 3, 4}).empty());
        clientDone.set_value();
        // Staying under 5 s shows that the client's time-out ended the read, not the peer letting
        // go.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
        EXPECT_NE(out.text().find("TcpSession::error: read"), std::string::npos) << out.text();
    }
    {
        // Nobody listens on the port a closed acceptor left behind.
        unsigned short freePort = 0;
        {
            boost::asio::io_context io;
            // The port is taken from a bound acceptor that closes at the end of this scope, so a
            // connect to it is refused.
            tcp::acceptor a(io, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
            freePort = a.local_endpoint().port();
        }
        CoutCapture out;
        TcpClient client("127.0.0.1", freePort);
        EXPECT_TRUE(client.send({1}).empty());
        EXPECT_NE(out.text().find("TcpSession::error: connect"), std::string::npos) << out.text();
    }
    // An address that cannot be parsed throws at construction, before any send.
    EXPECT_THROW(TcpClient("not an address", 1), std::exception);
}

TEST(TcpClient, EmptyRequestConnectsAndReturnsEmpty)
{
    std::promise<void> connected;
    // The handler reads nothing and returns, which closes the socket; reaching it proves that an
    // empty request still connects.
    TcpPeer peer([&connected](tcp::socket&) { connected.set_value(); });
    TcpClient client("127.0.0.1", peer.port());
    CoutCapture out;
    EXPECT_TRUE(client.send({}).empty());
    EXPECT_EQ(connected.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(out.text(), "TcpSession::start\r\nTcpSession::finished\r\n");
}

// Three exchanges are queued on one single-connection peer, which serves them in turn. The nullptr
// callback must be accepted and simply gets nothing.
TEST(TcpClient, AsyncExchangesRunOnTheirOwnThreadsAndAreJoined)
{
    TcpPeer peer([](tcp::socket& s) {
        Bytes request = readSome(s, 2);
        boost::asio::write(s, boost::asio::buffer(request));
    });
    CoutCapture out;
    std::atomic<int> answered{0};
    std::thread::id callbackThread;
    {
        TcpClient client("127.0.0.1", peer.port());
        client.sendAsync({7, 8}, [&](const Bytes& answer) {
            callbackThread = std::this_thread::get_id();
            if (answer == Bytes{7, 8})
                ++answered;
        });
        client.sendAsync({5, 6}, nullptr);
        client.sendAsync({5, 6}, [&](const Bytes& answer) {
            if (answer == Bytes{5, 6})
                ++answered;
        });
    } // the destructor waits for all three
    // Only the two non-null callbacks count, so two answers means both echoes matched their own
    // requests.
    EXPECT_EQ(answered.load(), 2);
    EXPECT_NE(callbackThread, std::this_thread::get_id());
    const std::string text = out.text();
    std::size_t finished = 0;
    // Searching from at + 1 counts each occurrence once; three "Thread finished" lines show that
    // every exchange thread ran to the end before the destructor returned.
    for (std::size_t at = text.find("Thread finished\r\n"); at != std::string::npos;
         at = text.find("Thread finished\r\n", at + 1))
        ++finished;
    EXPECT_EQ(finished, 3u);
}
