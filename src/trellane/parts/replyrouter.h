#pragma once

#include <boost/signals2/connection.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace kl::parts {
class UdpServer;
}

namespace tl {

// Hands the datagrams of one receiver (the scene's, on port 13105) to the
// handlers registered for their sender address, found through a map: the
// cost per datagram does not grow with the number of devices, and a
// datagram reaches only the handlers of its own sender. Several handlers
// may share an address (a placed device and a short-lived identify
// communicator of the same device).
//
// Handlers run on the receiver's thread. A handler must not remove routes
// and must never drop the last reference to the object it calls.
class ReplyRouter : public std::enable_shared_from_this<ReplyRouter>
{
public:
    using Handler = std::function<void(const std::vector<unsigned char>&)>;

    // A registration; keep it for as long as the handler may be called.
    class Route
    {
    public:
        ~Route();
        Route(const Route&) = delete;
        Route& operator=(const Route&) = delete;

        // After it returns the handler is not running and is never called
        // again. Waits for a call that runs on the receiver's thread.
        void close();

    private:
        friend class ReplyRouter;
        struct Target;
        Route(std::weak_ptr<ReplyRouter> router, std::string address, std::shared_ptr<Target> target);

        std::weak_ptr<ReplyRouter> m_router;
        std::string m_address;
        std::shared_ptr<Target> m_target;
    };

    // Asked for the receiver: the level replies of hundreds of devices
    // arrive in bursts.
    static constexpr int RECEIVE_BUFFER_BYTES = 4 * 1024 * 1024;

    // Listens on the receiver from here on, raises its receive buffer and
    // makes the routed addresses its devices (see UdpServer::setDeviceTest).
    // The receiver's owner keeps it, and stops its io_context before it
    // goes; the router holds no reference to it, so a communicator that
    // outlives the scene (held by an exchange) never keeps the receiver
    // beyond its io_context: its routes then simply get nothing.
    static std::shared_ptr<ReplyRouter> create(const std::shared_ptr<kl::parts::UdpServer>& server);
    ~ReplyRouter();
    ReplyRouter(const ReplyRouter&) = delete;
    ReplyRouter& operator=(const ReplyRouter&) = delete;

    // The receiver while its owner keeps it; empty after.
    std::shared_ptr<kl::parts::UdpServer> server() const { return m_server.lock(); }

    // Routes the datagrams whose sender text equals `address` (dotted IPv4,
    // as the receiver prints it) to the handler.
    std::unique_ptr<Route> add(const std::string& address, Handler handler);

private:
    explicit ReplyRouter(const std::shared_ptr<kl::parts::UdpServer>& server);
    void dispatch(const std::string& sender, const std::vector<unsigned char>& data);
    bool isRouted(const std::string& address) const;
    void remove(const std::string& address, const std::shared_ptr<Route::Target>& target);

    const std::weak_ptr<kl::parts::UdpServer> m_server;
    boost::signals2::connection m_connection;
    mutable std::shared_mutex m_routesMutex;
    std::unordered_map<std::string, std::vector<std::shared_ptr<Route::Target>>> m_routes;
};

}  // namespace tl
