#!/usr/bin/env python3
"""Times the loader on a 12-megapixel HEIC and AVIF beside the same picture
as a JPEG, and measures a slideshow's peak memory with a 100-megapixel PNG.

The picture: ffmpeg's testsrc2 at 4032 x 3024 (a 12-megapixel phone's size)
with grain, so that it costs what a photo costs, written by ImageMagick as a
JPEG at quality 90 (4:2:0), and an HEIC (x265) and an AVIF (aom) at libheif's
default quality of 50 (4:2:0), which makes files of about the JPEG's size, as
phones' HEICs are. Each is loaded for a 1920 x 1080 cover and placed
(BUILD/bin/load_picture: the loader, then the placement, as an export or a
show does): LOADS loads a process, RUNS processes of each, alternating; the
figure is the median load, the first load of each process left out (it loads
the decoders). The JPEG is decoded scaled (a half of each side), the HEIC and
the AVIF whole, then averaged down.

Memory: a 10000 x 10000 PNG (testsrc2, 100 megapixels) loaded for a 1080p
cover (load_picture, once a process), and varcanza-render slideshow of it and
the JPEG above, 1920 x 1080 MP4, 1 s each and a 1 s reveal: their peak
resident memory, each beside the same with the PNG at 1920 x 1920 (what is
kept of it either way), RUNS times each, medians.

Prints one section of the report in the shape bench/report.py describes.

Usage: measure_formats.py BUILD-FOLDER [RUNS]
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

LOADS = 6
HEIF_GOAL = 1.5
MEMORY_GOAL_MIB = 400
FFMPEG = ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"]


def run_peak(command):
    """Wall seconds and peak resident memory (MiB) of one run."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    error = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"measure_formats: {' '.join(map(str, command))} failed: {error}")
    return time.perf_counter() - start, usage.ru_maxrss / 1024


def loads(load_picture, picture):
    """The seconds of each load but the first, in one process."""
    output = subprocess.run([load_picture, str(picture), str(LOADS)], check=True, capture_output=True, text=True)
    return [float(line) for line in output.stdout.split()][1:]


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    build = Path(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    load_picture = str(build / "bin" / "load_picture")
    render = str(build / "bin" / "varcanza-render")
    with tempfile.TemporaryDirectory() as folder:
        folder = Path(folder)
        source = folder / "photo.png"
        subprocess.run(FFMPEG + ["-f", "lavfi", "-i", "testsrc2=size=4032x3024:rate=1,noise=alls=10:allf=t",
                                 "-frames:v", "1", str(source)], check=True)
        pictures = {"jpeg": folder / "photo.jpg", "heic": folder / "photo.heic", "avif": folder / "photo.avif"}
        subprocess.run(["convert", str(source), "-quality", "90", "-sampling-factor", "4:2:0", str(pictures["jpeg"])],
                       check=True)
        for kind in ("heic", "avif"):
            subprocess.run(["convert", str(source), "-quality", "50", "-define", "heic:chroma=420", "-define",
                            "heic:speed=8", str(pictures[kind])], check=True)
        times = {kind: [] for kind in pictures}
        for _ in range(runs):
            for kind, picture in pictures.items():
                times[kind] += loads(load_picture, picture)

        huge = folder / "huge.png"
        subprocess.run(FFMPEG + ["-f", "lavfi", "-i", "testsrc2=size=10000x10000:rate=1", "-frames:v", "1",
                                 str(huge)], check=True)
        small = folder / "small.png"
        subprocess.run(FFMPEG + ["-i", str(huge), "-vf", "scale=1920:1920", str(small)], check=True)
        memory = {"huge": [], "small": []}
        seconds = {"huge": [], "small": []}
        loaded = {"huge": [], "small": []}
        for _ in range(runs):
            for kind, picture in (("huge", huge), ("small", small)):
                loaded[kind].append(run_peak([load_picture, str(picture), "1"])[1])
                wall, mib = run_peak([render, "slideshow", str(picture), str(pictures["jpeg"]), "--size", "1920x1080",
                                      "--hold", "1", "--transition", "1", "-q", "-y", "-o", str(folder / "show.mp4")])
                memory[kind].append(mib)
                seconds[kind].append(wall)

    median = {kind: statistics.median(values) for kind, values in times.items()}
    same_run = "same run"
    section = {
        "section": "Picture formats",
        "about": "`bench/measure_formats.py`: a 4032 x 3024 picture (testsrc2 with grain) as a JPEG, an HEIC and "
                 "an AVIF at quality 50, each loaded for a 1920 x 1080 cover and placed (the JPEG decoded at half "
                 "its sides, the HEIC and AVIF whole, then averaged down); the median load of "
                 f"{runs} processes of {LOADS - 1}, alternating. Then a slideshow of a 10000 x 10000 PNG and that "
                 "JPEG into a 1080p MP4 (1 s each, a 1 s reveal): its peak memory, beside the same show with the "
                 "PNG at 1920 x 1920.",
        "rows": [
            {"measure": "A 12-megapixel HEIC loaded for a 1080p frame", "figure": median["heic"] * 1000, "unit": "ms",
             "baseline": {"what": "the same picture as a JPEG at quality 90, read scaled",
                          "figure": median["jpeg"] * 1000, "unit": "ms", "measured": same_run},
             "goal": {"ratio_at_most": HEIF_GOAL}},
            {"measure": "A 12-megapixel AVIF loaded for a 1080p frame", "figure": median["avif"] * 1000, "unit": "ms",
             "baseline": {"what": "the same picture as a JPEG at quality 90, read scaled",
                          "figure": median["jpeg"] * 1000, "unit": "ms", "measured": same_run}},
            {"measure": f"Peak memory of loading a 100-megapixel PNG for a 1080p frame (median of {runs})",
             "figure": statistics.median(loaded["huge"]), "unit": "MiB",
             "baseline": {"what": "the same picture at 1920 x 1920",
                          "figure": statistics.median(loaded["small"]), "unit": "MiB", "measured": same_run},
             "digits": 0},
            {"measure": f"Peak memory of a 1080p show with a 100-megapixel PNG (median of {runs})",
             "figure": statistics.median(memory["huge"]), "unit": "MiB",
             "baseline": {"what": "the same show with the PNG at 1920 x 1920",
                          "figure": statistics.median(memory["small"]), "unit": "MiB", "measured": same_run},
             "goal": {"figure_at_most": MEMORY_GOAL_MIB}, "digits": 0},
            {"measure": "Its time", "figure": statistics.median(seconds["huge"]), "unit": "s",
             "baseline": {"what": "the same show with the PNG at 1920 x 1920",
                          "figure": statistics.median(seconds["small"]), "unit": "s", "measured": same_run}},
        ],
    }
    json.dump(section, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
