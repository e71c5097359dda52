#!/usr/bin/env bash
# Runs a command inside a private network namespace made for it, so that
# nothing it sends (broadcasts included) ever leaves this machine.
#
# Inside: lo up; a veth pair (veth0 10.0.0.1/8, broadcast 10.255.255.255,
# plus its peer veth1) with a route for 255.255.255.255 on veth0;
# KL_NETNS_DEVICES consecutive addresses from 10.0.0.2 on lo for simulated
# devices (default 16, at most 4094: 10.0.0.2 ... 10.0.0.17 by default,
# 10.0.0.2 ... 10.0.4.1 for 1024), so the interface chooser sees veth0 only.
set -euo pipefail

if [ -z "${KL_IN_NETNS:-}" ]; then
    exec unshare --net env KL_IN_NETNS=1 "$0" "$@"
fi

count=${KL_NETNS_DEVICES:-16}
if [ "$count" -gt 4094 ]; then count=4094; fi

ip link set lo up
ip link add veth0 type veth peer name veth1
ip addr add 10.0.0.1/8 broadcast 10.255.255.255 dev veth0
ip link set veth0 up
ip link set veth1 up
ip route add broadcast 255.255.255.255 dev veth0 src 10.0.0.1 table local 2>/dev/null ||
    ip route add 255.255.255.255/32 dev veth0 src 10.0.0.1
{
    for ((i = 2; i < count + 2; i++)); do
        echo "addr add 10.0.$((i / 256)).$((i % 256))/32 dev lo"
    done
} | ip -batch -

exec "$@"
