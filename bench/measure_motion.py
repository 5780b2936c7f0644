#!/usr/bin/env python3
"""Times a slideshow of moving pictures beside ffmpeg's zoompan chained with
xfade and beside the same show standing still, follows a feature through
both, and times the blurred fill.

The show: 8 photos of 4000 x 3000 (made as bench/measure_slideshow.py makes
them) to a 1920 x 1080 MP4, `--motion ken-burns`, each held 2 s, a 1-s row
sweep between each two (ffmpeg: xfade=transition=wipedown), 30 frames a
second, H.264 (libx264 at the same CRF and preset). ffmpeg reads each photo
as a looped input of the time it is on screen, crops it to 16:9 and zooms it
with zoompan (in on even pictures, out on odd ones, about the middle, by
1.15), one output frame per input frame. The same show with `--motion none`
is the still show, whose CPU time (user and system, all threads) the moving
show's is measured against: moving costs what drawing each frame anew costs.
Each command runs RUNS times, alternating, after one unrecorded warm-up run
of each: medians of wall time, of CPU time and of peak resident memory.

The path: a chart of 2208 x 1656 (a white field and a dark square whose left
and top edges are linear ramps 8 pixels wide, its corner at a fractional
place), on screen 3 s at 30 frames a second into 1920 x 1080 PNG frames,
zooming in by 1.15 about the middle: varcanza-render with `--motion zoom-in`,
ffmpeg with zoompan over the chart cropped to 16:9 by the same rectangles
(zoom = 1.15 ^ ((frame + 0.5) / frames), centred). In each frame the corner is found
where one row and one column through the square cross half way from white to
dark (linearly between the two pixels either side), and compared with where
the frame's ideal rectangle puts it: the largest error over all frames, in
pixels.

The blurred fill: fill_bench (Google Benchmark), the fill of a 4000 x 3000
picture at 1920 x 1080 beside placing it contained, and a moving frame's
sampling beside copying a frame.

Prints one section of the report in the shape bench/report.py describes,
and with --json the raw figures instead.

Usage: measure_motion.py BUILD-FOLDER [RUNS] [--json]
  (BUILD-FOLDER/bin/varcanza-render with 01.jpg and 02.jpg beside it, and
   BUILD-FOLDER/bin/fill_bench)
"""

import json
import math
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from measure_export import FFMPEG, H264_CRF, H264_PRESET, check, timed  # noqa: E402
from measure_slideshow import make_photos  # noqa: E402

PHOTOS = 8
HOLD = 2
TRANSITION = 1
FPS = 30
SIZE = (1920, 1080)
ZOOM = 1.15
TIME_GOAL = 0.5
MEMORY_GOAL = 1.0
CPU_GOAL = 1.25
PATH_GOAL_PX = 0.05
FILL_GOAL_MS = 30

# The chart: the stage a 1080p frame zooming by 1.15 needs, cropped as a 4:3
# picture covering it keeps it; the square's corner and the line through it.
CHART = (2208, 1656)
CORNER = (1500.3, 900.7)
RAMP = 8
ROW, COLUMN = 900, 1700
PATH_SECONDS = 3


def write_chart(path):
    """The chart as a grey PGM, turned into PNG by ffmpeg."""
    width, height = CHART

    def dark(distance):
        return min(max(distance / RAMP + 0.5, 0.0), 1.0)

    across = [dark(x + 0.5 - CORNER[0]) for x in range(width)]
    rows = {}
    pgm = path.with_suffix(".pgm")
    with open(pgm, "wb") as out:
        out.write(b"P5\n%d %d\n255\n" % (width, height))
        for y in range(height):
            down = dark(y + 0.5 - CORNER[1])
            if down not in rows:
                rows[down] = bytes(round(255 * (1 - a * down)) for a in across)
            out.write(rows[down])
    subprocess.run(FFMPEG + ["-i", str(pgm), str(path)], check=True)


def ideal(frame, frames):
    """Where the zoom's rectangle puts the corner in a frame: the stage is the chart, the rectangle of the
    frame's shape, centred, its side 1 / 1.15 ^ share of the widest, the share taken at the frame's middle."""
    zoom = ZOOM ** ((frame + 0.5) / frames)
    whole = (CHART[0], CHART[0] * SIZE[1] / SIZE[0])
    width, height = whole[0] / zoom, whole[1] / zoom
    left, top = (CHART[0] - width) / 2, (CHART[1] - height) / 2
    return (CORNER[0] - left) * SIZE[0] / width, (CORNER[1] - top) * SIZE[1] / height


def crossing(levels):
    """Where the levels first fall through half way, in edge coordinates."""
    for i in range(len(levels) - 1):
        if levels[i] >= 127.5 > levels[i + 1]:
            return i + (levels[i] - 127.5) / (levels[i] - levels[i + 1]) + 0.5
    return math.nan


