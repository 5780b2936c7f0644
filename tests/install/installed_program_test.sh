#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed program
# as a user would, through bin/varcanza from another working folder: under the
# offscreen platform, then under a virtual X display where both panes must
# show their pictures; then with the installed 02.jpg removed.
# Usage: installed_program_test.sh BUILD-DIR   (runs itself on a virtual X display)
set -euo pipefail

build=$(realpath "$1")
. "$(dirname "$(realpath "$0")")/../lib/xvfb.sh"
under_xvfb "$0" "$build"

work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$work/prefix with space"
home="$work/home"
mkdir "$home"
cmake --install "$build" --prefix "$prefix" >/dev/null

echo "-- layout of the installed tree"
expected="bin/varcanza -> ../lib/varcanza/varcanza
bin/varcanza-render -> ../lib/varcanza/varcanza-render
lib/frei0r-1/varcanza_crossfade.so
lib/frei0r-1/varcanza_curtain.so
lib/frei0r-1/varcanza_dissolve.so
lib/frei0r-1/varcanza_interlace.so
lib/frei0r-1/varcanza_quadrant.so
lib/frei0r-1/varcanza_split.so
lib/frei0r-1/varcanza_sweep.so
lib/varcanza/01.jpg
lib/varcanza/02.jpg
lib/varcanza/varcanza
lib/varcanza/varcanza-focus.so
lib/varcanza/varcanza-pictures.so
lib/varcanza/varcanza-render
lib/varcanza/varcanza-video.so
share/applications/io.github.varcanza.Varcanza.desktop
share/doc/varcanza/pictures.md
share/icons/hicolor/32x32/apps/io.github.varcanza.Varcanza.png
share/kdenlive/transitions/frei0r_varcanza_crossfade.xml
share/kdenlive/transitions/frei0r_varcanza_curtain.xml
share/kdenlive/transitions/frei0r_varcanza_dissolve.xml
share/kdenlive/transitions/frei0r_varcanza_interlace.xml
share/kdenlive/transitions/frei0r_varcanza_quadrant.xml
share/kdenlive/transitions/frei0r_varcanza_split.xml
share/kdenlive/transitions/frei0r_varcanza_sweep.xml
share/metainfo/io.github.varcanza.Varcanza.metainfo.xml"
actual=$(cd "$prefix" && find . ! -type d -printf '%P%l\n' | sed 's/\(varcanza\(-render\)\?\)\(\.\.\/\)/\1 -> \3/' | sort)
[ "$actual" = "$expected" ] || fail "installed tree differs:$(diff <(echo "$expected") <(echo "$actual"))"
cmp -s "$prefix/lib/varcanza/02.jpg" "$build/bin/02.jpg" || fail "the installed 02.jpg is not the built one"
cmp -s "$prefix/share/icons/hicolor/32x32/apps/io.github.varcanza.Varcanza.png" \
    "$build/data/io.github.varcanza.Varcanza.png" || fail "the installed icon is not the one made from the window icon"
grep -qx 'Icon=io.github.varcanza.Varcanza' "$prefix/share/applications/io.github.varcanza.Varcanza.desktop" \
    || fail "the desktop entry does not name the installed icon"
(cd "$home" && "$prefix/bin/varcanza-render" trace sweep --by-rows=true --size 2x1) | grep -q . \
    || fail "bin/varcanza-render gave no trace"
(cd "$home" && "$prefix/bin/varcanza-render" export sweep --size 16x16 --duration 0.2 -q -o "$work/video.mp4") \
    && [ -s "$work/video.mp4" ] || fail "bin/varcanza-render wrote no video (its video module beside it?)"

echo "-- the picture readers: a module of their own, loaded only for the pictures that need it"
# The programs themselves need none of the codecs' libraries (Qt's own
# libraries may, for their own decoders).
for program in varcanza varcanza-render; do
    needed=$(readelf -d "$prefix/lib/varcanza/$program" | grep -oE 'NEEDED.*\[[^]]*\]')
    ! grep -qE 'lib(heif|tiff|png|de265|dav1d|aom|x265)' <<<"$needed" || fail "$program links a picture codec: $needed"
