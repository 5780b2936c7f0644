# Waiting on the program under an X display, for scripts that drive it with
# xdotool. Sourced; the script defines fail MESSAGE, which must not return.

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
