#pragma once

#include "common/models/networkinterfaceinfo.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>

class CommandSetParameter;
class MainWindowBase;
class QDialog;

namespace kl {

namespace parts {
class UdpDeviceComm;
}
namespace controllers {
class ControllerDeviceState;
class ControllerPreset;
}

// Process-wide holder of what belongs to the device this program talks to:
// the main window, the connected device's type and communicator, the
// device-state poller, the open preset and the network interface chosen at
// start-up. All operations are static. The shared pointers are replaced on
// the GUI thread and may be read from any thread: reads and replacements
// are made under a lock, so a reader gets the old or the new object
// together with a reference that keeps it alive. The old object is released
// outside the lock. "Connected" means that the communicator exists.
class Kernel
{
public:
    // Also marks the connected device type as none.
    static void setMainWindow(MainWindowBase* window);
    static MainWindowBase* mainWindow();

    static void setNetworkInterface(const NetworkInterfaceInfo& info);
    // Never null.
    static const NetworkInterfaceInfo* networkInterface();

    // Creates a new poller and stores it in place of the previous one, which
    // is released afterwards.
    static void createDeviceState();
    static std::shared_ptr<controllers::ControllerDeviceState> deviceState();

    // Releases the current communicator (its threads have ended when no one
    // else holds it), then connects to the device at ip and port. Nothing
    // is thrown: an address that is not IPv4 text or a taken reply port
    // gives false with an error line, and the program is then not
    // connected. The caller tells the user. A reply port still held by the
    // previous communicator (a worker thread that dropped it a moment
    // later) is waited for up to a second.
    static bool connectToDevice(int deviceType, const QString& ip, unsigned port);
    // Replaces the communicator by the given one (empty: not connected);
    // the poller forgets the previous device's levels and edits.
    static void setDeviceComm(std::shared_ptr<parts::UdpDeviceComm> comm, int deviceType);
    // Empty when not connected. Any thread.
    static std::shared_ptr<parts::UdpDeviceComm> deviceComm();
    // The one road of every set-parameter packet to the connected device
    // (nothing without one): sent at once, without an answer, and noted
    // with the poller until the device confirms it by answering a later
    // status poll. GUI thread.
    static void sendParameter(const CommandSetParameter& command);
    // -1 when none.
    static int deviceType();
    static QString deviceTypeName();

    // The open preset; empty when none. Replacing it makes the poller
    // forget the edits of the previous one. GUI thread.
    static std::shared_ptr<controllers::ControllerPreset> currentPreset();
    // Opens a preset file into a new preset controller. Only a file that
    // loads replaces the open preset: on failure the open preset stays and
    // the result is false (the reason is logged).
    static bool loadPresetFromFile(const QString& path);
    // Loads the bytes of a preset read from the device. The open preset is
    // replaced at once; bytes that fail to load leave no preset open.
    static bool loadPresetFromMemory(const QByteArray& data);
    // The device type stored in a preset file, -1 on any failure.
    static int preloadPreset(const QString& path);
    // False, with "Current preset is null", when no preset is open.
    static bool savePreset(const QString& path);
    static bool savePreset(QByteArray& data);

    // Modal boxes over the main window, through UserPrompts (where tests
    // put their own in place).
    static void showWarning(const QString& text);
    static int askQuestion(const QString& text);

    // Runs the node editors, the routing matrix and the parametric EQ
    // window through UserPrompts::runDialog. GUI thread.
    static int runDialog(QDialog& dialog);

    // Releases the open preset, then the poller (its thread joined), then
    // the communicator (its threads joined), in that order.
    static void release();

private:
    Kernel();
    ~Kernel();
    static Kernel& instance();
    static void setCurrentPreset(std::shared_ptr<controllers::ControllerPreset> preset);

    mutable std::mutex m_lock;
    MainWindowBase* m_mainWindow = nullptr;
    int m_deviceType = -1;
    std::shared_ptr<controllers::ControllerPreset> m_currentPreset;
    std::shared_ptr<parts::UdpDeviceComm> m_deviceComm;
    std::shared_ptr<controllers::ControllerDeviceState> m_deviceState;
    NetworkInterfaceInfo m_networkInterface;
};

}  // namespace kl
