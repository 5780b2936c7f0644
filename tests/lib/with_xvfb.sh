#!/usr/bin/env bash
# Runs a command on a virtual X display of its own and gives back its status.
# Xvfb picks a free display number itself (-displayfd), so that tests started
# side by side never meet on one display. -noreset keeps it from resetting
# (and refusing connections meanwhile) each time its last client leaves.
# Usage: with_xvfb.sh COMMAND [ARGUMENTS...]   (XVFB_EXTRA: more Xvfb options)
set -euo pipefail

state=$(mktemp -d)
xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null; rm -rf "$state"' EXIT

# shellcheck disable=SC2086 # XVFB_EXTRA holds separate options
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset ${XVFB_EXTRA:-} 3>"$state/display" 2>"$state/log" &
xvfb=$!
for _ in $(seq 200); do
    [ -s "$state/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || { cat "$state/log" >&2; echo "with_xvfb: Xvfb ended" >&2; exit 1; }
    sleep 0.05
done
[ -s "$state/display" ] || { cat "$state/log" >&2; echo "with_xvfb: Xvfb gave no display within 10 s" >&2; exit 1; }

# Without a session bus address, libdbus starts a bus itself (dbus-launch,
# forked from the program's D-Bus thread); under the sanitizers the forked
# child can deadlock on the allocator's lock before it execs, and the program
# with it. An address that leads nowhere lets the program go on without the
# bus, as on any machine that has none.
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/varcanza-tests/bus}

status=0
DISPLAY=:$(head -n 1 "$state/display") "$@" || status=$?
exit "$status"
