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
# each apt-get runs again every lock_retry_seconds while a lock keeps it
# out, up to lock_wait_seconds in all, and says once that it waits.
# KL_APT_LOCK_WAIT_SECONDS and KL_APT_LOCK_RETRY_SECONDS change the two (600
# and 3 by default): the test of this wait (tests/scripts) runs it in
# seconds.
lock_wait_seconds=${KL_APT_LOCK_WAIT_SECONDS:-600}
lock_retry_seconds=${KL_APT_LOCK_RETRY_SECONDS:-3}
for value in "$lock_wait_seconds" "$lock_retry_seconds"; do
    if ! [[ $value =~ ^[0-9]+$ ]]; then
        echo "KL_APT_LOCK_WAIT_SECONDS and KL_APT_LOCK_RETRY_SECONDS take whole seconds, not '$value'" >&2
        exit 2
    fi
done
lock_wait_seconds=$((10#$lock_wait_seconds))
lock_retry_seconds=$((10#$lock_retry_seconds))
# The wait as the messages name it: whole minutes, else seconds.
if [ $((lock_wait_seconds % 60)) -eq 0 ]; then
    lock_wait_text="$((lock_wait_seconds / 60)) minutes"
else
    lock_wait_text="$lock_wait_seconds seconds"
fi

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
            echo "Gave up waiting for the other package installation after $lock_wait_text" >&2
            break
        fi
        if [ -z "$waiting" ]; then
            holder=$(grep -m1 -o 'process [0-9]* ([^)]*)' "$errors" || true)
            echo "Waiting for another package installation to finish${holder:+ ($holder holds the lock of the package manager)}," \
                "at most $lock_wait_text"
            waiting=yes
        fi
        sleep "$lock_retry_seconds"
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
