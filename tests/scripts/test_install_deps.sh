#!/usr/bin/env bash
# The install script's wait for another package installation, against
# stand-ins: apt-get, dpkg-query and sudo are stubs first on PATH (sudo just
# runs its arguments, so not even a run as another user reaches the real
# apt-get through sudo's own PATH), and the machine's package manager is
# never touched. dpkg-query reports every package missing; apt-get fails
# with apt's message while a lock that a helper process holds is taken,
# succeeds once it is let go, and records every call.
#
# Usage: test_install_deps.sh path/to/install-deps.sh
set -uo pipefail

script=${1:?usage: test_install_deps.sh path/to/install-deps.sh}
tmp=$(mktemp -d)
holder=""
run=""
passed=0
failed=0

ok() { echo "ok - $1"; passed=$((passed + 1)); }
not_ok() { echo "not ok - $1"; failed=$((failed + 1)); }
check() {
    local what=$1; shift
    if "$@"; then ok "$what"; else not_ok "$what"; fi
}

# wait_until SECONDS COMMAND...: until the command succeeds, at most
# SECONDS (a bound a loaded machine stays far below: it is reached only when
# the test fails); false when it did not.
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# The lock another installation holds: a helper process keeps it until
# release_lock writes to its pipe (opened read-write by the helper first, so
# that the release never waits and is never lost).
take_lock() {
    rm -f "$tmp/held" "$tmp/release"
    mkfifo "$tmp/release"
    flock "$tmp/lock" sh -c 'exec 4<>"$2"; echo held > "$1"; read -r _ <&4' sh "$tmp/held" "$tmp/release" &
    holder=$!
    wait_until 60 test -s "$tmp/held" || not_ok "the helper took the lock"
}
release_lock() {
    if [ -n "$holder" ]; then
        echo go > "$tmp/release"
        wait "$holder"
        holder=""
    fi
}
# A run still going is ended before the lock is let go and the stand-ins
# are removed: it must never go on to the machine's own apt-get.
cleanup() {
    if [ -n "$run" ]; then
        kill "$run" 2>/dev/null
        wait "$run" 2>/dev/null
    fi
    release_lock
    rm -rf "$tmp"
}
trap cleanup EXIT

mkdir "$tmp/bin"
cat > "$tmp/bin/apt-get" <<EOF
#!/usr/bin/env bash
# Stands in for apt-get: refused as apt refuses while the test's lock is held.
if ! flock -n "$tmp/lock" true; then
    echo "held \$*" >> "$tmp/calls"
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1234 (unattended-upgr)" >&2
    echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
    exit 100
fi
echo "done \$*" >> "$tmp/calls"
EOF
cat > "$tmp/bin/dpkg-query" <<'EOF'
#!/bin/sh
# Stands in for dpkg-query: no package is installed.
exit 1
EOF
cat > "$tmp/bin/sudo" <<'EOF'
#!/usr/bin/env bash
# Stands in for sudo: runs its arguments as they are, with this PATH.
exec "$@"
EOF
chmod +x "$tmp/bin/apt-get" "$tmp/bin/dpkg-query" "$tmp/bin/sudo"
export PATH="$tmp/bin:$PATH"
for tool in apt-get dpkg-query sudo; do
    if [ "$(command -v "$tool")" != "$tmp/bin/$tool" ]; then
        echo "not ok - $tool would not be the stand-in: nothing run" >&2
        exit 1
    fi
done

lines_with() { grep -c -- "$1" "$2" 2>/dev/null || true; }

# 1. Held, then let go: the script says once that it waits, naming the
# holder, asks again while the lock is held, and installs after the release.
# The default bound (10 minutes) with a short retry period.
: > "$tmp/calls"
take_lock
KL_APT_LOCK_RETRY_SECONDS=1 timeout 300 bash "$script" > "$tmp/out" 2>&1 &
run=$!
said_it_waits() { grep -q '^Waiting for another package installation' "$tmp/out"; }
tried_again() { [ "$(lines_with '^held update' "$tmp/calls")" -ge 2 ]; }
run_ended() { ! kill -0 "$run" 2>/dev/null; }
waited_or_ended() { { said_it_waits && tried_again; } || run_ended; }
wait_until 120 waited_or_ended
check "it says that it waits" said_it_waits
check "it asks again while the lock is held" tried_again
check "it is still waiting" kill -0 "$run" 2>/dev/null
check "nothing was installed while the lock was held" [ "$(lines_with install "$tmp/calls")" -eq 0 ]
release_lock
status=0
wait "$run" || status=$?
run=""
check "it ends well once the lock is let go (exit $status)" [ "$status" -eq 0 ]
check "it says once that it waits, naming the holder and the bound" [ "$(lines_with \
    '^Waiting for another package installation to finish (process 1234 (unattended-upgr) holds the lock of the package manager), at most 10 minutes$' \
    "$tmp/out")" -eq 1 ]
check "the update went through after the release" grep -q '^done update -qq$' "$tmp/calls"
check "then the missing packages were installed" \
    grep -q '^done install -y -qq --no-install-recommends build-essential .* qtbase5-dev .* fonts-dejavu-core$' "$tmp/calls"
check "in that order" [ "$(grep -n '^done' "$tmp/calls" | cut -d: -f2- | cut -d' ' -f2 | tr '\n' ' ')" = "update install " ]
check "it did not give up" [ "$(lines_with 'Gave up' "$tmp/out")" -eq 0 ]

# 2. Held throughout, with a short bound: it gives up, says so and
# installs nothing.
: > "$tmp/calls"
take_lock
status=0
KL_APT_LOCK_WAIT_SECONDS=2 KL_APT_LOCK_RETRY_SECONDS=1 timeout 300 bash "$script" > "$tmp/out" 2>&1 || status=$?
failed_by_itself() { [ "$status" -ne 0 ] && [ "$status" -ne 124 ]; }
check "a lock held past the bound fails the script (exit $status)" failed_by_itself
check "it says that it gave up" \
    grep -q '^Gave up waiting for the other package installation after 2 seconds$' "$tmp/out"
check "after saying once that it waits" [ "$(lines_with '^Waiting for another package installation' "$tmp/out")" -eq 1 ]
check "and trying more than once" [ "$(lines_with '^held update' "$tmp/calls")" -ge 2 ]
check "apt's own message is passed on" grep -q '^E: Could not get lock /var/lib/apt/lists/lock' "$tmp/out"
check "nothing was installed" [ "$(lines_with install "$tmp/calls")" -eq 0 ]
release_lock

if [ "$failed" -ne 0 ]; then
    echo "--- output of the last run:"
    cat "$tmp/out"
    echo "--- calls of the stand-in apt-get:"
    cat "$tmp/calls"
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
