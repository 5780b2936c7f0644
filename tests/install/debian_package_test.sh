#!/usr/bin/env bash
# Makes the Debian package with cpack and checks what it holds and depends on.
# Exits 77 (skipped) when dpkg-dev is not installed.
# Usage: debian_package_test.sh BUILD-DIR
set -euo pipefail

build=$(realpath "$1")
command -v dpkg-shlibdeps >/dev/null || { echo "dpkg-shlibdeps is not installed (scripts/setup installs dpkg-dev)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1) \
    || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb="$work/varcanza_1.00_amd64.deb"
[ -f "$deb" ] || fail "no varcanza_1.00_amd64.deb: $(ls "$work")"

echo "-- control fields"
dpkg-deb -f "$deb" Package Version Architecture Depends
[ "$(dpkg-deb -f "$deb" Package)" = varcanza ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = 1.00 ] || fail "version"
depends=$(dpkg-deb -f "$deb" Depends)
# Qt Widgets, linked; libqt6gui6, which holds the JPEG and X11 plugins; the
# JPEG plugin's own library; libavcodec and libavformat, which the video
# module links; OpenCV's object detection, which the focus module links, and
# the face models it reads; libheif and libtiff, which the picture module links;
# the fonts that words in Japanese or with emoji fall back to.
for package in libqt6widgets6 libqt6gui6 libqt6core6 libjpeg62-turbo libc6 libavcodec59 libavformat59 \
    libopencv-objdetect406 opencv-data libheif1 libtiff6 fonts-noto-cjk fonts-noto-color-emoji; do
    grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done

echo "-- contents"
contents=$(dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }')
for entry in \
    './usr/bin/varcanza -> ../lib/varcanza/varcanza' \
    './usr/bin/varcanza-render -> ../lib/varcanza/varcanza-render' \
    ./usr/lib/varcanza/varcanza ./usr/lib/varcanza/varcanza-render ./usr/lib/varcanza/varcanza-video.so \
    ./usr/lib/varcanza/varcanza-focus.so \
    ./usr/lib/varcanza/varcanza-pictures.so \
    ./usr/lib/varcanza/01.jpg ./usr/lib/varcanza/02.jpg \
    ./usr/share/applications/io.github.varcanza.Varcanza.desktop \
    ./usr/share/metainfo/io.github.varcanza.Varcanza.metainfo.xml \
    ./usr/share/icons/hicolor/32x32/apps/io.github.varcanza.Varcanza.png \
    ./usr/lib/frei0r-1/varcanza_sweep.so ./usr/lib/frei0r-1/varcanza_interlace.so \
    ./usr/lib/frei0r-1/varcanza_quadrant.so ./usr/lib/frei0r-1/varcanza_curtain.so \
    ./usr/lib/frei0r-1/varcanza_split.so ./usr/lib/frei0r-1/varcanza_dissolve.so ./usr/lib/frei0r-1/varcanza_crossfade.so \
    ./usr/share/kdenlive/transitions/frei0r_varcanza_sweep.xml \
    ./usr/share/kdenlive/transitions/frei0r_varcanza_interlace.xml \
    ./usr/share/kdenlive/transitions/frei0r_varcanza_quadrant.xml \
    ./usr/share/kdenlive/transitions/frei0r_varcanza_curtain.xml \
    ./usr/share/kdenlive/transitions/frei0r_varcanza_split.xml \
    ./usr/share/kdenlive/transitions/frei0r_varcanza_dissolve.xml \
    ./usr/share/kdenlive/transitions/frei0r_varcanza_crossfade.xml; do
    grep -qxF "$entry" <<<"$contents" || fail "the package lacks $entry"
done
files=$(grep -v '/$' <<<"$contents" | wc -l)
[ "$files" = 27 ] || fail "the package holds $files files, not 27:
$contents"
dpkg-deb -c "$deb" | grep -E '^-rwxr-xr-x .* \./usr/lib/varcanza/varcanza$' >/dev/null || fail "the program is not executable"
echo "all passed"
