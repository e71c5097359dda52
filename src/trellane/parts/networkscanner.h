#pragma once

#include "common/models/devicesmeta.h"
#include "common/models/networkinterfaceinfo.h"

#include <QMap>
#include <QString>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kl::parts {
class UdpServer;
}

namespace tl {

class IDiscoveredDevicesSink;

// Finds the devices on the local network for the whole run of the program:
// broadcasts the discovery poll to 10.255.255.255:13104 every 500 ms from
// the chosen interface, hears the replies on UDP port 13106, keeps one entry
// per answering address with the time of its last datagram (steady clock),
// forgets an address 11 s after it, and mirrors the known devices into the
// attached discovered-devices list.
//
// Threads: the service thread runs the receiver (onPollReplay); the
// scanning thread polls and sweeps; lastSeen is called from the polling
// threads of the device communicators; construction, destruction and
// setDevicesList run on the GUI thread. Lock order: the map lock before
// the list lock.
class NetworkScanner
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds POLL_PERIOD{500};
    // An address not heard for this long is forgotten.
    static constexpr std::chrono::seconds EXPIRY{11};
    // Addresses kept at most; replies of further new addresses are
    // dropped until some expire.
    static constexpr int MAX_DEVICES = 4096;
    // Asked for the receiver of port 13106: every device answers a poll at
    // once, and hundreds of replies arrive in one burst.
    static constexpr int RECEIVE_BUFFER_BYTES = 4 * 1024 * 1024;

    // Binds port 13106 here, before it returns, without sharing it, so a
    // socket bound later can never take the replies; a failure is logged
    // and the scanner runs without replies. Then starts polling.
    explicit NetworkScanner(const NetworkInterfaceInfo& networkInterface);
    virtual ~NetworkScanner();
    NetworkScanner(const NetworkScanner&) = delete;
    NetworkScanner& operator=(const NetworkScanner&) = delete;

    // When the address last sent a datagram to port 13106; empty when it
    // never did or has been forgotten. Any thread.
    std::optional<Clock::time_point> lastSeen(const QString& address) const;

    // Attaches (or, with null, detaches) the discovered-devices list. A new
    // list gets every known device through its direct addDevice, in
    // address-text order, before any later add or removal, so call this on
    // the list's own thread.
    void setDevicesList(IDiscoveredDevicesSink* list);

    // False when port 13106 could not be bound.
    bool isReceiving() const { return m_receiver != nullptr; }

private:
    struct DiscoveredDevice
    {
        QString address;
        QString name;
        Clock::time_point lastSeen;
    };

    void onPollReplay(const std::string& sender, const std::vector<unsigned char>& data);
    void removeStaleDevices();
    // With the map lock held.
    void removeDevice(const QString& address);
    void threadProcScanning();
    void threadProcService();

    const NetworkInterfaceInfo m_interface;

    std::mutex m_listMutex;
    IDiscoveredDevicesSink* m_list = nullptr;

    mutable std::mutex m_mapMutex;
    QMap<QString, DiscoveredDevice> m_devices;
    bool m_fullLogged = false;
    // Read and written on the service thread only.
    DevicesMeta m_names;

    std::mutex m_stopMutex;
    std::condition_variable m_stopCondition;
    bool m_stopping = false;

    boost::asio::io_context m_io;
    std::shared_ptr<kl::parts::UdpServer> m_receiver;
    std::thread m_serviceThread;
    std::thread m_scanningThread;
};

}  // namespace tl
