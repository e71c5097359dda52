#pragma once

#include "devsim/devicerunner.h"
#include "common/parts/commandsystem.h"
#include "common/parts/packetheader.h"
#include "tests/support/devicetestsupport.h"
#include "devsim/devsimprotocol.h"
#include "kelvane/kernel.h"
#include "kelvane/parts/udpdevicecomm.h"
#include "common/parts/udpserver.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

// Records signals on the test thread: emissions from other threads arrive
// queued and are seen while waitUntil handles events.
class SignalLog : public QObject
{
public:
    QStringList events;
    QList<int> sizes;
};

// Sends a system command of `code`; the flag turns true once its answer
// has been handled.
inline std::shared_ptr<std::atomic<bool>> requestAnswered(kl::parts::UdpDeviceComm& comm, uint32_t code)
{
    auto answered = std::make_shared<std::atomic<bool>>(false);
    CommandSystem request(code);
    comm.sendRequest(&request, [answered](const std::vector<unsigned char>&) { *answered = true; });
    return answered;
}

// Sends a status request (or another system request the device answers)
// through the communicator and waits for the device's answer. Both sides
// handle datagrams in the order they arrive, so afterwards every datagram
// the device sent before its answer has been dispatched, and the device has
// seen every packet the host sent before the request. A second call also
// covers what the host sent while dispatching those. Needs a device that
// answers.
inline bool roundTrip(kl::parts::UdpDeviceComm& comm, uint32_t code = SYS_COMMAND_STATUS)
{
    const auto answered = requestAnswered(comm, code);
    return waitUntil([&answered] { return answered->load(); });
}

// Waits until the communicator has dispatched every datagram the device
// sent it before this call, a silent device too: a reply under a request
// id of its own, sent from the device's thread behind whatever that thread
// is sending (to `hostAddress` at the device's reply port), reaches a
// standing handler only after those. Handlers that ran for them have
// returned by then, and what they queued for this thread is queued.
inline bool dispatchedAfterDevice(kl::parts::UdpDeviceComm& comm, devsim::SimulatedDevice& device,
                                  const std::string& hostAddress)
{
    // Far from the communicator's and the executor's ids.
    static std::atomic<uint32_t> lastId{0x7E580000};
    const uint32_t id = ++lastId;
    auto reached = std::make_shared<std::atomic<bool>>(false);
    const uint64_t token = comm.subscribe(id, [reached](const std::vector<unsigned char>&) { *reached = true; });
    std::vector<uint8_t> reply = devsim::makePacket(22, devsim::KindSystem, id, 4);
    devsim::put32(&reply[18], SYS_COMMAND_STATUS);
    device.sendRaw(reply, hostAddress);
    const bool ok = waitUntil([&reached] { return reached->load(); });
    comm.unsubscribe(id, token);
    return ok;
}

// As roundTrip, but handling no event meanwhile: queued signals that the
// replies before the answer posted to this thread stay waiting.
inline bool roundTripWithoutEvents(kl::parts::UdpDeviceComm& comm, uint32_t code = SYS_COMMAND_STATUS)
{
    const auto answered = requestAnswered(comm, code);
    return waitWithoutEvents([&answered] { return answered->load(); });
}

// A simulated device on 127.0.0.1 at a free port and a communicator whose
// receiver is on a free port, so loopback tests run side by side.
class LinkFixture : public ::testing::Test
{
protected:
    void startLink(std::chrono::milliseconds keepAlive = kl::parts::UdpDeviceComm::KEEP_ALIVE_PERIOD,
                   devsim::DeviceConfig config = devsim::DeviceConfig())
    {
        config.address = "127.0.0.1";
        config.commandPort = 0;
        config.replyPort = 0;
        device = &runner.addDevice(config);
        runner.start();
        comm = kl::parts::UdpDeviceComm::create("127.0.0.1", device->commandPort(), 0, keepAlive);
        device->setReplyPort(comm->udpServer()->localPort());
    }

    // See the free roundTrip above, through this fixture's communicator.
    bool roundTrip() { return ::roundTrip(*comm); }

    void TearDown() override
    {
        kl::Kernel::setDeviceComm(nullptr, -1);
        comm.reset();
        runner.stop();
    }

    devsim::DeviceRunner runner;
    devsim::SimulatedDevice* device = nullptr;
    std::shared_ptr<kl::parts::UdpDeviceComm> comm;
};
