#!/usr/bin/env bash
# The built window program's command line, in parts that can run side by side:
#   without-display  --help, --version and a mistake answer with no display at
#                    all; the window without one ends with status 1 and one plain line
#   named-pictures   on a virtual X display: two pictures named on the command
#                    line are shown; a bad one is the usual fatal error
# Usage: command_line_test.sh PROGRAM PART [VERSION]
set -euo pipefail

. "$(dirname "$(realpath "$0")")/../lib/xvfb.sh"

# A picture file of one colour, in a format that any Qt reads: PPM.
write_picture() { # PATH WIDTH HEIGHT R G B
    python3 - "$@" <<'PY'
import sys
path, width, height, *rgb = sys.argv[1:]
with open(path, "wb") as out:
    out.write(b"P6\n%d %d\n255\n" % (int(width), int(height)))
    out.write(bytes(int(c) for c in rgb) * (int(width) * int(height)))
PY
}

# Runs the program with no display to reach: out, err and status in $work.
run_without_display() { # ENV-ASSIGNMENTS... -- ARGUMENTS...
    local assignments=()
    while [ "$1" != -- ]; do assignments+=("$1"); shift; done
    shift
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "${assignments[@]}" timeout 20 "$program" "$@" \
        >"$work/out" 2>"$work/err" || status=$?
}

without-display() {
    for option in --version -v; do
        echo "-- $option without a display"
        run_without_display -- "$option"
        [ "$status" = 0 ] || fail "$option: status $status; $(cat "$work/err")"
        [ "$(cat "$work/out")" = "varcanza $version" ] || fail "$option printed '$(cat "$work/out")', not 'varcanza $version'"
        [ ! -s "$work/err" ] || fail "$option wrote to stderr: $(cat "$work/err")"
    done

    for option in --help -h; do
        echo "-- $option without a display"
        run_without_display -- "$option" 02.jpg
        [ "$status" = 0 ] || fail "$option: status $status"
        head -1 "$work/out" | grep -q '^Uso: varcanza \[--fit MODO\] \[IMMAGINE_SUPERIORE IMMAGINE_INFERIORE\]$' \
            || fail "$option printed: $(cat "$work/out")"
        for mentioned in --version --fit; do
            grep -q -- "$mentioned" "$work/out" || fail "$option does not mention $mentioned"
        done
        [ ! -s "$work/err" ] || fail "$option wrote to stderr: $(cat "$work/err")"
    done

    # A display number with no server behind it.
    local free=
    for n in $(seq 990 999); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { free=$n; break; }
    done
    [ -n "$free" ] || fail "no free display number to try"
    for case in "nothing set|" "a display nobody serves|DISPLAY=:$free" "a picture named, nothing set|"; do
        echo "-- the window, ${case%%|*}"
        local assignment=${case#*|} arguments=()
        [[ $case == "a picture named"* ]] && arguments=(su.jpg giù.jpg)
        if [ -n "$assignment" ]; then
            run_without_display "$assignment" -- "${arguments[@]}"
        else
            run_without_display -- "${arguments[@]}"
        fi
        [ "$status" = 1 ] || fail "${case%%|*}: status $status, not 1; $(cat "$work/err")"
        [ "$(wc -l <"$work/err")" = 1 ] || fail "${case%%|*}: not one line on stderr: $(cat "$work/err")"
        grep -q '^varcanza: .*display' "$work/err" || fail "${case%%|*}: $(cat "$work/err")"
        [ -z "$assignment" ] || grep -qF "$assignment" "$work/err" || fail "the line does not name $assignment"
        [ ! -s "$work/out" ] || fail "${case%%|*}: wrote to stdout: $(cat "$work/out")"
    done

    echo "-- an unknown option with no display: the mistake, before any display is looked for"
    run_without_display -- -platform xcb --bogus
    [ "$status" = 2 ] || fail "--bogus without a display: status $status, not 2; $(cat "$work/err")"
    [ "$(cat "$work/err")" = "varcanza: opzione sconosciuta: --bogus; varcanza --help spiega come si usa" ] \
        || fail "--bogus without a display: $(cat "$work/err")"

    echo "-- one picture only: a mistake in the arguments"
    status=0
    QT_QPA_PLATFORM=offscreen timeout 20 "$program" su.jpg >"$work/out" 2>"$work/err" || status=$?
    [ "$status" = 2 ] || fail "one picture: status $status, not 2"
    grep -q '^varcanza: servono due immagini.*--help' "$work/err" || fail "one picture: $(cat "$work/err")"
}

named-pictures() {
    echo "-- two pictures named, from another folder, by relative paths"
    mkdir "$work/foto" "$work/altrove"
    write_picture "$work/foto/rosso.ppm" 500 300 200 30 30
    write_picture "$work/foto/blu chiaro.ppm" 500 300 40 90 220
    (cd "$work/altrove" && exec "$program" ../foto/rosso.ppm "../foto/blu chiaro.ppm") 2>"$work/stderr" &
    pid=$!
    window=$(wait_for_window '^Varcanza$') || fail "no window titled Varcanza"
    sleep 0.3
    import -window "$window" "$work/named.png"
    pixel() { convert "$work/named.png" -format "%[pixel:p{$1,$2}]" info:; }
    # Each pane's inner area starts 2 pixels in: the upper at (2, 2), the lower at (2, 274).
    local x y
    for at in "10 10" "200 130" "390 255"; do
        read -r x y <<<"$at"
        [ "$(pixel $((2 + x)) $((2 + y)))" = "srgb(200,30,30)" ] \
            || fail "the upper pane at ($x, $y) is $(pixel $((2 + x)) $((2 + y))), not the red picture"
        [ "$(pixel $((2 + x)) $((274 + y)))" = "srgb(40,90,220)" ] \
            || fail "the lower pane at ($x, $y) is $(pixel $((2 + x)) $((274 + y))), not the blue picture"
    done
    quit_with_alt_e "$window" "$pid"

    echo "-- a named picture that is missing: the error box, its path on stderr, status 1"
    (cd "$work/altrove" && exec "$program" ../foto/manca.jpg ../foto/rosso.ppm) 2>"$work/stderr" &
    pid=$!
    box=$(wait_for_window 'Errore') || fail "no error box"
    xdotool search --onlyvisible --name "^Varcanza$" >/dev/null 2>&1 && fail "the main window was shown"
    xdotool windowfocus --sync "$box" key Return
    status=0
    wait_for_exit "$pid" || status=$?
    [ "$status" = 1 ] || fail "status $status, not 1"
    grep -qF "\"$work/foto/manca.jpg\": il file non esiste" "$work/stderr" || fail "stderr does not name the file"
}

program=$(realpath "$1")
part=$2
version=${3:-}
case $part in
    without-display) make_work_folder; cd "$work" ;;
    *) start_part "$0" "$@" ;;
esac
run_part without-display named-pictures
