#!/usr/bin/env bash
# A show in three parts on a Slurm cluster: the parts as a job array, the
# join as a job that starts once every part has ended well.
#
# Run on a login node: bash slurm-show.sh [SHOW-FOLDER] [OUTPUT]
# The folder must be on storage every node sees (the parts are written there).
set -euo pipefail
show=${1:-$PWD}
out=${2:-show.mp4}
parts=3
cd "$show"
options=(pictures/ --size 1280x720 --fps 30 --hold 3 --transition 1)

# Each task of the array renders the part that SLURM_ARRAY_TASK_ID (0 to
# parts - 1) names; --skip-existing leaves a part a first try finished.
array=$(sbatch --parsable --job-name=show-parts --array=0-$((parts - 1)) --cpus-per-task=2 \
    --output=part-%a.log \
    --wrap "varcanza-render slideshow ${options[*]} --part auto/$parts --skip-existing --progress json -q -o part-\$SLURM_ARRAY_TASK_ID.mp4")

# The join waits for the whole array; afterok: only if every part succeeded.
sbatch --parsable --job-name=show-join --dependency=afterok:"$array" --output=join.log \
    --wrap "varcanza-render join part-*.mp4 --audio song.mp3 --fade-out 2 --progress json -q -y -o $out"
