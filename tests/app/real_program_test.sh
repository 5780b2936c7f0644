#!/usr/bin/env bash
# Runs the built program under a virtual X display as a user would, in one
# of three parts that can run side by side:
#   use            started from another working folder, Alt+I and Alt+E; Start,
#                  the first run on the screen, input dropped until the end
#   bad-pictures   every kind of bad picture file at start-up
#   unreadable-pictures   a picture the program may not read (skipped where it
#                  runs as root and cannot drop the power to read any file)
#   awkward-folder started through a link from a folder whose name has spaces
#                  and accents
# Usage: real_program_test.sh PROGRAM PART   (runs itself on a virtual X display)
set -euo pipefail

. "$(dirname "$(realpath "$0")")/../lib/xvfb.sh"
start_part "$0" "$@"

use() {
    echo "-- started from another folder, Alt+I, then Alt+E"
    (cd "$work" && exec "$program") 2>"$work/stderr" &
    pid=$!
    window=$(wait_for_window '^Varcanza$') || fail "no window titled Varcanza"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$WIDTH" = 511 ] && [ "$HEIGHT" = 544 ] || fail "client area is ${WIDTH}x${HEIGHT}, not 511x544"
    xdotool windowfocus --sync "$window"
    xdotool key alt+i
    info=$(wait_for_window '^Informazioni$') || fail "Alt+I opened no Informazioni box"
    xdotool windowfocus --sync "$info"
    xdotool key Return
    sleep 0.3
    quit_with_alt_e "$window" "$pid"

    echo "-- Start: the first run shows at once; Alt+E while it plays does nothing"
    pictures_before=$(cd "$(dirname "$program")" && ls -l --time-style=full-iso 01.jpg 02.jpg && md5sum 01.jpg 02.jpg)
    (cd "$work" && exec "$program") 2>"$work/stderr" &
    pid=$!
    window=$(wait_for_window '^Varcanza$') || fail "no window titled Varcanza"
    xdotool mousemove --window "$window" 456 24 click 1
    sleep 0.6
    import -window "$window" "$work/run.png"
    xdotool windowfocus --sync "$window"
    xdotool key alt+e
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "Alt+E ended the program while the demonstration played"

    pixel() { convert "$work/run.png" -format "%[pixel:p{$1,$2}]" info:; }
    # The first run closes two bands from the left and right edges of the lower
    # pane (inner area from (2, 274)) onto its middle, copying the upper pane (inner area from (2, 2)).
    middle_differs=no
    for y in 30 90 150 210; do
        for x in 1 395; do
            [ "$(pixel $((2 + x)) $((274 + y)))" = "$(pixel $((2 + x)) $((2 + y)))" ] \
                || fail "lower pane at ($x, $y) does not show the upper picture yet"
        done
        [ "$(pixel 200 $((274 + y)))" = "$(pixel 200 $((2 + y)))" ] || middle_differs=yes
    done
    [ "$middle_differs" = yes ] || fail "the middle of the lower pane already shows the upper picture"

    # Input is dropped while the demonstration plays (about 20 s), so Alt+I opens
    # the Informazioni box only once it has ended.
    info=
    for _ in $(seq 120); do
        xdotool windowfocus --sync "$window" key alt+i 2>/dev/null || true
        info=$(xdotool search --onlyvisible --name '^Informazioni$' 2>/dev/null | head -1 || true)
        [ -n "$info" ] && break
        sleep 0.5
    done
    [ -n "$info" ] || fail "the window did not answer Alt+I within 60 s of Start"
    xdotool windowfocus --sync "$info" key Return
    sleep 0.3
    quit_with_alt_e "$window" "$pid"
    pictures_after=$(cd "$(dirname "$program")" && ls -l --time-style=full-iso 01.jpg 02.jpg && md5sum 01.jpg 02.jpg)
    [ "$pictures_after" = "$pictures_before" ] || fail "the picture files were changed"
}

# Copies the program and its pictures into a new folder.
install_copy() { # FOLDER
    mkdir -p "$1"
    cp "$program" "$(dirname "$program")/01.jpg" "$(dirname "$program")/02.jpg" "$1/"
}

