#!/usr/bin/env python3
"""Measures the peak memory and time of a 1080p MP4 slideshow, and how close
its frames stay to the frames the show draws.

The show: 6 photos of 3000 x 2000 (ffmpeg's testsrc2 with grain, each of
another hue, as JPEG), covered to 1920 x 1080, each held 1 s with a 1-s row
sweep between each two, 25 frames a second: 275 frames, many more than x264
holds in its look-ahead. It runs RUNS times as an MP4 (H.264) and once as PNG
frames, the show's own pixels; the MP4's SSIM against those frames (ffmpeg's
ssim filter, over every frame) says what the encoder's settings keep. Peak
memory is the process's maximum resident set (wait4), beside the same show as
PNG frames, which holds no encoder.

Prints one section of the report in the shape bench/report.py describes.

Usage: measure_show_memory.py VARCANZA-RENDER [RUNS]
"""

import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

PHOTOS = 6
GOAL_MIB = 400
FFMPEG = ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"]


def run_peak(command):
    """Wall seconds and peak resident memory (MiB) of one run."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    error = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"measure_show_memory: {' '.join(map(str, command))} failed: {error}")
    return time.perf_counter() - start, usage.ru_maxrss / 1024


def ssim(video, frames):
    """The mean SSIM (Y, U and V weighted as ffmpeg weighs them) of the video against the PNG frames."""
    result = subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-i", str(video), "-i", str(frames / "%04d.png"),
                             "-lavfi", "[1]scale=out_color_matrix=bt709:out_range=tv,format=yuv420p[ref];"
                             "[0][ref]ssim", "-f", "null", "-"], capture_output=True, text=True, check=True)
    found = re.findall(r"All:([0-9.]+)", result.stderr)
    if not found:
        raise SystemExit(f"measure_show_memory: no SSIM from ffmpeg: {result.stderr[-500:]}")
    return float(found[-1])


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    render = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    with tempfile.TemporaryDirectory() as folder:
        folder = Path(folder)
        photos = []
        for i in range(PHOTOS):
            photo = folder / f"photo{i}.jpg"
            subprocess.run(FFMPEG + ["-f", "lavfi", "-i", f"testsrc2=size=3000x2000:rate=1,noise=alls=8:allf=t,"
                                     f"hue=h={i * 60}", "-frames:v", "1", "-q:v", "3", str(photo)], check=True)
            photos.append(str(photo))
        show = [render, "slideshow", *photos, "--size", "1920x1080", "--hold", "1", "--transition", "1", "--fps",
                "25", "-q", "-y", "-o"]
        video, frames = folder / "show.mp4", folder / "frames"
        mp4 = {"seconds": [], "mib": []}
        png = {"seconds": [], "mib": []}
        for _ in range(runs):
            seconds, mib = run_peak(show + [str(video)])
            mp4["seconds"].append(seconds)
            mp4["mib"].append(mib)
        seconds, mib = run_peak(show + [str(frames) + "/"])
        png["seconds"].append(seconds)
        png["mib"].append(mib)
        likeness = ssim(video, frames)

    section = {
        "section": "A 1080p MP4 show's memory",
        "about": "`bench/measure_show_memory.py`: 6 photos of 3000 x 2000 (testsrc2 with grain) in a 1920 x 1080 "
                 "show at 25 frames a second, 1 s each and a 1-s sweep between (275 frames), as an MP4 (H.264): "
                 f"the median of {runs} runs, beside the same show as PNG frames; the MP4's SSIM against those "
                 "frames.",
        "rows": [
            {"measure": "Peak memory of a 1080p MP4 show", "figure": statistics.median(mp4["mib"]), "unit": "MiB",
             "baseline": {"what": "the same show as PNG frames", "figure": png["mib"][0], "unit": "MiB",
                          "measured": "same run"},
             "goal": {"figure_at_most": GOAL_MIB}, "digits": 0},
            {"measure": "Its time", "figure": statistics.median(mp4["seconds"]), "unit": "s",
             "baseline": {"what": "the same show as PNG frames", "figure": png["seconds"][0], "unit": "s",
                          "measured": "same run"}},
            {"measure": "Its frames' SSIM against the show's own pixels", "figure": likeness, "unit": "",
             "digits": 4},
        ],
    }
    json.dump(section, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
