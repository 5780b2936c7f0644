#!/usr/bin/env bash
# Measures the built program from outside, on a virtual X display:
#  - start-up: from launch until its window is mapped, polling with xdotool;
#  - memory: VmRSS half a second after the window shows;
#  - start-up again, until the X server reports the window mapped to xev
#    (MapNotify on the root window): nothing polls, so nothing takes
#    processor time or X server time from the program being measured, which
#    on a machine of few cores the polling does;
# each for Varcanza and for the minimal window, RUNS times, alternating, after
# one unrecorded warm-up start of each; then
#  - playback: Varcanza's CPU time (user + system) over wall time from the click
#    on Start until the demonstration has ended.
# Prints the raw figures as JSON on stdout; progress goes to stderr.
# Usage: measure_window.sh VARCANZA MINIMAL_WINDOW [RUNS]   (runs itself on a virtual X display)
set -euo pipefail
export LC_ALL=C # EPOCHREALTIME with a decimal point

varcanza=$(realpath "$1")
minimal=$(realpath "$2")
runs=${3:-7}
. "$(dirname "$(realpath "$0")")/../tests/lib/xvfb.sh"
under_xvfb "$0" "$varcanza" "$minimal" "$runs"

messages=$(mktemp) # what the programs write to stderr, shown on failure
events=$(mktemp -u) # xev's report of the windows mapped on the display
mkfifo "$events"
stdbuf -oL xev -root -event substructure >"$events" 2>/dev/null &
xev=$!
trap 'kill "$xev" 2>/dev/null; rm -f "$messages" "$events"' EXIT
exec 3<"$events"
sleep 0.5 # xev has selected the root window's events
fail() {
    echo "measure_window: $*" >&2
    tail -20 "$messages" >&2
    exit 1
}
now_us() { echo "${EPOCHREALTIME/./}"; }

# Starts PROGRAM and waits until a window titled TITLE is mapped: by polling
# as fast as xdotool allows, or with WAIT=event until the X server reports a
# window mapped. Sets pid, window and startup_us.
start_and_wait() { # PROGRAM TITLE
    local started line mapped=
    while read -r -t 0.05 -u 3 line; do :; done # what earlier programs did
    started=$(now_us)
    if [ "${WAIT:-poll}" = event ]; then
        "$1" 2>>"$messages" &
        pid=$!
        until [ -n "$mapped" ]; do
            if read -r -t 0.2 -u 3 line; then
                case $line in MapNotify*) mapped=$(now_us) ;; esac
            else
                kill -0 "$pid" 2>/dev/null || fail "$1 ended before showing its window"
                [ $(($(now_us) - started)) -lt 20000000 ] || fail "$1 showed no window"
            fi
        done
        startup_us=$((mapped - started))
        window=$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | head -1)
        [ -n "$window" ] || fail "$1 showed no window titled $2"
        return
    fi
    "$1" 2>>"$messages" &
    pid=$!
    until window=$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | head -1) && [ -n "$window" ]; do
        kill -0 "$pid" 2>/dev/null || fail "$1 ended before showing its window"
        [ $(($(now_us) - started)) -lt 20000000 ] || fail "$1 showed no window titled $2"
    done
    startup_us=$(($(now_us) - started))
}

resident_kb() { # PID
    awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"
}

# CPU time used so far by PID in clock ticks; fails once the process has ended.
cpu_ticks() { # PID
    local stat fields
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    read -r -a fields <<<"${stat##*) }" # from field 3, the state, on
    [ "${fields[0]}" != Z ] || return 1
    echo $((fields[11] + fields[12])) # utime and stime, fields 14 and 15
}

end_varcanza() { quit_with_alt_e "$window" "$pid"; }

end_minimal() {
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

# One start of a program: sets startup_ms and rss_kb.
measure_once() { # PROGRAM TITLE END-FUNCTION
    start_and_wait "$1" "$2"
    sleep 0.5
    rss_kb=$(resident_kb "$pid")
    "$3"
    startup_ms=$(awk -v us="$startup_us" 'BEGIN { printf "%.2f", us / 1000 }')
}

echo "measure_window: start-up and memory, $runs runs of each" >&2
measure_once "$varcanza" Varcanza end_varcanza
measure_once "$minimal" Minimal end_minimal
varcanza_ms=() varcanza_kb=() minimal_ms=() minimal_kb=()
for _ in $(seq "$runs"); do
    measure_once "$varcanza" Varcanza end_varcanza
    varcanza_ms+=("$startup_ms") varcanza_kb+=("$rss_kb")
    measure_once "$minimal" Minimal end_minimal
    minimal_ms+=("$startup_ms") minimal_kb+=("$rss_kb")
done
echo "measure_window: start-up until the X server maps the window, $runs runs of each" >&2
varcanza_event_ms=() minimal_event_ms=()
for _ in $(seq "$runs"); do
    WAIT=event measure_once "$varcanza" Varcanza end_varcanza
    varcanza_event_ms+=("$startup_ms")
    WAIT=event measure_once "$minimal" Minimal end_minimal
    minimal_event_ms+=("$startup_ms")
done

echo "measure_window: CPU use while the demonstration plays (about 20 s)" >&2
start_and_wait "$varcanza" Varcanza
sleep 0.5
first_ticks=$(cpu_ticks "$pid")
first_us=$(now_us)
xdotool mousemove --window "$window" 456 24 click 1
# Alt+E is dropped while the demonstration plays and ends the program once it
# has ended: the last sample before the process is gone marks the end.
last_ticks=$first_ticks
last_us=$first_us
while :; do
    sleep 0.2
    ticks=$(cpu_ticks "$pid") || break
    last_ticks=$ticks
    last_us=$(now_us)
    [ $((last_us - first_us)) -lt 120000000 ] || { kill "$pid"; fail "the demonstration did not end"; }
    timeout 5 xdotool windowfocus "$window" key alt+e 2>/dev/null || true
done
status=0
wait "$pid" || status=$?
[ "$status" = 0 ] || fail "Alt+E ended Varcanza with status $status after the demonstration"

join() { local IFS=,; echo "$*"; }
cat <<EOF
{
  "startup_ms": {"varcanza": [$(join "${varcanza_ms[@]}")], "minimal": [$(join "${minimal_ms[@]}")]},
  "startup_event_ms": {"varcanza": [$(join "${varcanza_event_ms[@]}")], "minimal": [$(join "${minimal_event_ms[@]}")]},
  "rss_kb": {"varcanza": [$(join "${varcanza_kb[@]}")], "minimal": [$(join "${minimal_kb[@]}")]},
  "playback": {"cpu_s": $(awk -v t="$((last_ticks - first_ticks))" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.3f", t / hz }'),
               "wall_s": $(awk -v us="$((last_us - first_us))" 'BEGIN { printf "%.3f", us / 1e6 }')}
}
EOF
