#pragma once

#include <QString>

#include <cstdint>

// The address edited in the main window as a number, the first octet in the
// most significant byte: the text, as UTF-8, parsed as a dotted IPv4 address
// by Boost.Asio. Text it rejects raises boost::system::system_error.
uint32_t ipv4FromString(const QString& text);

// True for an address that can name one device on the subnet given by
// `netmask` (host order): not 0.0.0.0/8, loopback, multicast, the reserved
// range 240.0.0.0/4 or the limited broadcast address, nor the subnet's own
// network or broadcast address (not checked for a mask of 0 or /31 and
// longer, which have none).
bool isUnicastDeviceAddress(uint32_t address, uint32_t netmask);