def lines(frames_pattern, crop, length):
    """One line of each frame, as grey levels."""
    raw = subprocess.run(FFMPEG + ["-i", frames_pattern, "-vf", f"{crop},format=gray", "-f", "rawvideo", "-"],
                         check=True, capture_output=True).stdout
    return [raw[i:i + length] for i in range(0, len(raw), length)]


def path_error(frames_pattern, frames):
    rows = lines(frames_pattern, f"crop={SIZE[0]}:1:0:{ROW}", SIZE[0])
    columns = lines(frames_pattern, f"crop=1:{SIZE[1]}:{COLUMN}:0", SIZE[1])
    if len(rows) != frames or len(columns) != frames:
        raise SystemExit(f"measure_motion: {len(rows)} frames in {frames_pattern}, not {frames}")
    errors = []
    for f in range(frames):
        want = ideal(f, frames)
        found = (crossing(rows[f]), crossing(columns[f]))
        errors.append(max(abs(found[0] - want[0]), abs(found[1] - want[1])))
    return max(errors), statistics.mean(errors)


def zoompan_command(photos, out):
    """ffmpeg's show: each photo cropped to 16:9, zoomed by zoompan, chained by xfade."""
    command = list(FFMPEG)
    count = len(photos)
    graph = []
    width, height = SIZE
    for i, photo in enumerate(photos):
        seconds = HOLD + TRANSITION * ((1 if i > 0 else 0) + (1 if i < count - 1 else 0))
        frames = seconds * FPS
        command += ["-loop", "1", "-framerate", str(FPS), "-t", str(seconds), "-i", str(photo)]
        zoom = f"pow({ZOOM},on/{frames})" if i % 2 == 0 else f"pow({ZOOM},1-on/{frames})"
        graph.append(f"[{i}:v]crop=iw:iw*9/16,zoompan=z='{zoom}':x='(iw-iw/zoom)/2':y='(ih-ih/zoom)/2':d=1:"
                     f"s={width}x{height}:fps={FPS},setsar=1,format=yuv420p[p{i}]")
    last = "p0"
    for k in range(1, count):
        offset = k * (HOLD + TRANSITION) - TRANSITION
        graph.append(f"[{last}][p{k}]xfade=transition=wipedown:duration={TRANSITION}:offset={offset}[x{k}]")
        last = f"x{k}"
    return command + ["-filter_complex", ";".join(graph), "-map", f"[{last}]", "-c:v", "libx264", "-crf",
                      str(H264_CRF), "-preset", H264_PRESET, "-pix_fmt", "yuv420p", str(out)]


