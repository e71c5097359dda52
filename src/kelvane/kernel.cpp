/*
 * The kernel is a function-local static singleton whose static methods each hold one mutex only to
 * read or swap a member. A replacement moves the old shared pointer out under the lock and drops
 * it afterwards, so destructors that join threads or call back into the kernel never run while the
 * mutex is held. Connecting first drops the old communicator, then retries creating the new one
 * while its reply port is still in use. The poller is told when the communicator or the preset
 * changes, and of each parameter sent.
 */
#include "kelvane/kernel.h"

#include "common/forms/userprompts.h"
#include "common/logging/logger.h"
#include "common/models/modelpreset.h"
#include "common/parts/commandsetparameter.h"
#include "kelvane/controllers/controllerdevicestate.h"
#include "kelvane/controllers/controllerpreset.h"
#include "kelvane/mainwindowbase.h"
#include "kelvane/parts/udpdevicecomm.h"

#include <QDialog>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include <chrono>
#include <exception>
#include <thread>

namespace kl {

namespace {
// How long connecting waits for the previous communicator's reply port.
constexpr std::chrono::milliseconds REPLY_PORT_RELEASE_WAIT{1000};
}  // namespace

Kernel::Kernel() = default;

Kernel& Kernel::instance()
{
    // Built on first use (C++ makes this initialisation thread-safe) and destroyed at program
    // exit.
    static Kernel kernel;
    return kernel;
}

Kernel::~Kernel()
{
    m_deviceState.reset();
    m_deviceComm.reset();
    m_currentPreset.reset();
}

void Kernel::setMainWindow(MainWindowBase* window)
{
    Kernel& k = instance();
    std::lock_guard<std::mutex> lock(k.m_lock);
    k.m_mainWindow = window;
    // A new window starts with no connected device type; the communicator itself is left as it is.
    k.m_deviceType = -1;
}

MainWindowBase* Kernel::mainWindow()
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
    // Points into the singleton, so the pointer stays valid for the program's life.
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
    // The first communicator's threads end before the second one binds the
    // reply port.
    setDeviceComm(nullptr, -1);
    try {
        // A thread that was sending through the first communicator when it
        // was released (the poller, a transfer) drops the last reference a
        // moment later, and only then is the reply port free again.
        const auto deadline = std::chrono::steady_clock::now() + REPLY_PORT_RELEASE_WAIT;
        for (;;) {
            try {
                // A taken reply port comes back as address_in_use; with a retry every 10 ms, that
                // gives roughly 100 attempts within the one-second wait.
                setDeviceComm(parts::UdpDeviceComm::create(ip.toUtf8().toStdString(), port), deviceType);
                return true;
            } catch (const boost::system::system_error& e) {
                // Any other error, or a passed deadline, is rethrown to the outer handlers, which
                // log it and return false with no communicator set.
                if (e.code() != boost::asio::error::address_in_use || std::chrono::steady_clock::now() >= deadline)
                    throw;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    } catch (const std::exception& e) {
        // The text from what() is read as local 8-bit text.
        LOG_ERROR() << "Failed to connect to the device" << ip << QString::fromLocal8Bit(e.what());
    } catch (...) {
        LOG_ERROR() << "Failed to connect to the device" << ip << "unknown exception";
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
        // The type and the communicator are swapped under one hold of the lock.
        k.m_deviceType = deviceType;
    }
    // Dropped outside the lock: its destructor joins its threads, whose
    // handlers may ask the kernel for the communicator.
    previous.reset();
    // The poller is asked for after the lock is released, since deviceState takes the lock again;
    // once release() has dropped the poller, there is none to tell.
    if (const auto poller = deviceState())
        poller->onDeviceReplaced();
}

void Kernel::sendParameter(const CommandSetParameter& command)
{
    // The local reference keeps the communicator alive through the send, even if it is replaced
    // meanwhile.
    const auto comm = deviceComm();
    if (!comm)
        return;
    comm->sendCommand(&command);
    // The parameter is noted only after sendCommand returns, so its sequence follows the packet,
    // as UnconfirmedEdits expects.
    if (const auto poller = deviceState())
        poller->noteParameterSent(command.address(), command.valueBits());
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

QString Kernel::deviceTypeName()
{
    return models::ModelPreset::deviceTypeName(deviceType());
}

std::shared_ptr<controllers::ControllerPreset> Kernel::currentPreset()
{
    Kernel& k = instance();
    std::lock_guard<std::mutex> lock(k.m_lock);
    return k.m_currentPreset;
}

void Kernel::setCurrentPreset(std::shared_ptr<controllers::ControllerPreset> preset)
{
    Kernel& k = instance();
    std::shared_ptr<controllers::ControllerPreset> previous;
    {
        std::lock_guard<std::mutex> lock(k.m_lock);
        previous = std::move(k.m_currentPreset);
        k.m_currentPreset = std::move(preset);
    }
    // The previous preset's strips leave the window here, outside the lock.
    previous.reset();
    if (const auto poller = deviceState())
        poller->forgetEdits();
}

bool Kernel::loadPresetFromFile(const QString& path)
{
    // A failed load drops only the new controller; the open preset is not touched.
    auto preset = std::make_shared<controllers::ControllerPreset>(mainWindow());
    if (!preset->loadFromFile(path))
        return false;
    setCurrentPreset(std::move(preset));
    return true;
}

bool Kernel::loadPresetFromMemory(const QByteArray& data)
{
    auto preset = std::make_shared<controllers::ControllerPreset>(mainWindow());
    // The new preset is installed before loading, so the open preset is replaced even when the
    // bytes fail; the failure then leaves no preset open.
    setCurrentPreset(preset);
    if (preset->loadFromMemory(data))
        return true;
    setCurrentPreset(nullptr);
    return false;
}

int Kernel::preloadPreset(const QString& path)
{
    return controllers::ControllerPreset::preloadFromFile(path);
}

bool Kernel::savePreset(const QString& path)
{
    // The held reference keeps the preset alive through the save.
    const auto preset = currentPreset();
    if (!preset) {
        LOG_ERROR() << "Current preset is null";
        return false;
    }
    return preset->saveToFile(path);
}

bool Kernel::savePreset(QByteArray& data)
{
    const auto preset = currentPreset();
    if (!preset) {
        LOG_ERROR() << "Current preset is null";
        return false;
    }
    return preset->saveToMemory(data);
}

void Kernel::showWarning(const QString& text)
{
    UserPrompts::showWarning(mainWindow(), text);
}

int Kernel::askQuestion(const QString& text)
{
    return UserPrompts::askQuestion(mainWindow(), text);
}

int Kernel::runDialog(QDialog& dialog)
{
    return UserPrompts::runDialog(dialog);
}

void Kernel::release()
{
    // The preset goes first, while the poller can still be made to forget its edits; with the
    // poller gone next, setDeviceComm below finds no poller to notify.
    setCurrentPreset(nullptr);
    Kernel& k = instance();
    std::shared_ptr<controllers::ControllerDeviceState> poller;
    {
        std::lock_guard<std::mutex> lock(k.m_lock);
        poller = std::move(k.m_deviceState);
    }
    // The poller is destroyed here, outside the lock.
    poller.reset();
    setDeviceComm(nullptr, -1);
}

}  // namespace kl
