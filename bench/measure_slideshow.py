#!/usr/bin/env python3
"""Times varcanza-render slideshow beside ffmpeg's xfade chain making the same
show, and measures how its memory grows with the number of pictures.

The show: 8 photos of 4000 x 3000 (made from the shipped pictures, each
coloured and cut differently, as JPEG), covered (scaled and centre-cropped) to
1920 x 1080, each held 1 s, a 1-s row sweep between each two (ffmpeg:
xfade=transition=wipedown), 25 frames a second, H.264 (libx264 at the same
CRF and preset, yuv420p). ffmpeg reads each photo as a looped input of the
time it is on screen (`-loop 1 -t`) and the k-th xfade starts at
k x (hold + transition) - transition. Each command runs RUNS times,
alternating, after one unrecorded warm-up run of each; both files are checked
for 375 frames of 1920 x 1080. Peak memory is each process's maximum resident
set.

Memory in N: the same photos in turn in shows of 5 and of 40 pictures (hold
and transition 0.5 s, 25 frames a second: even the short show has more frames
than x264 holds in its look-ahead, whose memory would otherwise grow with the
frames rather than the pictures), each run RUNS times: the ratio of the
medians of their peak memory (the goal: within 15%).

Prints the raw figures as JSON on stdout, with medians and ratios.

Usage: measure_slideshow.py VARCANZA-RENDER [RUNS]   (01.jpg and 02.jpg beside it)
"""

import json
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from measure_export import FFMPEG, H264_CRF, H264_PRESET, check, timed  # noqa: E402

PHOTOS = 8
HOLD = 1
TRANSITION = 1
FPS = 25
SIZE = (1920, 1080)


def make_photos(folder, work):
    """Eight 4000 x 3000 JPEGs, each from one of the shipped pictures, its hue turned and its crop moved."""
    photos = []
    for i in range(PHOTOS):
        source = folder / ("01.jpg" if i % 2 == 0 else "02.jpg")
        photo = work / f"photo{i}.jpg"
        cut = f"crop=iw*0.8:ih*0.8:iw*0.025*{i}:ih*0.02*{i}"
        subprocess.run(FFMPEG + ["-i", str(source), "-vf", f"{cut},scale=4000:3000:flags=bicubic,hue=h={i * 45}",
                                 "-q:v", "3", "-frames:v", "1", str(photo)], check=True)
        photos.append(photo)
    return photos


def xfade_command(photos, out):
    """ffmpeg's show of the photos: looped inputs, each covering 1920 x 1080, chained by xfade."""
    command = list(FFMPEG)
    count = len(photos)
    for i, photo in enumerate(photos):
        # On screen: its hold, and the reveals into it and out of it.
        seconds = HOLD + TRANSITION * ((1 if i > 0 else 0) + (1 if i < count - 1 else 0))
        command += ["-loop", "1", "-framerate", str(FPS), "-t", str(seconds), "-i", str(photo)]
    width, height = SIZE
    graph = [f"[{i}:v]scale={width}:{height}:force_original_aspect_ratio=increase,crop={width}:{height},"
             f"setsar=1,format=yuv420p[p{i}]" for i in range(count)]
    last = "p0"
    for k in range(1, count):
        offset = k * (HOLD + TRANSITION) - TRANSITION
        graph.append(f"[{last}][p{k}]xfade=transition=wipedown:duration={TRANSITION}:offset={offset}[x{k}]")
        last = f"x{k}"
    return command + ["-filter_complex", ";".join(graph), "-map", f"[{last}]", "-c:v", "libx264", "-crf",
                      str(H264_CRF), "-preset", H264_PRESET, "-pix_fmt", "yuv420p", str(out)]


def main(render, runs):
    render = Path(render).resolve()
    results = {"runs": runs, "photos": PHOTOS, "size": list(SIZE), "fps": FPS, "hold": HOLD, "transition": TRANSITION}
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        photos = make_photos(render.parent, work)
        frames = round((PHOTOS * HOLD + (PHOTOS - 1) * TRANSITION) * FPS)
        ours_out, theirs_out = work / "ours.mp4", work / "ffmpeg.mp4"
        ours = [str(render), "slideshow", *map(str, photos), "--size", f"{SIZE[0]}x{SIZE[1]}", "--fps", str(FPS),
                "--hold", str(HOLD), "--transition", str(TRANSITION), "--effects", "sweep", "-q", "-y", "-o",
                str(ours_out)]
        theirs = xfade_command(photos, theirs_out)
        timed(ours)
        timed(theirs)
        figures = {"ours_s": [], "ffmpeg_s": [], "ours_kib": [], "ffmpeg_kib": [], "ours_cpu_s": [], "ffmpeg_cpu_s": []}
        for _ in range(runs):
            for name, command in (("ours", ours), ("ffmpeg", theirs)):
                seconds, kib, cpu = timed(command)
                figures[f"{name}_s"].append(seconds)
                figures[f"{name}_kib"].append(kib)
                figures[f"{name}_cpu_s"].append(cpu)
        check(ours_out, SIZE, frames)
        check(theirs_out, SIZE, frames)
        results["show"] = figures
        medians = {key: statistics.median(values) for key, values in figures.items()}
        results["medians"] = medians
        results["time_ratio"] = medians["ours_s"] / medians["ffmpeg_s"]
        results["memory_ratio"] = medians["ours_kib"] / medians["ffmpeg_kib"]

        memory = {}
        for count in (5, 40):
            show = [str(photos[i % PHOTOS]) for i in range(count)]
            command = [str(render), "slideshow", *show, "--size", f"{SIZE[0]}x{SIZE[1]}", "--fps", str(FPS), "--hold",
                       "0.5", "--transition", "0.5", "--effects", "sweep", "-q", "-y", "-o", str(work / f"n{count}.mp4")]
            memory[count] = [timed(command)[1] for _ in range(runs)]
        results["memory_in_n_kib"] = {str(count): values for count, values in memory.items()}
        results["memory_40_over_5"] = statistics.median(memory[40]) / statistics.median(memory[5])
    json.dump(results, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 3)
