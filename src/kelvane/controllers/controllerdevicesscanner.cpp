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
    : dialogParent(dialogParent), runDialog([](FormDevicesList& dialog) { return dialog.exec(); })
{
    serviceThread = std::thread(&ControllerDevicesScanner::threadProcService, this);
}

ControllerDevicesScanner::~ControllerDevicesScanner()
{
    {
        std::lock_guard<std::mutex> lock(stopMutex);
        scanning = false;
    }
    stopCondition.notify_all();
    if (scanningThread) {
        if (scanningThread->joinable())
            scanningThread->join();
        scanningThread.reset();
    }
    ioService.stop();
    if (serviceThread.joinable())
        serviceThread.join();
    udpServer.reset();
}

void ControllerDevicesScanner::setDialogRunner(DialogRunner runner)
{
    runDialog = std::move(runner);
}

void ControllerDevicesScanner::threadProcService()
{
    try {
        auto server = std::make_shared<kl::parts::UdpServer>(ioService, HOST_POLL_REPLY_PORT);
        server->messageReceived.connect(
            [this](const std::string& sender, const std::vector<unsigned char>& data) {
                onNewDevice(sender, data);
            });
        udpServer = server;
        ioService.run();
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
        std::lock_guard<std::mutex> lock(devicesMutex);
        if (foundDevices.contains(address))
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
        std::lock_guard<std::mutex> lock(devicesMutex);
        foundDevices.insert(address, device);
    }
    emit newDevice(device.type, address, device.name);
}

void ControllerDevicesScanner::threadProcScanning()
{
    using boost::asio::ip::udp;
    try {
        const NetworkInterfaceInfo iface = *kl::Kernel::networkInterface();
        const auto interfaceAddress = boost::asio::ip::address_v4(iface.ip);

        udp::socket socket(ioService);
        socket.open(udp::v4());
        socket.set_option(udp::socket::reuse_address(true));
        socket.set_option(boost::asio::socket_base::broadcast(true));

        // Broadcasts leave through the interface that owns the socket's
        // source address; the multicast-interface option alone does not
        // steer them.
        boost::system::error_code sendError;
        socket.set_option(boost::asio::ip::multicast::outbound_interface(interfaceAddress), sendError);
        if (!sendError) {
            socket.bind(udp::endpoint(interfaceAddress, 0), sendError);
            if (sendError)
                LOG_ERROR() << "Failed to bind the poll socket to"
                            << QString::fromStdString(interfaceAddress.to_string())
                            << QString::fromStdString(sendError.message());
        }

        const udp::endpoint destination(iface.useLimitedBroadcast
                                            ? boost::asio::ip::address_v4::broadcast()
                                            : boost::asio::ip::address_v4(iface.broadcast),
                                        DEVICE_COMMAND_PORT);

        const CommandPoll poll(CommandPoll::DISCOVERY_LENGTH);

        while (scanning) {
            if (!sendError) {
                boost::system::error_code ignored;
                socket.send_to(boost::asio::buffer(poll.buffer(), poll.bufferSize()), destination, 0, ignored);
            }
            {
                std::unique_lock<std::mutex> lock(stopMutex);
                stopCondition.wait_for(lock, POLL_PERIOD, [this] { return !scanning; });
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
    FormDevicesList dialog(dialogParent);
    connect(this, &ControllerDevicesScanner::newDevice, &dialog, &FormDevicesList::addDevice);
    connect(&dialog, &FormDevicesList::deviceChanged, this, &ControllerDevicesScanner::onDeviceChanged);
    if (!scanningThread)
        scanningThread = std::make_shared<std::thread>(&ControllerDevicesScanner::threadProcScanning, this);
    const int result = runDialog(dialog);
    return result == QDialog::Accepted;
}

const QString& ControllerDevicesScanner::selectedDeviceIp() const
{
    return selectedIp;
}

int ControllerDevicesScanner::selectedDeviceType() const
{
    std::lock_guard<std::mutex> lock(devicesMutex);
    const auto found = foundDevices.constFind(selectedIp);
    return found == foundDevices.constEnd() ? 0 : found->type;
}

void ControllerDevicesScanner::onDeviceChanged(QString devIp)
{
    selectedIp = devIp;
}

}  // namespace kl::controllers
