#pragma once

#include <QString>

namespace tl {

// Where the discovery scanner mirrors the devices it knows: the open
// scene's list of discovered devices. A device is named by the pair of its
// display name and its dotted address; the scanner removes a pair with the
// same texts it added it with.
class IDiscoveredDevicesSink
{
public:
    virtual ~IDiscoveredDevicesSink() = default;

    // Callable from any thread; the row is added on the sink's own thread.
    virtual void requestAddDevice(const QString& name, const QString& address) = 0;
    // Only on the sink's own thread: adds the row at once.
    virtual void addDevice(const QString& name, const QString& address) = 0;
    // Callable from any thread; the row goes on the sink's own thread.
    virtual void removeDevice(const QString& name, const QString& address) = 0;
};

}  // namespace tl
