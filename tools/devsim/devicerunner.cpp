/*
 * Runs one io_context for a set of simulated devices, either on the caller's thread or on the
 * runner's own thread. The work guard keeps the context running while it is idle.
 */
#include "devsim/devicerunner.h"

#include <iostream>

namespace devsim {

DeviceRunner::DeviceRunner() : m_work(boost::asio::make_work_guard(m_io)) {}

DeviceRunner::~DeviceRunner()
{
    stop();
    // Devices are destroyed only after the context has stopped and the thread has been joined.
    m_devices.clear();
}

SimulatedDevice& DeviceRunner::addDevice(const DeviceConfig& config)
{
    // unique_ptr keeps returned references valid as the vector grows.
    m_devices.push_back(std::make_unique<SimulatedDevice>(m_io, config));
    return *m_devices.back();
}

SimulatedDevice& DeviceRunner::addDevice(const std::string& address)
{
    DeviceConfig config;
    config.address = address;
    return addDevice(config);
}

void DeviceRunner::run()
{
    m_io.run();
}

void DeviceRunner::start()
{
    // A second start while the thread is alive does nothing.
    if (m_thread.joinable())
        return;
    m_thread = std::thread([this] {
        try {
            m_io.run();
        } catch (const std::exception& e) {
            std::cerr << "devsim: " << e.what() << std::endl;
        }
    });
}

void DeviceRunner::stop()
{
    // Dropping the guard and then stopping makes run() return on whichever thread called it.
    m_work.reset();
    m_io.stop();
    if (m_thread.joinable())
        m_thread.join();
}

}  // namespace devsim
