# For scripts that drive the program on a virtual X display with xdotool.
# Sourced. fail MESSAGE must not return; the one here suits scripts that
# start the program with its stderr in $work/stderr (see make_work_folder).
# skip REASON ends a part as skipped (exit 77, the tests' SKIP_RETURN_CODE).

under_xvfb() { # SCRIPT ARGUMENTS... : runs the script again on a display of its own, unless it is there
    if [ -z "${VARCANZA_UNDER_XVFB:-}" ]; then
        exec env VARCANZA_UNDER_XVFB=1 "$(dirname "${BASH_SOURCE[0]}")/with_xvfb.sh" "$@"
    fi
    unset QT_QPA_PLATFORM
}

wait_for_window() { # NAME-REGEX -> the first visible window's id, within 10 s
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

wait_for_exit() { # PID -> its exit status, within 10 s
    for _ in $(seq 100); do
        kill -0 "$1" 2>/dev/null || { wait "$1" && return 0 || return $?; }
        sleep 0.1
    done
    kill "$1"
    fail "pid $1 did not end"
}

quit_with_alt_e() { # WINDOW PID: Alt+E in the window must end the program with status 0
    xdotool windowfocus --sync "$1" key alt+e
    local status=0
    wait_for_exit "$2" || status=$?
    [ "$status" = 0 ] || fail "Alt+E ended the program with status $status"
}

# A test script in parts that can run side by side, each on a display of its own:
#   start_part "$0" PROGRAM PART   sets $program, $part and $work
#   ...                            one function per part
#   run_part PART-NAMES...         runs the function named $part, if it is one of them
start_part() { # SCRIPT PROGRAM PART
    program=$(realpath "$2")
    part=$3
    under_xvfb "$1" "$program" "$part"
    make_work_folder
}

run_part() { # PART-NAMES...
    local name
    for name in "$@"; do
        if [ "$name" = "$part" ]; then
            "$part"
            echo "all passed"
            return
        fi
    done
    fail "unknown part '$part'"
}

make_work_folder() { # -> $work, a new folder removed when the script exits
    work=$(mktemp -d)
    # A program still running when a part fails is ended too, so that it
    # holds no test runner's output open.
    trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
}

skip() { # REASON: says why the part cannot run here and ends the script as skipped (77)
    echo "SKIPPED: $*"
    exit 77
}

fail() { # MESSAGE: says it, and what the program wrote, and ends the script
    echo "FAIL: $*" >&2
    [ -s "${work:-}/stderr" ] && { echo "-- the program wrote:" >&2; cat "$work/stderr" >&2; }
    exit 1
}
