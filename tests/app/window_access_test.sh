#!/usr/bin/env bash
# The window as keyboard users and phone photos meet it, on a virtual X
# display, in parts that can run side by side:
#   keyboard  the focused upper pane shows its focus and Tab moves it away,
#             leaving the picture as it was; four Tabs and Return open the
#             Informazioni box; the window asks the window manager for one size
#   upright   a 02.jpg stored on its side with EXIF orientation 6 shows upright
# Usage: window_access_test.sh PROGRAM PART   (runs itself on a virtual X display)
set -euo pipefail

. "$(dirname "$(realpath "$0")")/../lib/xvfb.sh"
start_part "$0" "$@"

# How many pixels differ between two pictures, within WIDTHxHEIGHT+X+Y.
differing() { # A B GEOMETRY
    local count
    convert "$1" -crop "$3" +repage "$work/a.png"
    convert "$2" -crop "$3" +repage "$work/b.png"
    count=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true)
    [[ $count =~ ^[0-9]+$ ]] || fail "compare: $count"
    echo "$count"
}

start() { # FOLDER -> sets pid and window
    (cd "$work" && exec "$1/$(basename "$program")") 2>"$work/stderr" &
    pid=$!
    window=$(wait_for_window '^Varcanza$') || fail "no window titled Varcanza"
    xdotool windowfocus --sync "$window"
    sleep 0.5
}

keyboard() {
    start "$(dirname "$program")"
    echo "-- the upper pane, focused at start-up, shows it around the picture"
    import -window "$window" "$work/focused.png"
    xdotool key Tab
    changed=0
    for _ in $(seq 30); do
        import -window "$window" "$work/tabbed.png"
        changed=$(differing "$work/focused.png" "$work/tabbed.png" 401x267+0+0)
        [ "$changed" != 0 ] && break
        sleep 0.1
    done
    [ "$changed" != 0 ] || fail "the upper pane looks the same with and without the focus"
    [ "$(differing "$work/focused.png" "$work/tabbed.png" 397x263+2+2)" = 0 ] \
        || fail "the focus changed pixels of the upper picture"

    echo "-- three more Tabs reach Info, and Return presses it"
    xdotool key Tab Tab Tab
    sleep 0.2
    xdotool key Return
    info=$(wait_for_window '^Informazioni$') || fail "four Tabs and Return opened no Informazioni box"
    xdotool windowfocus --sync "$info" key Return
    sleep 0.3

    echo "-- the window asks for one size, neither smaller nor larger"
    hints=$(xprop -id "$window" WM_NORMAL_HINTS)
    grep -q "minimum size: 511 by 544" <<<"$hints" && grep -q "maximum size: 511 by 544" <<<"$hints" \
        || fail "size hints are not 511 x 544 at least and at most: $hints"
    quit_with_alt_e "$window" "$pid"
}

upright() {
    echo "-- a 02.jpg stored on its side, EXIF orientation 6, shows upright"
    folder="$work/program"
    mkdir "$folder"
    cp "$program" "$(dirname "$program")/01.jpg" "$folder/"
    # Stored 300 x 200, red on the left and blue on the right: upright, red above blue.
    convert -size 150x200 xc:'rgb(220,20,20)' -size 150x200 xc:'rgb(20,20,220)' +append -quality 95 "$work/stored.jpg"
    python3 - "$work/stored.jpg" "$folder/02.jpg" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
tiff = b"II*\x00" + struct.pack("<I", 8) + struct.pack("<H", 1) + struct.pack("<HHII", 0x0112, 3, 1, 6) + b"\x00" * 4
app1 = b"Exif\x00\x00" + tiff
open(sys.argv[2], "wb").write(data[:2] + b"\xff\xe1" + struct.pack(">H", len(app1) + 2) + app1 + data[2:])
PY
    start "$folder"
    import -window "$window" "$work/upright.png"
    colour() { convert "$work/upright.png" -format "%[fx:round(255*p{$1,$2}.r)] %[fx:round(255*p{$1,$2}.b)]" info:; }
    read -r red blue <<<"$(colour 102 52)"
    [ "$red" -gt 150 ] && [ "$blue" -lt 90 ] || fail "the top of the upper picture is not red (red $red, blue $blue)"
    read -r red blue <<<"$(colour 102 222)"
    [ "$blue" -gt 150 ] && [ "$red" -lt 90 ] || fail "the bottom of the upper picture is not blue (red $red, blue $blue)"
    quit_with_alt_e "$window" "$pid"
}

run_part keyboard upright
