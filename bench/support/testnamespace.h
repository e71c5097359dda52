#pragma once

// Benchmarks that broadcast or use the protocol's fixed ports run inside a
// private network namespace of their own (scripts/netns-run.sh, whose path
// the build passes as KL_NETNS_RUN), so nothing they send leaves the
// machine.

#include "common/models/networkinterfaceinfo.h"

#include <QString>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Inside a namespace already: returns true. Otherwise runs this program
// again with the same arguments inside a new one with `devices` addresses
// from 10.0.0.2 on for simulated devices, and returns false only when that
// could not be started (the reason printed).
inline bool runInTestNamespace(int argc, char** argv, int devices)
{
    if (std::getenv("KL_IN_NETNS"))
        return true;
    setenv("KL_NETNS_DEVICES", std::to_string(devices).c_str(), 1);
    std::vector<char*> args{const_cast<char*>(KL_NETNS_RUN)};
    args.insert(args.end(), argv, argv + argc);
    args.push_back(nullptr);
    execv(KL_NETNS_RUN, args.data());
    std::fprintf(stderr, "%s: cannot run %s: %s\n", argv[0], KL_NETNS_RUN, std::strerror(errno));
    return false;
}

// The interface record of veth0 in the namespace: 10.0.0.1/8, broadcast
// 10.255.255.255.
inline NetworkInterfaceInfo testNamespaceInterface()
{
    NetworkInterfaceInfo info;
    info.ip = 0x0A000001;
    info.netmask = 0xFF000000;
    info.broadcast = 0x0AFFFFFF;
    info.name = info.humanReadableName = QStringLiteral("veth0");
    return info;
}
