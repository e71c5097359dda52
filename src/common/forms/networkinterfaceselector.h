#pragma once

#include "common/models/networkinterfaceinfo.h"

#include <functional>
#include <vector>

class FormSelectNetworkIFace;

// Lets the user choose, at start-up, the local IPv4 network through which
// the devices are reached.
class NetworkInterfaceSelector
{
public:
    // Runs the dialog and returns its result code; the default runs it
    // modally. Tests put their own in place.
    using DialogRunner = std::function<int(FormSelectNetworkIFace& dialog)>;

    NetworkInterfaceSelector();
    ~NetworkInterfaceSelector();

    void setDialogRunner(DialogRunner runner);

    // Lists the IPv4 entries of the interfaces that are up, running and not
    // loopback (entries with a zero address, mask or broadcast left out) and
    // asks the user. True when the user accepted an entry.
    bool select();
    const NetworkInterfaceInfo& selectedInterface() const;

    // The directed broadcast address (ip & mask) | ~mask, host order.
    static uint32_t broadcastAddress(uint32_t ip, uint32_t mask);

private:
    std::vector<NetworkInterfaceInfo> m_candidates;
    NetworkInterfaceInfo m_selected;
    DialogRunner m_runDialog;
};
