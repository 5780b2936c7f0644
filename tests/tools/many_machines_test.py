#!/usr/bin/env python3
"""The batch system files of docs/many-machines/: the Kubernetes manifests
hold what an Indexed Job of the parts and its join need, and the Slurm and
GNU parallel scripts run the parts and the join as the page says.

Usage: many_machines_test.py DOCS-FOLDER
"""

import sys
from pathlib import Path

import yaml

PARTS = 3


def check(condition, what):
    if not condition:
        raise SystemExit(f"many_machines_test: {what}")


def container(job):
    spec = job["spec"]["template"]["spec"]
    check(spec.get("restartPolicy") in ("Never", "OnFailure"), "a Job's pods need restartPolicy Never or OnFailure")
    (only,) = spec["containers"]
    return spec, only


def command_of(only):
    return " ".join(only.get("command", []) + only.get("args", []))


def shared_volume(spec, only):
    mounts = {mount["name"] for mount in only.get("volumeMounts", [])}
    shared = {volume["name"] for volume in spec.get("volumes", []) if "persistentVolumeClaim" in volume}
    return mounts & shared


def main(folder):
    folder = Path(folder)
    parts = yaml.safe_load((folder / "parts-job.yaml").read_text())
    check(parts["apiVersion"] == "batch/v1" and parts["kind"] == "Job", "parts-job.yaml is not a batch/v1 Job")
    check(parts["spec"].get("completionMode") == "Indexed", "the parts' Job is not Indexed")
    check(parts["spec"].get("completions") == PARTS, f"the parts' Job does not complete {PARTS} indexes")
    check(parts["spec"].get("parallelism") == PARTS, f"the parts' Job does not run {PARTS} at once")
    spec, only = container(parts)
    command = command_of(only)
    check(f"--part auto/{PARTS}" in command and "slideshow" in command, "the parts' pods do not run --part auto/N")
    check("JOB_COMPLETION_INDEX" in command, "each part's output is not named by its index")
    check(shared_volume(spec, only), "the parts' pods mount no shared volume")

    join = yaml.safe_load((folder / "join-job.yaml").read_text())
    check(join["kind"] == "Job" and "completionMode" not in join["spec"], "join-job.yaml is not a plain Job")
    spec, only = container(join)
    command = command_of(only)
    check("varcanza-render join" in command, "the join's pod does not join")
    check(all(f"part-{i}.mp4" in command for i in range(PARTS)), "the join does not take every part")
    check(shared_volume(spec, only), "the join's pod mounts no shared volume")

    slurm = (folder / "slurm-show.sh").read_text()
    check("--array=0-$((parts - 1))" in slurm and "parts=3" in slurm, "the Slurm script's array is not 0-2")
    check("--part auto/$parts" in slurm, "the Slurm array's tasks do not take their part from the index")
    check('--dependency=afterok:"$array"' in slurm, "the Slurm join does not wait for the whole array")

    parallel = (folder / "parallel-show.sh").read_text()
    check("parallel --sshloginfile" in parallel and "--part {}/$parts" in parallel,
          "the GNU parallel script does not run the parts over ssh")
    check("varcanza-render join" in parallel, "the GNU parallel script does not join")
    print("many_machines_test: the manifests and scripts hold what they need")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    main(sys.argv[1])
