/*
 * Discovers devices by broadcast. The constructor starts a service thread that receives poll
 * replies on HOST_POLL_REPLY_PORT. selectDevice shows the list dialog and, the first time, starts
 * a scanning thread that broadcasts a discovery poll every POLL_PERIOD until the destructor clears
 * m_scanning. Each new sender's reply is parsed into m_foundDevices, guarded by m_devicesMutex,
 * and announced through newDevice to the dialog, which reports the user's choice back through
 * onDeviceChanged. The destructor stops the scanning thread first, then the io_context and its
 * thread, and only then drops the receiver.
 */
#include "kelvane/controllers/controllerdevicesscanner.h"

#include "common/forms/formdeviceslist.h"
#include "common/logging/logger.h"
#include "common/parts/commandpoll.h"
#include "common/parts/devicereplies.h"
#include "common/parts/packetheader.h"
#include "common/parts/udpserver.h"
#include "kelvane/kernel.h"

#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/ip/udp.hpp>

#include <QWidget>

#include <chrono>

namespace kl::controllers {

namespace {
constexpr std::chrono::milliseconds POLL_PERIOD{1000};
}  // namespace

ControllerDevicesScanner::ControllerDevicesScanner(QWidget* dialogParent)
    : m_dialogParent(dialogParent), m_runDialog([](FormDevicesList& dialog) { return dialog.exec(); })
{
    m_serviceThread = std::thread(&ControllerDevicesScanner::threadProcService, this);
}

ControllerDevicesScanner::~ControllerDevicesScanner()
{
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        // Cleared under m_stopMutex so the scanning thread cannot check the flag and then start
        // its wait after the notify, which would delay shutdown by a full period.
        m_scanning = false;
    }
    m_stopCondition.notify_all();
    if (m_scanningThread) {
        if (m_scanningThread->joinable())
            m_scanningThread->join();
        m_scanningThread.reset();
    }
    m_ioService.stop();
    if (m_serviceThread.joinable())
        m_serviceThread.join();
    // Released only after the io_context thread has ended, as UdpServer requires.
    m_udpServer.reset();
}

void ControllerDevicesScanner::setDialogRunner(DialogRunner runner)
{
    m_runDialog = std::move(runner);
}

void ControllerDevicesScanner::threadProcService()
{
    try {
        // If the port cannot be bound, the constructor throws, the error is logged and the thread
        // ends; no replies arrive after that.
        auto server = std::make_shared<kl::parts::UdpServer>(m_ioService, HOST_POLL_REPLY_PORT);
        server->messageReceived.connect(
            [this](const std::string& sender, const std::vector<unsigned char>& data) {
                onNewDevice(sender, data);
            });
        m_udpServer = server;
        m_ioService.run();
    } catch (const std::exception& e) {
        LOG_ERROR() << "Error in io_service:" << e.what();
    } catch (...) {
        LOG_ERROR() << "Error in io_service:" << "unknown exception";
    }
}

void ControllerDevicesScanner::onNewDevice(const std::string& senderAddress,
                                           const std::vector<unsigned char>& data)
{
    const QString address = QString::fromStdString(senderAddress);
    {
        std::lock_guard<std::mutex> lock(m_devicesMutex);
        // Only this thread adds entries, so this check and the later insert cannot let a sender in
        // twice. A repeated reply is ignored before it is parsed.
        if (m_foundDevices.contains(address))
            return;
    }
    kl::parts::PollReply reply;
    if (!kl::parts::readPollReply(data, reply)) {
        LOG_ERROR() << "Invalid replay on poll request. Reply size = " << int(data.size());
        return;
    }
    FoundDevice device;
    device.name = QString::fromUtf8(reply.name.data(), int(reply.name.size()));
    device.type = int(reply.deviceType);
    {
        std::lock_guard<std::mutex> lock(m_devicesMutex);
        m_foundDevices.insert(address, device);
    }
    // Emitted on the service thread while the dialog lives on the GUI thread, so the connection
    // made in selectDevice delivers the signal there, queued.
    emit newDevice(device.type, address, device.name);
}

