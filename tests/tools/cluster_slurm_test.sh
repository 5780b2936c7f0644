#!/usr/bin/env bash
# A show in three parts on a one-node Slurm cluster (scripts/cluster): the
# parts as a job array (--part auto/3 from SLURM_ARRAY_TASK_ID), the join as
# a job that waits for them (afterok), every wait bounded; the joined video
# must hold the whole show's frames. The cluster is stopped however it ends.
#
# Usage: cluster_slurm_test.sh VARCANZA-RENDER SOURCE-FOLDER
set -euo pipefail
render=$(realpath "$1")
cluster=$(realpath "$2")/scripts/cluster
work=$(mktemp -d)
export VARCANZA_CLUSTER_DIR=$work/cluster
cleanup() {
    "$cluster" stop || true
    rm -rf "$work"
}
trap cleanup EXIT

"$cluster" start
eval "$("$cluster" env)"
cd "$work"
for colour in red green blue; do
    ffmpeg -nostdin -loglevel error -f lavfi -i "color=c=$colour:s=160x90" -frames:v 1 "$colour.png"
done
# 3 pictures held 0.3 s, 0.3-s reveals, 10 frames a second: 15 frames.
show="red.png green.png blue.png --size 160x90 --fps 10 --hold 0.3 --transition 0.3"
array=$(sbatch --parsable --array=0-2 --chdir="$work" --output=part-%a.log \
    --wrap "$render slideshow $show --part auto/3 -q -o part-\$SLURM_ARRAY_TASK_ID.mp4")
join=$(sbatch --parsable --dependency=afterok:"$array" --chdir="$work" --output=join.log \
    --wrap "$render join part-2.mp4 part-0.mp4 part-1.mp4 -q -o show.mp4")

# The join's state, until it has ended: at most 60 s.
state=
for _ in $(seq 600); do
    state=$(scontrol show job "$join" 2>/dev/null | grep -o 'JobState=[A-Z_]*' | cut -d= -f2 || true)
    case $state in COMPLETED | FAILED | CANCELLED | TIMEOUT | NODE_FAIL | OUT_OF_MEMORY) break ;; esac
    sleep 0.1
done
if [[ $state != COMPLETED ]]; then
    echo "cluster test: the join ended as '${state:-unknown}'" >&2
    cat part-*.log join.log 2>/dev/null >&2 || true
    exit 1
fi
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 show.mp4)
if [[ $frames != 15 ]]; then
    echo "cluster test: the joined show has $frames frames; expected 15" >&2
    exit 1
fi
echo "cluster test: 3 parts as a Slurm array and their join: 15 frames"