# Puts something that is not a readable picture in place of FILE.
spoil() { # FILE KIND
    rm -rf "$1"
    case $2 in
        missing) ;;
        empty) : >"$1" ;;
        random) head -c 4096 /dev/urandom >"$1" ;;
        text) echo "Questo non è un'immagine." >"$1" ;;
        directory) mkdir "$1" ;;
        unreadable) cp "$(dirname "$program")/01.jpg" "$1" && chmod 000 "$1" ;;
        pipe) mkfifo "$1" ;;
        huge) # a real JPEG whose frame header claims 60000 x 60000 pixels
            python3 - "$(dirname "$program")/01.jpg" "$1" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
frame = data.index(b"\xff\xc0")
data[frame + 5:frame + 9] = (60000).to_bytes(2, "big") * 2
open(sys.argv[2], "wb").write(data)
PY
            ;;
    esac
}

# FILE (01.jpg or 02.jpg) spoilt as KIND says: the program shows the error
# box naming it and no window, and ends with a non-zero status.
bad_picture_at_start_up() { # FILE KIND
    local file=$1 kind=$2 here folder before status
    here=$(dirname "$(realpath "$0")")
    echo "-- $file $kind at start-up"
    folder="$work/bad-$file-$kind"
    install_copy "$folder"
    spoil "$folder/$file" "$kind"
    before=$(ls -ld --time-style=full-iso "$folder/$file" 2>/dev/null || true)
    (cd "$work" && exec "$here/without_read_override.sh" "$folder/$(basename "$program")") 2>"$work/stderr" &
    pid=$!
    box=$(wait_for_window 'Errore') || fail "$file $kind: no error box"
    xdotool search --onlyvisible --name "^Varcanza$" >/dev/null 2>&1 && fail "$file $kind: the main window was shown"
    xdotool windowfocus --sync "$box"
    xdotool key Return
    status=0
    wait_for_exit "$pid" || status=$?
    [ "$status" != 0 ] || fail "$file $kind: ended with status 0"
    grep -qF "$folder/$file" "$work/stderr" || fail "$file $kind: stderr does not name $file"
    [ "$file" = 01.jpg ] || ! grep -q "01.jpg" "$work/stderr" || fail "$file $kind: 01.jpg was named"
    [ "$(ls -ld --time-style=full-iso "$folder/$file" 2>/dev/null || true)" = "$before" ] \
        || fail "$file $kind: the file was changed"
}

bad-pictures() {
    local file kind
    for file in 02.jpg 01.jpg; do
        for kind in missing empty random text directory pipe huge; do
            bad_picture_at_start_up "$file" "$kind"
        done
    done
}

# A part of its own: where the power to read any file cannot be taken away,
# it is skipped, and says so.
unreadable-pictures() {
    local file reason
    reason=$("$(dirname "$(realpath "$0")")/without_read_override.sh" true 2>&1) || skip "$reason"
    for file in 02.jpg 01.jpg; do
        bad_picture_at_start_up "$file" unreadable
    done
}

awkward-folder() {
    echo "-- started through a link from another folder, its own folder named with spaces and accents"
    awkward="$work/Cartella con spazi/Città è più"
    install_copy "$awkward"
    mkdir "$work/collegamenti" "$work/altrove"
    ln -s "$awkward/$(basename "$program")" "$work/collegamenti/varcanza"
    (cd "$work/altrove" && exec ../collegamenti/varcanza) 2>"$work/stderr" &
    pid=$!
    window=$(wait_for_window '^Varcanza$') || fail "no window titled Varcanza"
    sleep 0.3
    import -window "$window" "$work/awkward.png"
    # Both pictures are shown: the two panes differ wherever they are compared.
    for at in "50 50" "200 130" "390 250"; do
        set -- $at
        [ "$(convert "$work/awkward.png" -format "%[pixel:p{$((2 + $1)),$((2 + $2))}]" info:)" \
            != "$(convert "$work/awkward.png" -format "%[pixel:p{$((2 + $1)),$((274 + $2))}]" info:)" ] \
            || fail "the panes look the same at ($1, $2)"
    done
    quit_with_alt_e "$window" "$pid"
}

run_part use bad-pictures unreadable-pictures awkward-folder
