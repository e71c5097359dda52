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
    // Only on the sink's own thread: the row takes its place at once after
    // the rows added before it (a sink may build it later, from its event
    // loop), so adds and removals that follow find it.
    virtual void addDevice(const QString& name, const QString& address) = 0;
    // Callable from any thread; the row goes on the sink's own thread.
    virtual void removeDevice(const QString& name, const QString& address) = 0;
};

}  // namespace tl