void ControllerDevicesScanner::threadProcScanning()
{
    using boost::asio::ip::udp;
    try {
        const NetworkInterfaceInfo iface = *kl::Kernel::networkInterface();
        const auto interfaceAddress = boost::asio::ip::address_v4(iface.ip);

        udp::socket socket(m_ioService);
        socket.open(udp::v4());
        socket.set_option(udp::socket::reuse_address(true));
        socket.set_option(boost::asio::socket_base::broadcast(true));

        // Broadcasts leave through the interface that owns the socket's
        // source address; the multicast-interface option alone does not
        // steer them.
        boost::system::error_code sendError;
        // If the interface cannot be set, or the bind below fails, sendError stays set; the loop
        // still runs but sends nothing.
        socket.set_option(boost::asio::ip::multicast::outbound_interface(interfaceAddress), sendError);
        if (!sendError) {
            socket.bind(udp::endpoint(interfaceAddress, 0), sendError);
            if (sendError)
                LOG_ERROR() << "Failed to bind the poll socket to"
                            << QString::fromStdString(interfaceAddress.to_string())
                            << QString::fromStdString(sendError.message());
        }

        // Either the limited broadcast address or the interface's own subnet broadcast, on the
        // device command port.
        const udp::endpoint destination(iface.useLimitedBroadcast
                                            ? boost::asio::ip::address_v4::broadcast()
                                            : boost::asio::ip::address_v4(iface.broadcast),
                                        DEVICE_COMMAND_PORT);

        const CommandPoll poll(CommandPoll::DISCOVERY_LENGTH);

        while (m_scanning) {
            if (!sendError) {
                boost::system::error_code ignored;
                // A failed send is ignored; the next attempt comes one period later.
                socket.send_to(boost::asio::buffer(poll.buffer(), poll.bufferSize()), destination, 0, ignored);
            }
            {
                std::unique_lock<std::mutex> lock(m_stopMutex);
                // Returns early when the destructor clears m_scanning and notifies.
                m_stopCondition.wait_for(lock, POLL_PERIOD, [this] { return !m_scanning; });
            }
            LOG_ERROR() << "Scanning devices...";
        }
        boost::system::error_code ignored;
        socket.close(ignored);
    } catch (const std::exception& e) {
        LOG_ERROR() << "Failed to start socket listener thread:" << e.what();
    } catch (...) {
        LOG_ERROR() << "Failed to start socket listener thread:" << "unknown exception";
    }
}

bool ControllerDevicesScanner::selectDevice()
{
    FormDevicesList dialog(m_dialogParent);
    // Both connections end when the local dialog is destroyed on return.
    connect(this, &ControllerDevicesScanner::newDevice, &dialog, &FormDevicesList::addDevice);
    connect(&dialog, &FormDevicesList::deviceChanged, this, &ControllerDevicesScanner::onDeviceChanged);
    // Started once; later calls reuse the running thread, which keeps polling after the dialog
    // closes until the destructor stops it.
    if (!m_scanningThread)
        m_scanningThread = std::make_shared<std::thread>(&ControllerDevicesScanner::threadProcScanning, this);
    const int result = m_runDialog(dialog);
    return result == QDialog::Accepted;
}

const QString& ControllerDevicesScanner::selectedDeviceIp() const
{
    // The last address the dialog reported, whether or not the dialog was accepted.
    return m_selectedIp;
}

int ControllerDevicesScanner::selectedDeviceType() const
{
    std::lock_guard<std::mutex> lock(m_devicesMutex);
    const auto found = m_foundDevices.constFind(m_selectedIp);
    // 0 when the selected address is not among the found devices.
    return found == m_foundDevices.constEnd() ? 0 : found->type;
}

void ControllerDevicesScanner::onDeviceChanged(QString devIp)
{
    m_selectedIp = devIp;
}

}  // namespace kl::controllers
