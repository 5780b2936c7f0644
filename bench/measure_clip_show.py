#!/usr/bin/env python3
"""Times a slideshow that holds a 10-s 1080p video clip against what its
parts cost apart: ffmpeg re-encoding the clip alone at the same settings, plus
the photos' share (the same show with the clip left out).

The clip: 10 s of ffmpeg's testsrc2 pattern at 1920 x 1080, 30 frames a
second, H.264 at CRF 18 with an AAC tone. The show: a 4000 x 3000 photo, the
clip, another photo (made from the shipped pictures), held 1 s each, 1-s row
sweeps between them, 1920 x 1080 at 30 frames a second, H.264 (libx264 at the
show's CRF and preset, yuv420p): 14 s, 420 frames. Baselines: `ffmpeg -i clip
-an -c:v libx264` at that CRF and preset (300 frames), and the photos' share,
the same show from a list with the clip's line replaced by the first photo
held 0 s (the same two reveals and holds, 4 s). Each command runs RUNS times,
alternating, after one unrecorded warm-up run of each. Peak memory is each
process's maximum resident set; processor time, its user and system time,
which a busy machine moves less than the wall-clock time.

Prints one section of the report (bench/report.py) on stdout.

Usage: measure_clip_show.py VARCANZA-RENDER [RUNS]   (01.jpg and 02.jpg beside it)
"""

import json
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from measure_export import FFMPEG, H264_CRF, H264_PRESET, check, timed  # noqa: E402

SIZE = (1920, 1080)
FPS = 30
CLIP_SECONDS = 10


def make_inputs(folder, work):
    clip = work / "clip.mp4"
    width, height = SIZE
    subprocess.run(FFMPEG + ["-f", "lavfi", "-i", f"testsrc2=size={width}x{height}:rate={FPS}:duration={CLIP_SECONDS}",
                             "-f", "lavfi", "-i", f"sine=frequency=440:duration={CLIP_SECONDS}", "-c:v", "libx264",
                             "-crf", "18", "-pix_fmt", "yuv420p", "-c:a", "aac", str(clip)], check=True)
    photos = []
    for i, name in enumerate(("01.jpg", "02.jpg")):
        photo = work / f"photo{i}.jpg"
        subprocess.run(FFMPEG + ["-i", str(folder / name), "-vf", "scale=4000:3000:flags=bicubic", "-q:v", "3",
                                 "-frames:v", "1", str(photo)], check=True)
        photos.append(photo)
    return clip, photos


def main(render, runs):
    render = Path(render).resolve()
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        clip, photos = make_inputs(render.parent, work)
        (work / "show.txt").write_text(f"{photos[0]}\n{clip}\n{photos[1]}\n")
        (work / "photos.txt").write_text(f"{photos[0]}\n{photos[0]} hold=0\n{photos[1]}\n")
        common = ["--size", f"{SIZE[0]}x{SIZE[1]}", "--fps", str(FPS), "--hold", "1", "--transition", "1",
                  "--effects", "sweep", "-q", "-y", "-o"]
        commands = {
            "show": [str(render), "slideshow", "--list", str(work / "show.txt")] + common + [str(work / "show.mp4")],
            "photos": [str(render), "slideshow", "--list", str(work / "photos.txt")] + common
            + [str(work / "photos.mp4")],
            "ffmpeg": FFMPEG + ["-i", str(clip), "-an", "-c:v", "libx264", "-crf", str(H264_CRF), "-preset",
                                H264_PRESET, "-pix_fmt", "yuv420p", str(work / "ffmpeg.mp4")],
        }
        for command in commands.values():
            timed(command)
        figures = {name: {"s": [], "kib": [], "cpu_s": []} for name in commands}
        for _ in range(runs):
            for name, command in commands.items():
                seconds, kib, cpu = timed(command)
                figures[name]["s"].append(seconds)
                figures[name]["kib"].append(kib)
                figures[name]["cpu_s"].append(cpu)
        check(work / "show.mp4", SIZE, (CLIP_SECONDS + 4) * FPS)
        check(work / "photos.mp4", SIZE, 4 * FPS)
        check(work / "ffmpeg.mp4", SIZE, CLIP_SECONDS * FPS)
    median = {name: {key: statistics.median(values) for key, values in figure.items()} for name, figure in figures.items()}
    parts = median["ffmpeg"]["s"] + median["photos"]["s"]
    cpu_parts = median["ffmpeg"]["cpu_s"] + median["photos"]["cpu_s"]
    section = {
        "section": "A video clip in a slideshow",
        "about": "`bench/measure_clip_show.py`: a photo, a 10-s 1920 x 1080 clip at 30 frames a second and another "
                 "photo (4000 x 3000), 1-s holds and sweeps, into a 1080p H.264 MP4 (14 s), beside what its parts "
                 "cost apart: ffmpeg re-encoding the clip alone at the same CRF and preset, plus the same show with "
                 f"the clip left out (the photos' share). Medians of {runs} alternating runs.",
        "raw": figures,
        "rows": [
            {"measure": f"The show with the clip (median of {runs})", "figure": median["show"]["s"], "unit": "s",
             "baseline": {"what": "ffmpeg re-encoding the clip, plus the photos' share", "figure": parts, "unit": "s",
                          "measured": "same run",
                          "shown": f"{parts:.2f} s ({median['ffmpeg']['s']:.2f} s + {median['photos']['s']:.2f} s)"},
             "goal": {"ratio_at_most": 1.0}},
            {"measure": f"The same, processor time (user and system; median of {runs})",
             "figure": median["show"]["cpu_s"], "unit": "s",
             "baseline": {"what": "ffmpeg re-encoding the clip, plus the photos' share", "figure": cpu_parts,
                          "unit": "s", "measured": "same run",
                          "shown": f"{cpu_parts:.2f} s ({median['ffmpeg']['cpu_s']:.2f} s + {median['photos']['cpu_s']:.2f} s)"},
             "goal": {"ratio_at_most": 1.0}},
            {"measure": "Peak memory of the show with the clip", "figure": median["show"]["kib"] / 1024, "unit": "MiB",
             "baseline": {"what": "ffmpeg re-encoding the clip", "figure": median["ffmpeg"]["kib"] / 1024,
                          "unit": "MiB", "measured": "same run"}},
        ],
    }
    json.dump(section, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 3)
