/*
 * Keeps one device's communicator, address and two presets behind one mutex, and hands out
 * DeviceLink snapshots of them. A generation counter, raised on every communicator change, tags
 * each link. publishPreset and the deliver calls act only while that generation still matches, so
 * results of an exchange started before a change are dropped. The exchange preset is what later
 * queue links start from, and it is updated at once from the queue thread. The home preset is what
 * link() and preset() give the controller, and it changes only when a delivery arrives.
 */
#include "trellane/controllers/devicelinkholder.h"

#include "common/models/modelpreset.h"
#include "trellane/controllers/ctrdevice.h"
#include "trellane/parts/devicecommunicator.h"

namespace tl {

DeviceLinkHolder::DeviceLinkHolder(CtrDevice* owner) : m_owner(owner) {}

DeviceLink DeviceLinkHolder::link() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // In a const method shared_from_this yields a pointer to const; the cast lets the link hold
    // the holder and call its delivery methods.
    return DeviceLink(m_comm, m_homePreset, std::const_pointer_cast<DeviceLinkHolder>(shared_from_this()),
                      m_generation);
}

DeviceLink DeviceLinkHolder::exchangeLink(const QString& address, const kl::parts::StopToken& stop) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Work posted under an address the device has since left was stopped
    // by the move; it gets no communicator of the new address.
    return DeviceLink(address == m_address ? m_comm : nullptr, m_exchangePreset,
                      std::const_pointer_cast<DeviceLinkHolder>(shared_from_this()), m_generation, stop);
}

std::shared_ptr<DeviceCommunicator> DeviceLinkHolder::communicator() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_comm;
}

std::shared_ptr<kl::models::ModelPreset> DeviceLinkHolder::preset() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_homePreset;
}

QString DeviceLinkHolder::address() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_address;
}

uint64_t DeviceLinkHolder::generation() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_generation;
}

void DeviceLinkHolder::setCommunicator(std::shared_ptr<DeviceCommunicator> comm, const QString& address)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_comm.swap(comm);
        m_address = m_comm ? address : QString();
        // The generation rises even when the same communicator is set again, so every link taken
        // before becomes stale either way.
        ++m_generation;
    }
    // The old one goes here, outside the lock: its destruction waits for
    // its reply handler and polling.
}

bool DeviceLinkHolder::publishPreset(uint64_t generation, std::shared_ptr<kl::models::ModelPreset> preset)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (generation != m_generation)
        return false;
    m_exchangePreset.swap(preset);
    return true;
}

CtrDevice* DeviceLinkHolder::ownerOf(uint64_t generation) const
{
    // The generation is compared under the lock, but the owner is returned without it.
    return generation == this->generation() ? m_owner.data() : nullptr;
}

void DeviceLinkHolder::deliverPresetsList(uint64_t generation, const QStringList& names, int current) const
{
    if (CtrDevice* owner = ownerOf(generation))
        owner->onPresetsList(names, current);
}

void DeviceLinkHolder::deliverPreset(uint64_t generation, const std::shared_ptr<kl::models::ModelPreset>& preset)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (generation != m_generation)
            return;
        // Only a matching generation replaces the home preset. The owner is notified after the
        // lock is released.
        m_homePreset = preset;
    }
    if (m_owner)
        m_owner->onPresetUploaded(preset);
}

}  // namespace tl
