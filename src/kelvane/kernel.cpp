#include "kelvane/kernel.h"

#include "kelvane/controllers/controllerdevicestate.h"
#include "common/logging/logger.h"
#include "kelvane/parts/udpdevicecomm.h"

#include <boost/system/system_error.hpp>

namespace kl {

Kernel& Kernel::instance()
{
    static Kernel kernel;
    return kernel;
}

Kernel::~Kernel()
{
    m_deviceState.reset();
    m_deviceComm.reset();
}

void Kernel::setMainWindow(MainWindow* window)
{
    Kernel& k = instance();
    std::lock_guard<std::mutex> lock(k.m_lock);
    k.m_mainWindow = window;
    k.m_deviceType = -1;
}

MainWindow* Kernel::mainWindow()
{
    Kernel& k = instance();
    std::lock_guard<std::mutex> lock(k.m_lock);
    return k.m_mainWindow;
}

void Kernel::setNetworkInterface(const NetworkInterfaceInfo& info)
{
    Kernel& k = instance();
    std::lock_guard<std::mutex> lock(k.m_lock);
    k.m_networkInterface = info;
}

const NetworkInterfaceInfo* Kernel::networkInterface()
{
    return &instance().m_networkInterface;
}

void Kernel::createDeviceState()
{
    Kernel& k = instance();
    auto poller = std::make_shared<controllers::ControllerDeviceState>();
    std::shared_ptr<controllers::ControllerDeviceState> previous;
    {
        std::lock_guard<std::mutex> lock(k.m_lock);
        previous = std::move(k.m_deviceState);
        k.m_deviceState = std::move(poller);
    }
    // The previous poller goes here, outside the lock.
}

std::shared_ptr<controllers::ControllerDeviceState> Kernel::deviceState()
{
    Kernel& k = instance();
    std::lock_guard<std::mutex> lock(k.m_lock);
    return k.m_deviceState;
}

bool Kernel::connectToDevice(int deviceType, const QString& ip, unsigned port)
{
    setDeviceComm(nullptr, -1);
    try {
        setDeviceComm(parts::UdpDeviceComm::create(ip.toUtf8().toStdString(), port), deviceType);
        return true;
    } catch (const boost::system::system_error& e) {
        LOG_ERROR() << "Failed to connect to the device" << ip << QString::fromLocal8Bit(e.what());
    }
    return false;
}

void Kernel::setDeviceComm(std::shared_ptr<parts::UdpDeviceComm> comm, int deviceType)
{
    Kernel& k = instance();
    std::shared_ptr<parts::UdpDeviceComm> previous;
    {
        std::lock_guard<std::mutex> lock(k.m_lock);
        previous = std::move(k.m_deviceComm);
        k.m_deviceComm = std::move(comm);
        k.m_deviceType = deviceType;
    }
    // Dropped outside the lock: its destructor joins its threads, whose
    // handlers may ask the kernel for the communicator.
    previous.reset();
}

std::shared_ptr<parts::UdpDeviceComm> Kernel::deviceComm()
{
    Kernel& k = instance();
    std::lock_guard<std::mutex> lock(k.m_lock);
    return k.m_deviceComm;
}

int Kernel::deviceType()
{
    Kernel& k = instance();
    std::lock_guard<std::mutex> lock(k.m_lock);
    return k.m_deviceType;
}

void Kernel::release()
{
    Kernel& k = instance();
    std::shared_ptr<controllers::ControllerDeviceState> poller;
    std::shared_ptr<parts::UdpDeviceComm> comm;
    {
        std::lock_guard<std::mutex> lock(k.m_lock);
        poller = std::move(k.m_deviceState);
        comm = std::move(k.m_deviceComm);
        k.m_deviceType = -1;
    }
    poller.reset();
    comm.reset();
}

}  // namespace kl