def fill_figures(build):
    raw = subprocess.run([str(build / "bin" / "fill_bench"), "--benchmark_format=json",
                          "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    medians = {}
    for benchmark in json.loads(raw)["benchmarks"]:
        if benchmark.get("aggregate_name") == "median":
            medians[benchmark["run_name"].removeprefix("BM_")] = benchmark["real_time"]
    return medians


def measure(build, runs):
    render = build / "bin" / "varcanza-render"
    results = {"runs": runs, "photos": PHOTOS, "size": list(SIZE), "fps": FPS, "hold": HOLD,
               "transition": TRANSITION}
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        photos = make_photos(render.parent, work)
        frames = round((PHOTOS * HOLD + (PHOTOS - 1) * TRANSITION) * FPS)
        ours_out, theirs_out = work / "ours.mp4", work / "ffmpeg.mp4"
        ours = [str(render), "slideshow", *map(str, photos), "--size", f"{SIZE[0]}x{SIZE[1]}", "--fps", str(FPS),
                "--hold", str(HOLD), "--transition", str(TRANSITION), "--effects", "sweep", "--fit", "cover",
                "--motion", "ken-burns", "--zoom", str(ZOOM), "-q", "-y", "-o", str(ours_out)]
        theirs = zoompan_command(photos, theirs_out)
        still_out = work / "still.mp4"
        still = [str(a) for a in ours]
        still[still.index("ken-burns")] = "none"
        still[still.index(str(ours_out))] = str(still_out)
        commands = (("ours", ours), ("ffmpeg", theirs), ("still", still))
        for _, command in commands:
            timed(command)
        figures = {f"{name}_{unit}": [] for name, _ in commands for unit in ("s", "kib", "cpu_s")}
        for _ in range(runs):
            for name, command in commands:
                seconds, kib, cpu = timed(command)
                figures[f"{name}_s"].append(seconds)
                figures[f"{name}_kib"].append(kib)
                figures[f"{name}_cpu_s"].append(cpu)
        check(ours_out, SIZE, frames)
        check(theirs_out, SIZE, frames)
        results["show"] = figures

        chart = work / "chart.png"
        write_chart(chart)
        path_frames = PATH_SECONDS * FPS
        (work / "ours").mkdir()
        subprocess.run([str(render), "slideshow", str(chart), "--size", f"{SIZE[0]}x{SIZE[1]}", "--fps", str(FPS),
                        "--hold", str(PATH_SECONDS), "--fit", "cover", "--motion", "zoom-in", "--zoom", str(ZOOM),
                        "-q", "-o", str(work / "ours") + "/"], check=True)
        (work / "ffmpeg").mkdir()
        subprocess.run(FFMPEG + ["-loop", "1", "-framerate", str(FPS), "-t", str(PATH_SECONDS), "-i", str(chart),
                                 "-vf", f"crop=iw:iw*9/16,zoompan=z='pow({ZOOM},(on+0.5)/{path_frames})':"
                                        f"x='(iw-iw/zoom)/2':y='(ih-ih/zoom)/2':d=1:s={SIZE[0]}x{SIZE[1]}:fps={FPS}",
                                 str(work / "ffmpeg" / "%04d.png")], check=True)
        ours_pattern = sorted((work / "ours").glob("*.png"))[0].name
        digits = len(ours_pattern) - len(".png")
        results["path_px"] = {
            "ours": path_error(str(work / "ours" / f"%0{digits}d.png"), path_frames),
            "ffmpeg": path_error(str(work / "ffmpeg" / "%04d.png"), path_frames),
        }
    results["fill_ms"] = fill_figures(build)
    return results


def section(results):
    runs = results["runs"]
    show = {key: statistics.median(values) for key, values in results["show"].items()}
    ours_path, theirs_path = results["path_px"]["ours"], results["path_px"]["ffmpeg"]
    fill = results["fill_ms"]
    rows = [
        {"measure": f"Slideshow of {PHOTOS} photos of 4000 x 3000, Ken Burns, into a 1080p MP4 (hold {HOLD} s, "
                    f"transition {TRANSITION} s, {FPS} fps; median of {runs})",
         "figure": show["ours_s"], "unit": "s",
         "baseline": {"what": "ffmpeg, zoompan on each input and xfade", "figure": show["ffmpeg_s"], "unit": "s",
                      "measured": "same run"},
         "goal": {"ratio_at_most": TIME_GOAL}},
        {"measure": f"The same, CPU time (user and system; median of {runs})",
         "figure": show["ours_cpu_s"], "unit": "s",
         "baseline": {"what": "the same show standing still (--motion none)", "figure": show["still_cpu_s"],
                      "unit": "s", "measured": "same run"},
         "goal": {"ratio_at_most": CPU_GOAL}},
        {"measure": f"The same, peak memory (median of {runs})",
         "figure": show["ours_kib"] / 1024, "unit": "MiB",
         "baseline": {"what": "ffmpeg, zoompan and xfade", "figure": show["ffmpeg_kib"] / 1024, "unit": "MiB",
                      "measured": "same run"},
         "goal": {"ratio_at_most": MEMORY_GOAL}},
        {"measure": f"A chart's corner against its ideal path, {PATH_SECONDS} s zooming in at 1080p, PNG frames: "
                    "largest error of any frame",
         "figure": ours_path[0], "unit": "px", "digits": 3,
         "shown": f"{ours_path[0]:.3f} px (mean {ours_path[1]:.3f})",
         "baseline": {"what": "ffmpeg's zoompan", "figure": theirs_path[0], "unit": "px", "measured": "same run",
                      "digits": 3, "shown": f"ffmpeg's zoompan {theirs_path[0]:.3f} px (mean {theirs_path[1]:.3f})"},
         "goal": {"figure_at_most": PATH_GOAL_PX}},
        {"measure": "Blurred fill of a 4000 x 3000 picture at 1920 x 1080 (median of 5)",
         "figure": fill["BlurredFill"], "unit": "ms",
         "baseline": {"what": "placing it contained", "figure": fill["PlaceContained"], "unit": "ms",
                      "measured": "same run"},
         "goal": {"figure_at_most": FILL_GOAL_MS}},
        {"measure": "A moving 1080p frame sampled from its rectangle (median of 5)",
         "figure": fill["SampleMovingFrame"], "unit": "ms",
         "baseline": {"what": "copying a 1080p frame", "figure": fill["CopyFrame"], "unit": "ms",
                      "measured": "same run"}},
    ]
    return {
        "section": "Moving pictures and the blurred fill",
        "about": "`bench/measure_motion.py`: a Ken Burns show of eight photos beside ffmpeg's zoompan chained "
                 "with xfade (same CRF and preset), a chart's corner followed frame by frame through a zoom in "
                 "both, and the blurred fill and a moving frame's sampling from `fill_bench`.",
        "rows": rows,
    }


def main(arguments):
    as_json = "--json" in arguments
    arguments = [a for a in arguments if a != "--json"]
    if len(arguments) not in (1, 2):
        raise SystemExit(__doc__)
    results = measure(Path(arguments[0]).resolve(), int(arguments[1]) if len(arguments) == 2 else 3)
    print(json.dumps(results if as_json else section(results), indent=1))


if __name__ == "__main__":
    main(sys.argv[1:])
