#!/usr/bin/env bash
# A show in parts on a few machines over ssh with GNU parallel, then joined
# here. Every machine sees the show's folder at the same path (NFS, say), and
# has varcanza-render; list them in machines.txt, one "N/host" a line (N: how
# many parts it runs at once), or ":" for this one.
#
#   bash parallel-show.sh SHOW-FOLDER [PARTS]
set -euo pipefail
show=$(realpath "${1:?the show\'s folder}")
parts=${2:-4}
cd "$show"
# {} is the part's number; --halt soon,fail=1 stops at the first failure,
# --retries 2 runs a failed part again (on any machine).
seq 1 "$parts" | parallel --sshloginfile machines.txt --halt soon,fail=1 --retries 2 \
    "cd '$show' && varcanza-render slideshow pictures/ --size 1280x720 --part {}/$parts --skip-existing -q -o part-{}.mp4"
varcanza-render join $(seq -f 'part-%g.mp4' 1 "$parts") --audio song.mp3 --fade-out 2 -y -o show.mp4
