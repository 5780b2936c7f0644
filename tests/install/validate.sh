#!/usr/bin/env bash
# Checks the desktop entry or the AppStream metainfo with Debian's validators.
# Passes when the validator has nothing to say. Hints are left out: the
# desktop entry's one hint is that it names two main categories (Graphics and
# Education, as wanted), and AppStream's pedantic one that its id has capitals.
# Exits 77 (skipped) when the validator is not installed.
# Usage: validate.sh desktop|metainfo FILE
set -euo pipefail

kind=$1 file=$2
case $kind in
    desktop) tool=desktop-file-validate; command=(desktop-file-validate --no-hints "$file") ;;
    metainfo) tool=appstreamcli; command=(appstreamcli validate --no-net --strict "$file") ;;
    *) echo "validate.sh: unknown kind $kind" >&2; exit 2 ;;
esac
command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/setup installs it)"; exit 77; }

status=0
output=$("${command[@]}" 2>&1) || status=$?
echo "$output"
[ "$status" = 0 ] || { echo "FAIL: $tool exited with $status" >&2; exit 1; }
if [ "$kind" = desktop ]; then
    [ -z "$output" ] || { echo "FAIL: $tool had something to say" >&2; exit 1; }
else
    ! grep -q '^[EWI]:' <<<"$output" || { echo "FAIL: $tool had something to say" >&2; exit 1; }
fi
