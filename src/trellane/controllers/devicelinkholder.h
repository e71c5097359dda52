#pragma once

#include "common/parts/stoptoken.h"
#include "trellane/controllers/devicelink.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>

namespace kl::models {
class ModelPreset;
}

namespace tl {

class CtrDevice;
class DeviceCommunicator;

// What the exchanges of one placed device take their link from: the
// device's communicator and the preset last read back from it, as they are
// now. Its controller replaces the communicator when the address changes;
// each replacement starts a new generation.
//
// The preset has two sides. A read-back running on the device's queue
// publishes the preset it read for the exchanges at once, so the next
// exchange on that queue takes it; the GUI thread sees it only when the
// read-back's reply runs there (deliverPreset), together with everything
// the controller builds from it (the row, its mute entries), and only while
// the generation it was read under is still current. Held by the
// controller and by the exchanges it posted, which go on with it when the
// controller is gone (the records of a removed device).
//
// Threads: setCommunicator, link(), preset() and the deliveries on the GUI
// thread; exchangeLink, communicator(), address(), generation() and
// publishPreset on any thread (under a lock, never held across a network
// wait).
class DeviceLinkHolder : public std::enable_shared_from_this<DeviceLinkHolder>
{
public:
    explicit DeviceLinkHolder(CtrDevice* owner);

    // The communicator and the preset the GUI thread knows, with this
    // holder and the current generation; never stopped. GUI thread.
    DeviceLink link() const;
    // For an exchange that runs on the queue of `address`, with its stop:
    // the communicator only while it is the one of that address (a moved
    // device's stopped work never reaches the new address), and the preset
    // last read back on the queue.
    DeviceLink exchangeLink(const QString& address, const kl::parts::StopToken& stop) const;
    std::shared_ptr<DeviceCommunicator> communicator() const;
    // The preset the GUI thread knows. GUI thread.
    std::shared_ptr<kl::models::ModelPreset> preset() const;
    // The address whose queue the device's exchanges run on: its
    // communicator's; empty without one.
    QString address() const;
    uint64_t generation() const;

    // A new generation: the communicator (none: empty) for the address.
    // The old one is released outside the lock. GUI thread.
    void setCommunicator(std::shared_ptr<DeviceCommunicator> comm, const QString& address);

    // From an exchange of that generation: the preset it read back (none:
    // bytes that did not load), for the exchanges after it. Kept only while
    // the generation is current; true when it was. Any thread.
    bool publishPreset(uint64_t generation, std::shared_ptr<kl::models::ModelPreset> preset);
    // At home: the controller shows what a read-back of the current
    // generation brought, and from then on the GUI thread's preset is the
    // one delivered; a later generation's controller never sees an earlier
    // one's. GUI thread.
    void deliverPresetsList(uint64_t generation, const QStringList& names, int current) const;
    void deliverPreset(uint64_t generation, const std::shared_ptr<kl::models::ModelPreset>& preset);

private:
    // The owner while the generation is current; null otherwise.
    CtrDevice* ownerOf(uint64_t generation) const;

    const QPointer<CtrDevice> m_owner;
    mutable std::mutex m_mutex;
    std::shared_ptr<DeviceCommunicator> m_comm;
    // What the GUI thread and the exchanges see of the read-back preset.
    std::shared_ptr<kl::models::ModelPreset> m_homePreset;
    std::shared_ptr<kl::models::ModelPreset> m_exchangePreset;
    QString m_address;
    uint64_t m_generation = 0;
};

}  // namespace tl
