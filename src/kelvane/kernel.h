#pragma once

#include "common/models/networkinterfaceinfo.h"

#include <QString>

#include <memory>
#include <mutex>

class MainWindow;

namespace kl {

namespace parts {
class UdpDeviceComm;
}
namespace controllers {
class ControllerDeviceState;
}

// Process-wide holder of what belongs to the device this program talks to:
// the main window, the connected device's type and communicator, the
// device-state poller and the network interface chosen at start-up. All
// operations are static. The shared pointers are read and replaced under a
// lock, so a reader on any thread gets the old or the new object together
// with a reference that keeps it alive.
class Kernel
{
public:
    static void setMainWindow(MainWindow* window);
    static MainWindow* mainWindow();

    static void setNetworkInterface(const NetworkInterfaceInfo& info);
    // Never null.
    static const NetworkInterfaceInfo* networkInterface();

    // Creates a new poller and stores it in place of the previous one.
    static void createDeviceState();
    static std::shared_ptr<controllers::ControllerDeviceState> deviceState();

    // Releases the current communicator, then connects to the device at ip
    // and port. False, with an error line, when the communicator cannot be
    // created (an address that is not IPv4 text, the reply port taken);
    // the program is then not connected.
    static bool connectToDevice(int deviceType, const QString& ip, unsigned port);
    // Replaces the communicator by the given one (empty: not connected).
    static void setDeviceComm(std::shared_ptr<parts::UdpDeviceComm> comm, int deviceType);
    // Empty when not connected.
    static std::shared_ptr<parts::UdpDeviceComm> deviceComm();
    static int deviceType();

    // Releases the poller, then the communicator.
    static void release();

private:
    Kernel() = default;
    ~Kernel();
    static Kernel& instance();

    mutable std::mutex m_lock;
    MainWindow* m_mainWindow = nullptr;
    int m_deviceType = -1;
    std::shared_ptr<parts::UdpDeviceComm> m_deviceComm;
    std::shared_ptr<controllers::ControllerDeviceState> m_deviceState;
    NetworkInterfaceInfo m_networkInterface;
};

}  // namespace kl
