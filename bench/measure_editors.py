#!/usr/bin/env python3
"""Times the video editors' transitions in melt, and the wipe maps.

melt mixes the two shipped pictures at 1920 x 1080 over 50 frames, written as
raw video to /dev/null (so that the mix, not an encoder, is what costs),
through frei0r.varcanza_curtain (position 0 to 1) beside the same mix through
MLT's own luma transition with the curtain's wipe map (softness 0), each run
RUNS times, alternating, after one unrecorded warm-up run of each. Twice: with
the consumer taking YUV 4:2:2 (luma's own format; a frei0r plugin's RGBA
input and output must be converted for it) and RGBA (the plugin's format;
luma's must be converted). The figure is CPU time (user and system), which a
busy machine moves less than wall time; the wall time is kept in the JSON.

Also varcanza-render wipe-map writing the curtain's 16-bit map at 3840 x 2160
(PGM and PNG), RUNS times each: CPU seconds (and wall, which includes the
sync to the disk), against the goal of 1 s.

Prints a Markdown table in the shape of report.py's, and with --json the raw
figures instead.

Usage: measure_editors.py BUILD-FOLDER [RUNS] [--json]
  (BUILD-FOLDER/bin/varcanza-render with 01.jpg and 02.jpg beside it;
   BUILD-FOLDER/lib/frei0r-1 with the plugins)
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from report import print_table, verdict

MIX_GOAL = 1.0
MAP_GOAL_S = 1.0
FRAMES = 50

PROFILE = """description=HD 1080p 25 fps
frame_rate_num=25
frame_rate_den=1
width=1920
height=1080
progressive=1
sample_aspect_num=1
sample_aspect_den=1
display_aspect_num=16
display_aspect_den=9
colorspace=709
"""


def timed(command, env=None):
    """Wall seconds and CPU seconds (user and system) of one run."""
    start = time.perf_counter()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    errors = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if process.returncode != 0:
        raise SystemExit(f"measure_editors: {command[0]} failed ({process.returncode}): {errors[-800:]}")
    return wall, usage.ru_utime + usage.ru_stime


def main(build, runs, as_json):
    build = Path(build).resolve()
    render = build / "bin" / "varcanza-render"
    plugins = build / "lib" / "frei0r-1"
    pictures = [build / "bin" / "01.jpg", build / "bin" / "02.jpg"]
    for needed in [render, plugins / "varcanza_curtain.so", *pictures]:
        if not needed.exists():
            raise SystemExit(f"measure_editors: no {needed}")
    env = dict(os.environ, FREI0R_PATH=str(plugins))
    results = {"runs": runs}

    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        profile = work / "profile"
        profile.write_text(PROFILE)

        # The wipe map at 4K, as a user writes it.
        for kind in ("pgm", "png"):
            figures = {"wall_s": [], "cpu_s": []}
            for run in range(runs):
                wall, cpu = timed([str(render), "wipe-map", "curtain", "--size", "3840x2160", "-o",
                                   str(work / f"map4k.{kind}"), "-y", "-q"])
                figures["wall_s"].append(wall)
                figures["cpu_s"].append(cpu)
            results[f"map_4k_{kind}"] = figures

        curtain_map = work / "curtain.pgm"
        timed([str(render), "wipe-map", "curtain", "--size", "1920x1080", "-o", str(curtain_map), "-q"])
        mix = ["melt", "-silent", "-profile", str(profile),
               f"pixbuf:{pictures[0]}", f"out={FRAMES - 1}", f"pixbuf:{pictures[1]}", f"out={FRAMES - 1}",
               "-mix", str(FRAMES)]
        mixers = {
            "frei0r": ["-mixer", "frei0r.varcanza_curtain", "position=0=0;-1=1"],
            "luma": ["-mixer", "luma", f"resource={curtain_map}", "softness=0"],
        }
        for pixels in ("yuv422p", "rgba"):
            consumer = ["-consumer", "avformat:/dev/null", "f=rawvideo", f"pix_fmt={pixels}", "real_time=0"]
            figures = {name: {"wall_s": [], "cpu_s": []} for name in mixers}
            for run in range(runs + 1):
                for name, mixer in mixers.items():
                    wall, cpu = timed(mix + mixer + consumer, env)
                    if run > 0:
                        figures[name]["wall_s"].append(wall)
                        figures[name]["cpu_s"].append(cpu)
            results[f"mix_{pixels}"] = figures

    if as_json:
        print(json.dumps(results))
        return

    rows = []
    for pixels, shown in (("yuv422p", "YUV 4:2:2 out"), ("rgba", "RGBA out")):
        figures = results[f"mix_{pixels}"]
        ours = statistics.median(figures["frei0r"]["cpu_s"])
        luma = statistics.median(figures["luma"]["cpu_s"])
        ours_wall = statistics.median(figures["frei0r"]["wall_s"])
        luma_wall = statistics.median(figures["luma"]["wall_s"])
        ratio = ours / luma
        rows.append((f"melt: 1080p mix of {FRAMES} frames, frei0r.varcanza_curtain, {shown}, CPU (median of {runs})",
                     f"{ours:.2f} s (wall {ours_wall:.2f} s)", f"luma with the wipe map {luma:.2f} s (wall {luma_wall:.2f} s)",
                     f"{ratio:.2f}x", f"<= {MIX_GOAL:g}x", verdict(ratio <= MIX_GOAL)))
    for kind in ("pgm", "png"):
        seconds = statistics.median(results[f"map_4k_{kind}"]["cpu_s"])
        wall = statistics.median(results[f"map_4k_{kind}"]["wall_s"])
        rows.append((f"wipe-map curtain, 3840 x 2160, 16-bit {kind.upper()}, CPU (median of {runs})",
                     f"{seconds:.2f} s (wall {wall:.2f} s)", "-", "-", f"<= {MAP_GOAL_S:g} s",
                     verdict(seconds <= MAP_GOAL_S)))

    print_table(rows)

if __name__ == "__main__":
    args = [a for a in sys.argv[1:] if a != "--json"]
    if not 1 <= len(args) <= 2:
        sys.exit(__doc__)
    main(args[0], int(args[1]) if len(args) > 1 else 3, "--json" in sys.argv[1:])
