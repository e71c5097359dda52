/*
 * Routes each datagram of a UDP receiver to the handlers registered for its sender text. The map
 * from address to shared Target entries (a handler and its call mutex) sits under a shared mutex.
 * add() and remove() write it exclusively; dispatch() and the receiver's device test only read it.
 * dispatch() copies the sender's targets and calls each handler under that target's mutex, which
 * close() also takes, so closing a Route waits out a call in progress.
 */
#include "trellane/parts/replyrouter.h"

#include "common/logging/logger.h"
#include "common/parts/udpserver.h"

#include <algorithm>

namespace tl {

// Shared by the map and the Route; the copy that dispatch() takes keeps it alive after remove().
struct ReplyRouter::Route::Target
{
    std::mutex callMutex;
    Handler handler;
};

ReplyRouter::Route::Route(std::weak_ptr<ReplyRouter> router, std::string address, std::shared_ptr<Target> target)
    : m_router(std::move(router)), m_address(std::move(address)), m_target(std::move(target))
{
}

ReplyRouter::Route::~Route()
{
    close();
}

void ReplyRouter::Route::close()
{
    // Makes close() idempotent: the destructor after an explicit close() returns here.
    if (!m_target)
        return;
    if (auto router = m_router.lock())
        router->remove(m_address, m_target);
    {
        // Waits for a call in progress; the handler (and what it captured)
        // goes here, on the closing thread.
        std::lock_guard<std::mutex> lock(m_target->callMutex);
        // A dispatch() that copied this target before remove() then finds no handler and skips it.
        m_target->handler = nullptr;
    }
    m_target.reset();
}

std::shared_ptr<ReplyRouter> ReplyRouter::create(const std::shared_ptr<kl::parts::UdpServer>& server)
{
    // Plain new, because make_shared cannot reach the private constructor.
    std::shared_ptr<ReplyRouter> router(new ReplyRouter(server));
    std::weak_ptr<ReplyRouter> weak = router;
    if (server) {
        const int granted = server->setReceiveBufferSize(RECEIVE_BUFFER_BYTES);
        // For example, a grant of 1048576 bytes is below 4194304 and gets logged.
        if (granted < RECEIVE_BUFFER_BYTES)
            LOG_INFO() << "Device replies: receive buffer of" << granted << "bytes (asked for"
                       << RECEIVE_BUFFER_BYTES << ", the kernel's net.core.rmem_max caps it)";
        server->setDeviceTest([weak](const std::string& sender) {
            const auto self = weak.lock();
            return self && self->isRouted(sender);
        });
        router->m_connection = server->messageReceived.connect(
            [weak](const std::string& sender, const std::vector<unsigned char>& data) {
                if (auto self = weak.lock())
                    self->dispatch(sender, data);
            });
    }
    return router;
}

ReplyRouter::ReplyRouter(const std::shared_ptr<kl::parts::UdpServer>& server) : m_server(server) {}

ReplyRouter::~ReplyRouter()
{
    m_connection.disconnect();
}

std::unique_ptr<ReplyRouter::Route> ReplyRouter::add(const std::string& address, Handler handler)
{
    auto target = std::make_shared<Route::Target>();
    target->handler = std::move(handler);
    {
        std::unique_lock<std::shared_mutex> lock(m_routesMutex);
        m_routes[address].push_back(target);
    }
    // weak_from_this needs the shared owner that create() gives; the Route holds the router only
    // weakly.
    return std::unique_ptr<Route>(new Route(weak_from_this(), address, target));
}

void ReplyRouter::remove(const std::string& address, const std::shared_ptr<Route::Target>& target)
{
    std::unique_lock<std::shared_mutex> lock(m_routesMutex);
    auto routes = m_routes.find(address);
    if (routes == m_routes.end())
        return;
    auto& targets = routes->second;
    // Removes just this target; the address leaves the map with its last target, so isRouted()
    // then turns false.
    targets.erase(std::remove(targets.begin(), targets.end(), target), targets.end());
    if (targets.empty())
        m_routes.erase(routes);
}

bool ReplyRouter::isRouted(const std::string& address) const
{
    std::shared_lock<std::shared_mutex> lock(m_routesMutex);
    return m_routes.count(address) > 0;
}

void ReplyRouter::dispatch(const std::string& sender, const std::vector<unsigned char>& data)
{
    std::vector<std::shared_ptr<Route::Target>> targets;
    {
        std::shared_lock<std::shared_mutex> lock(m_routesMutex);
        auto routes = m_routes.find(sender);
        if (routes == m_routes.end())
            return;
        targets = routes->second;
    }
    for (const auto& target : targets) {
        std::lock_guard<std::mutex> lock(target->callMutex);
        if (target->handler)
            target->handler(data);
    }
}

}  // namespace tl
