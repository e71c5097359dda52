#!/usr/bin/env bash
# Installs what is missing, builds a program and the simulated device, and
# starts the program on the caller's X display.
#
#   scripts/run.sh [--real-network] [voxtrel | trellane]
#
# By default the program (voxtrel when none is named) runs inside a private
# network namespace (scripts/netns-run.sh) in which simulated devices
# answer (two for voxtrel, eight for trellane), so it can be tried without
# an amplifier and nothing it sends leaves this machine; this needs root or
# sudo. With --real-network it runs on this machine's own
# network and talks to real devices.
#
# It needs an X display reachable through its socket in /tmp/.X11-unix
# (a desktop session, or Xvfb on a headless machine: `Xvfb :57 &` and
# DISPLAY=:57). The build goes to build-run/ (KL_RUN_BUILD overrides).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
    echo "usage: scripts/run.sh [--real-network] [voxtrel | trellane]" >&2
}

network=simulated
program=voxtrel
for arg in "$@"; do
    case "$arg" in
        --real-network) network=real ;;
        voxtrel) program=voxtrel ;;
        trellane) program=trellane ;;
        -h | --help)
            usage
            exit 0
            ;;
        *)
            usage
            exit 2
            ;;
    esac
done

if [ -z "${DISPLAY:-}" ]; then
    echo "run.sh: no X display: set DISPLAY (headless: 'Xvfb :57 &' then DISPLAY=:57)" >&2
    exit 2
fi

"$root/scripts/install-deps.sh"

build=${KL_RUN_BUILD:-$root/build-run}
cmake -S "$root" -B "$build" -G Ninja -DKL_TESTS=OFF -DKL_BENCH=OFF >/dev/null
cmake --build "$build" --target "$program" devsim

if [ "$program" = trellane ]; then
    binary="$build/src/trellane/trellane"
    devices=8
else
    binary="$build/src/kelvane/voxtrel"
    devices=2
fi
if [ "$network" = real ]; then
    exec "$binary"
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
# Devices from 10.0.0.2 on (Amp-1, Amp-2, ...); the interface to choose is
# veth0.
# KL_LOG_DEBUG=1 (debug lines in the program's log) passes through sudo.
exec $SUDO env DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-$HOME/.Xauthority}" \
    KL_LOG_DEBUG="${KL_LOG_DEBUG:-}" \
    KL_DEVSIM="$build/tools/devsim/devsim" KL_PROGRAM="$binary" KL_DEVICES="$devices" \
    KL_DEMO_PRESET="$root/tools/devsim/demo-preset.bin" \
    "$root/scripts/netns-run.sh" bash -c '
        "$KL_DEVSIM" --address 10.0.0.2 --count "$KL_DEVICES" --type 1 --name Amp --moving-levels 1 --preset "$KL_DEMO_PRESET" &
        devsim=$!
        trap "kill $devsim 2>/dev/null; wait $devsim 2>/dev/null" EXIT
        "$KL_PROGRAM"'