done
readelf -d "$prefix/lib/varcanza/varcanza" | grep -q 'NEEDED.*libwebp' && fail "varcanza links libwebp"
# A PNG read at a quarter of each side goes through the module.
convert -size 64x48 xc:'#2050c0' "$work/large.png"
(cd "$home" && "$prefix/bin/varcanza-render" export sweep --from "$work/large.png" --to "$work/large.png" \
    --size 16x12 --duration 0.2 -q -o "$work/from-png.webp") && [ -s "$work/from-png.webp" ] \
    || fail "bin/varcanza-render could not read a PNG through the installed picture module"
mv "$prefix/lib/varcanza/varcanza-pictures.so" "$work/"
status=0
(cd "$home" && "$prefix/bin/varcanza-render" export sweep --from "$work/large.png" --to "$work/large.png" \
    --size 16x12 --duration 0.2 -q -o "$work/no-module.webp") 2>"$work/stderr" || status=$?
[ "$status" = 1 ] || fail "without the picture module: status $status, not 1"
[ "$(wc -l <"$work/stderr")" = 1 ] || fail "without the picture module, not one line: $(cat "$work/stderr")"
grep -qF "'$work/large.png': cannot read PNG pictures: the picture module did not load" "$work/stderr" \
    || fail "without the picture module, the line does not name the picture and the cause: $(cat "$work/stderr")"
[ ! -e "$work/no-module.webp" ] || fail "without the picture module, an output was written"
mv "$work/varcanza-pictures.so" "$prefix/lib/varcanza/"

echo "-- offscreen: started through bin/varcanza from the home folder, it stays up"
(cd "$home" && QT_QPA_PLATFORM=offscreen exec "$prefix/bin/varcanza") 2>"$work/stderr" &
pid=$!
sleep 2
kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$work/stderr")"
grep -q 'varcanza:' "$work/stderr" && fail "the program reported an error: $(cat "$work/stderr")"
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=

echo "-- X11: the window shows the two installed pictures"
(cd "$home" && exec "$prefix/bin/varcanza") 2>"$work/stderr" &
pid=$!
window=$(wait_for_window '^Varcanza$') || fail "no window titled Varcanza: $(cat "$work/stderr")"
# The panes' inner areas (397 x 263, from (2, 2) and (2, 274)) show each
# picture from its top left corner. Qt and ImageMagick decode the JPEGs
# each in its own way, so colours may differ a little.
differing() { # PICTURE X Y -> pixels that differ by more than the fuzz
    convert "$work/window.png" -crop "397x263+$2+$3" +repage "$work/pane.png"
    convert "$1" -crop 397x263+0+0 +repage "$work/picture.png"
    compare -metric AE -fuzz 6% "$work/pane.png" "$work/picture.png" null: 2>&1 || true
}
panes_show_pictures() { # -> the first pane that does not, as a message
    for pane in "02.jpg 2 2" "01.jpg 2 274"; do
        set -- $pane
        count=$(differing "$prefix/lib/varcanza/$1" "$2" "$3")
        [ "$count" -le 200 ] || { echo "the pane at ($2, $3) does not show $1: $count of 104411 pixels differ"; return 1; }
    done
}
# A window just mapped may not be painted yet: look again a few times.
for attempt in $(seq 10); do
    import -window "$window" "$work/window.png"
    problem=$(panes_show_pictures) && break
    [ "$attempt" = 10 ] && fail "$problem"
    sleep 0.3
done
# The check above can tell the pictures apart.
swapped=$(differing "$prefix/lib/varcanza/01.jpg" 2 2)
[ "$swapped" -gt 50000 ] || fail "01.jpg and the upper pane differ in $swapped pixels only"
quit_with_alt_e "$window" "$pid"
pid=

echo "-- the installed 02.jpg removed: an error naming it, status 1"
rm "$prefix/lib/varcanza/02.jpg"
(cd "$home" && exec "$prefix/bin/varcanza") 2>"$work/stderr" &
pid=$!
box=$(wait_for_window 'Errore') || fail "no error box"
xdotool windowfocus --sync "$box"
xdotool key Return
status=0
wait_for_exit "$pid" || status=$?
pid=
[ "$status" = 1 ] || fail "ended with status $status, not 1"
grep -qF "$prefix/lib/varcanza/02.jpg" "$work/stderr" || fail "stderr does not name the installed 02.jpg: $(cat "$work/stderr")"

echo "all passed"
