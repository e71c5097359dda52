#pragma once

namespace devsim {

// What the kernel counts for the UDP socket bound to a local port in this
// network namespace (/proc/net/udp): bytes waiting in its receive queue and
// datagrams dropped, both -1 when no socket is bound to the port.
struct UdpSocketCounters
{
    long receiveQueue = -1;
    long drops = -1;
};
UdpSocketCounters udpSocketCounters(unsigned short port);

// The namespace's UDP receive errors, full receive buffers included
// (/proc/net/snmp, InErrors); -1 when unreadable.
long udpReceiveErrors();

}  // namespace devsim
