/*
 * Converts dotted IPv4 text to a host-order number and tells whether an address can name a single
 * device on a subnet.
 */
#include "kelvane/ipv4address.h"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/system/system_error.hpp>

uint32_t ipv4FromString(const QString& text)
{
    return boost::asio::ip::make_address_v4(text.toUtf8().toStdString()).to_uint();
}

bool isUnicastDeviceAddress(uint32_t address, uint32_t netmask)
{
    const uint32_t firstOctet = address >> 24;
    if (firstOctet == 0 || firstOctet == 127 || firstOctet >= 224)
        return false;
    // Masks of /31 and /32 name no network or broadcast address of their own.
    if (netmask != 0 && ~netmask > 1) {
        const uint32_t host = address & ~netmask;
        if (host == 0 || host == ~netmask)
            return false;
    }
    return true;
}
