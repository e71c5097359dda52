#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the programs need.
# Safe to run again: only missing packages are installed.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config lld ccache
    qtbase5-dev qtbase5-dev-tools libqt5svg5-dev
    libboost-dev libboost-system-dev
    libcrypto++-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    iproute2 util-linux
    xvfb xauth fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

# Another package installation (automatic updates on a machine's first boot,
# say) may hold one of the package manager's locks, and apt-get then gives
# up at once. apt's own DPkg::Lock::Timeout covers the dpkg locks only, not
# the lists lock of "apt-get update", and waits without a word under -qq; so
# each apt-get runs again every few seconds while a lock keeps it out, up to
# lock_wait_seconds in all, and says once that it waits.
lock_wait_seconds=600

apt_get() {
    local deadline=$((SECONDS + lock_wait_seconds)) errors status holder waiting=""
    errors=$(mktemp)
    while :; do
        status=0
        $SUDO env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>"$errors" || status=$?
        if [ "$status" -eq 0 ] || ! grep -q "Could not get lock" "$errors"; then
            break
        fi
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "Gave up waiting for the other package installation after $((lock_wait_seconds / 60)) minutes" >&2
            break
        fi
        if [ -z "$waiting" ]; then
            holder=$(grep -m1 -o 'process [0-9]* ([^)]*)' "$errors" || true)
            echo "Waiting for another package installation to finish${holder:+ ($holder holds the lock of the package manager)}," \
                "at most $((lock_wait_seconds / 60)) minutes"
            waiting=yes
        fi
        sleep 3
    done
    cat "$errors" >&2
    rm -f "$errors"
    return "$status"
}

if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
    echo "Installing: ${missing[*]}"
    apt_get update -qq
    apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi
