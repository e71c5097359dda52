#pragma once

#include "devsim/simulateddevice.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <memory>
#include <thread>
#include <vector>

namespace devsim {

// Owns one io_context, the thread that runs it and any number of simulated
// devices on it. The destructor stops the io_context and joins the thread
// before the devices go.
class DeviceRunner
{
public:
    DeviceRunner();
    ~DeviceRunner();
    DeviceRunner(const DeviceRunner&) = delete;
    DeviceRunner& operator=(const DeviceRunner&) = delete;

    // Throws boost::system::system_error when the device's socket cannot be
    // bound.
    SimulatedDevice& addDevice(const DeviceConfig& config);
    SimulatedDevice& addDevice(const std::string& address);

    boost::asio::io_context& io() { return m_io; }
    void run();  // on the calling thread, until stop()
    void start();  // on the runner's own thread
    void stop();

private:
    boost::asio::io_context m_io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_work;
    std::vector<std::unique_ptr<SimulatedDevice>> m_devices;
    std::thread m_thread;
};

}  // namespace devsim
