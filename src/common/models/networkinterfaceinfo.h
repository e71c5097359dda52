#pragma once

#include <QString>

#include <cstdint>

// One IPv4 entry of a network interface, as chosen by the user at start-up.
// Addresses are in host byte order.
struct NetworkInterfaceInfo
{
    uint32_t ip = 0;
    uint32_t netmask = 0;
    uint32_t broadcast = 0;
    QString humanReadableName;
    QString name;
    // Discovery polls go to 255.255.255.255 instead of `broadcast`.
    bool useLimitedBroadcast = false;
};
