/*
 * Reads the kernel's UDP counters from the text tables under /proc/net. udpSocketCounters scans
 * the socket rows for the first one whose local port matches. udpReceiveErrors pairs the Udp
 * header line in the SNMP table with its values line. Both return -1 when the file cannot be read
 * or nothing matches.
 */
#include "devsim/udpcounters.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace devsim {

UdpSocketCounters udpSocketCounters(unsigned short port)
{
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);  // the column names
    while (std::getline(table, line)) {
        // sl local rem st tx_queue:rx_queue tr:when retrnsmt uid timeout inode ref pointer drops
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode, ref, pointer;
        long drops = 0;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode >>
            ref >> pointer >> drops;
        const auto colon = local.find(':');
        // The local address is hex "address:port", e.g. "0100007F:1F90" is port 8080. Rows with
        // fewer than thirteen fields fail the stream check and are skipped.
        if (!fields || colon == std::string::npos || std::stoul(local.substr(colon + 1), nullptr, 16) != port)
            continue;
        UdpSocketCounters counters;
        // The queues field is hex "tx:rx", so "00000000:00000A00" gives a receive queue of 2560
        // bytes.
        counters.receiveQueue = std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
        counters.drops = drops;
        return counters;
    }
    return UdpSocketCounters();
}

long udpReceiveErrors()
{
    std::ifstream snmp("/proc/net/snmp");
    std::string line;
    std::vector<std::string> names;
    while (std::getline(snmp, line)) {
        if (line.rfind("Udp:", 0) != 0)
            continue;
        std::istringstream fields(line);
        std::vector<std::string> values;
        for (std::string field; fields >> field;)
            values.push_back(field);
        // The first "Udp:" line names the columns and the second holds the values in the same
        // positions. The "Udp:" token itself sits at index 0 on both lines.
        if (names.empty()) {
            names = values;
            continue;
        }
        for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
            if (names[i] == "InErrors")
                return std::stol(values[i]);
    }
    return -1;
}

}  // namespace devsim
