#!/usr/bin/env python3
"""Writes docs/performance.md from the figures that scripts/bench gathers, and
prints its tables: each figure beside its baseline, the ratio, the goal and
whether the goal is met, with the date and the machine.

Usage: report.py RESULTS-FOLDER OUTPUT.md

Every table comes from one shape of data, a section:

    {
      "section": "Slideshows",
      "about": "Markdown under the heading: what is measured, and how.",
      "rows": [
        {
          "measure": "Slideshow of 10 photos into MP4 at 1920 x 1080 (median of 3)",
          "figure": 4.2, "unit": "s",
          "baseline": {"what": "ffmpeg, concat and xfade", "figure": 9.1, "unit": "s",
                       "measured": "same run"},
          "goal": {"ratio_at_most": 0.5}
        }
      ]
    }

 - figure: a number; unit: its unit ("s", "ms", "MiB", "fps", ...). "shown"
   may replace the figure's text (e.g. "1.23 s, 2.6 MB").
 - baseline (optional): what the figure is compared with. "measured" is
   "same run" when the baseline was measured in this run on this machine,
   beside the figure; "count" when it is a number known without measuring
   (the panes a run changes); anything else makes it a fixed past figure,
   and says where and when it was measured ("the tool before its
   transparent frames, run side by side on 12 Dec 2026"). The table marks
   fixed past figures as such. "shown" may replace the baseline's text.
 - ratio: figure / baseline figure, when both are given in the same unit;
   "compare": "difference" shows figure - baseline instead (for dB, say). A
   row may give its own "ratio" where a better estimate exists, such as the
   median of the ratios of alternating runs taken in pairs, which a machine
   whose load changes during the run moves far less; its measure says so.
 - goal (optional), one of: ratio_at_most, ratio_at_least, figure_at_most,
   figure_at_least, difference_at_least; "met" or "NOT MET" follows.
 - digits (optional, on a row or a baseline): decimals shown; by default
   two below 10, one below 100, none above.

A measurement script added to the program (bench/measure_NAME.py, .sh or
any executable) prints that shape itself, and takes one line in
scripts/bench:

    section NAME bench/measure_NAME.EXT ARGUMENTS...

which runs it from the repository's root (.py through /usr/bin/python3, .sh
through bash) unless it is not there yet, shows its stderr only if it fails
(and then stops), and keeps its standard output, one JSON object, either one
section as above or {"sections": [...]} for several, in
RESULTS-FOLDER/sections/NAME.json.

The measurements that print raw figures instead (their output in
RESULTS-FOLDER) are turned into sections here:
  effects.json, reload.json   Google Benchmark JSON with repetitions (medians)
  windows.json                bench/measure_window.sh
  export.json                 bench/measure_export.py
  photos.json                 bench/measure_photos.py
  slideshow.json              bench/measure_slideshow.py
  web.json                    bench/measure_web.py
A file that is missing (scripts/bench was asked for some parts only) leaves
its section out; any other raw file is named at the end of the report as
measured but not in a table.
"""

import json
import math
import os
import platform
import statistics
import subprocess
import sys
from datetime import datetime, timezone
from pathlib import Path

# `export demo` before frames were stored with their unchanged pixels
# transparent (lossless WebP): the tool before that change, run side by
# side with the one after it on a 2-core AMD EPYC virtual machine on
# 12 December 2026. That tool is not built here, so these are fixed figures.
DEMO_BEFORE_CPU_S = 3.0
DEMO_BEFORE_BYTES = 11.6e6
DEMO_BEFORE = "the tool before transparent frames, 2-core AMD EPYC VM, 12 Dec 2026"

# Effect benchmark names, in the order the demonstration plays them.
RUNS = [
    ("curtain_sides", "1 curtain from left and right"),
    ("curtain_rows", "2 curtain from top and bottom"),
    ("quadrant", "3 quarters"),
    ("interlace_rows", "4 interlaced rows"),
    ("interlace_columns", "5 interlaced columns"),
    ("sweep_rows", "6 sweep by rows"),
    ("sweep_columns", "7 sweep by columns"),
    ("split", "split (not played)"),
]

# Packages whose versions the figures depend on, where they are installed.
PACKAGES = ["libqt6core6", "libjpeg62-turbo", "libwebp7", "libimagequant0", "libgif7", "libavcodec59",
            "libx264-164", "ffmpeg", "chromium", "emscripten"]

SAME_RUN = "same run"
COUNT = "count"


def row(measure, figure, unit, baseline=None, goal=None, **extra):
    return {"measure": measure, "figure": figure, "unit": unit, "baseline": baseline, "goal": goal, **extra}


def base(what, figure, unit, measured=SAME_RUN, **extra):
    return {"what": what, "figure": figure, "unit": unit, "measured": measured, **extra}


def medians(path):
    """Median aggregates of a Google Benchmark JSON file, by run name."""
    report = json.loads(Path(path).read_text())
    return {b["run_name"]: b for b in report["benchmarks"] if b.get("aggregate_name") == "median"}


def microseconds(benchmark):
    """The CPU time of one iteration: the benchmarks run on one thread, and a
    busy machine moves CPU time less than wall time."""
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[benchmark["time_unit"]]
    return benchmark["cpu_time"] * scale


def percentile(values, fraction):
    """The value below which `fraction` of the values lie (nearest rank)."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(fraction * len(ordered)) - 1)]


# The sections of the measurements built in, each from its raw output.

def engine_section(folder):
    effects = medians(folder / "effects.json")
    # The counter is a time per item: seconds in the JSON output.
    memcpy_ns = effects["Memcpy"]["ns_per_step"] * 1e9
    rows = [row(f"{label}, a pixel step", effects[f"Effect/{name}"]["ns_per_step"] * 1e9, "ns",
                base("memcpy, a pixel", memcpy_ns, "ns", digits=3), {"ratio_at_most": 25}, digits=2)
            for name, label in RUNS]
    return {"section": "Engine",
            "about": "`bench/effects_bench.cpp`: each effect, unpaced, over in-memory panes of the inner size "
                     "(397 x 263), in nanoseconds of CPU time per pixel step, beside a `memcpy` of the same "
                     "pixels in nanoseconds per pixel; medians of 5 repetitions.",
            "rows": rows}


def reload_section(folder):
    reload = medians(folder / "reload.json")
    return {"section": "Reloading the pictures",
            "about": "`bench/reload_bench.cpp`: `Form1::Form_Load()`, which reads, decodes and sets both "
                     "pictures, beside decoding the same two files with libjpeg alone to RGB; CPU time, "
                     "medians of 5 repetitions.",
            "rows": [row("Form_Load, both pictures", microseconds(reload["FormLoad"]), "us",
                         base("libjpeg alone", microseconds(reload["LibjpegAlone"]), "us"), {"ratio_at_most": 1.5},
                         digits=0)]}


def window_section(folder):
    windows = json.loads((folder / "windows.json").read_text())
    runs = len(windows["startup_ms"]["varcanza"])
    playback = windows["playback"]
    # Each start of Varcanza beside the start of the minimal window right after it.
    paired = statistics.median(v / m for v, m in zip(windows["startup_ms"]["varcanza"], windows["startup_ms"]["minimal"]))
    return {"section": "The window",
            "about": "`bench/measure_window.sh`, under Xvfb: from launch until the window is mapped, polling "
                     "with `xdotool`, and the resident memory (VmRSS) half a second later, beside "
                     f"`bench/minimal_window.cpp`, a window of the same size with one button; {runs} starts of "
                     "each, alternating, after one unrecorded start of each; medians, and for start-up the median "
                     "of the ratios of each start of Varcanza to the minimal window's start right after it. The "
                     "same again, timed until the X server reports the window mapped (to `xev`), where nothing "
                     "polls: polling takes processor and X server time from the program measured, which on a "
                     "machine of two cores lengthens both starts alike and so shrinks their ratio. Then "
                     "the program's CPU "
                     "time (user and system) over wall time from the click on **Avvia Conversione** until the "
                     "demonstration has ended.",
            "rows": [
                row(f"Start-up to a shown window (medians of {runs}; ratio: median of the {runs} pairs' ratios)",
                    statistics.median(windows["startup_ms"]["varcanza"]), "ms",
                    base("minimal window", statistics.median(windows["startup_ms"]["minimal"]), "ms"),
                    {"ratio_at_most": 1.2}, digits=0, ratio=paired),
                *event_rows(windows),
                row(f"Resident memory once shown (median of {runs})",
                    statistics.median(windows["rss_kb"]["varcanza"]) / 1024, "MiB",
                    base("minimal window", statistics.median(windows["rss_kb"]["minimal"]) / 1024, "MiB"),
                    {"ratio_at_most": 1.2}, digits=1),
                row("CPU while the demonstration plays", 100 * playback["cpu_s"] / playback["wall_s"],
                    "% of one core",
                    base("", 0, "", shown=f"{playback['cpu_s']:.2f} s of CPU in {playback['wall_s']:.1f} s"),
                    {"figure_at_most": 15}, digits=1, compare="none"),
            ]}


def event_rows(windows):
    """Start-up until the X server reports the window mapped, when measured."""
    event = windows.get("startup_event_ms")
    if not event:
        return []
    runs = len(event["varcanza"])
    paired = statistics.median(v / m for v, m in zip(event["varcanza"], event["minimal"]))
    return [row(f"Start-up until the X server maps the window, no polling (medians of {runs}; ratio: pairs)",
                statistics.median(event["varcanza"]), "ms",
                base("minimal window", statistics.median(event["minimal"]), "ms"), {"ratio_at_most": 1.2},
                digits=0, ratio=paired)]


def export_section(folder):
    export = json.loads((folder / "export.json").read_text())
    names = {"webp": "lossless WebP", "gif": "GIF", "mp4": "MP4 (H.264)"}
    goals = {"webp": 0.2, "gif": 0.1, "mp4": 1.0}
    pane = export["pane_webp"]
    rows = [row(f"2 s row sweep, 397 x 263, lossless WebP (median of {len(pane['ours_s'])})",
                1000 * statistics.median(pane["ours_s"]), "ms",
                base("ffmpeg xfade", 1000 * statistics.median(pane["ffmpeg_s"]), "ms"), {"ratio_at_most": 1},
                digits=0)]
    for label, shown in (("1080p", "1920 x 1080"), ("4k", "3840 x 2160")):
        for kind in ("webp", "gif", "mp4"):
            figures = export[f"{label}_{kind}"]
            ours_s = statistics.median(figures["ours_s"])
            ffmpeg_s = statistics.median(figures["ffmpeg_s"])
            rows.append(row(f"2 s row sweep, {shown}, {names[kind]} (median of {len(figures['ours_s'])})",
                            ours_s, "s",
                            base("ffmpeg", ffmpeg_s, "s",
                                 shown=f"ffmpeg {ffmpeg_s:.2f} s, {figures['ffmpeg_bytes'] / 1e6:.1f} MB"),
                            {"ratio_at_most": goals[kind]},
                            shown=f"{ours_s:.2f} s, {figures['ours_bytes'] / 1e6:.1f} MB"))
            rows.append(row(f"Peak memory, {shown}, {names[kind]}", max(figures["ours_kib"]) / 1024, "MiB",
                            base("ffmpeg", max(figures["ffmpeg_kib"]) / 1024, "MiB"), {"ratio_at_most": 1},
                            digits=0))
            if "ours_psnr" in figures:
                rows.append(row(f"GIF mean PSNR against the exact frames, {shown}", figures["ours_psnr"], "dB",
                                base("ffmpeg", figures["ffmpeg_psnr"], "dB"), {"difference_at_least": 0},
                                digits=1, compare="difference"))
    demo = export["demo"]
    rows.append(row(f"demo, lossless WebP, CPU time (median of {len(demo['s'])})",
                    statistics.median(demo["cpu_s"]), "s", base("before", DEMO_BEFORE_CPU_S, "s", DEMO_BEFORE),
                    {"ratio_at_most": 0.3}))
    rows.append(row("demo, lossless WebP, size", demo["bytes"] / 1e6, "MB",
                    base("before", DEMO_BEFORE_BYTES / 1e6, "MB", DEMO_BEFORE), {"ratio_at_most": 0.3}))
    # The demo changes about 13 panes: each of its 7 runs one, and each of the 6 reloads one.
    for name, changed in (("curtain", 1), ("demo", 13)):
        rows.append(row(f"{name}, frames' rectangles (unchanged pixels in them transparent)",
                        export[name]["rect_panes"], "panes",
                        base("panes that change", changed, "panes", COUNT),
                        {"ratio_at_most": 1.5}, digits=1))
    return {"section": "Export",
            "about": "`bench/measure_export.py`: a 2-second, 30-frame-a-second row sweep (`varcanza-render export "
                     "sweep --by-rows --fps 30 --duration 2`) beside ffmpeg making the same kind of file from the "
                     "same pictures with `xfade=transition=wipedown`; both are checked for 60 frames of the size. "
                     "At 397 x 263, the shipped pictures into lossless WebP, alternating runs. At 1920 x 1080 and "
                     "3840 x 2160, two 4000 x 3000 photos made from the shipped pictures, covered by both, into "
                     "lossless WebP, GIF (ffmpeg: `palettegen` and `paletteuse`) and MP4 (`libx264`, yuv420p, "
                     "CRF 23, preset medium, as ours), one run of each after a warm-up, with each process's peak "
                     "resident memory; for the GIFs at 1080p, the mean PSNR of the frames against the exact "
                     "ones. Then `export demo` and one curtain run into lossless WebP: the demo's CPU time and "
                     "size beside fixed figures of the tool before its frames kept their unchanged pixels "
                     "transparent, and the area of the frames' rectangles beside the panes' worth of pixels "
                     "that the run changes.",
            "rows": rows}


def web_section(folder):
    web = json.loads((folder / "web.json").read_text())
    fps = (web["frames"] - 1) / web["demonstration_s"]
    work = percentile(web["frame_work_ms"], 0.99)
    whole = percentile(web["whole_pane_ms"], 0.99)
    return {"section": "The page",
            "about": "`bench/measure_web.py`, in headless Chromium: the page's weight (the bytes of "
                     "`build-web/site/` without the two pictures); its frames a second over the whole "
                     "demonstration, beside what the same browser gives an idle page that only asks for frames; "
                     "and the page's own work in each frame (the effect's steps and the drawing), which the page "
                     "times with `performance.measure()` when opened with `?measure`, at the 99th percentile, "
                     "beside one `putImageData` of a whole pane. A page that is not cross-origin isolated reads "
                     "the clock in steps of 0.1 ms. Then, when it is measured, a download: a sweep lasting what it "
                     "lasts in the pane at 1x, made by the page at 1280 x 720 as WebM and as GIF, from the click to "
                     "the whole file, beside `varcanza-render export` writing the same file, alternating; and the "
                     "page's frames a second while it plays the gallery, alone and while a 1080p WebM is made.",
            "rows": [
                row("Weight without its two pictures", web["weight_bytes"] / 1000, "KB", None,
                    {"figure_at_most": 250}, digits=1),
                row("Frames a second while the demonstration plays", fps, "fps",
                    base("idle page", web["idle_fps"], "fps"), {"figure_at_least": 55}, digits=1),
                row(f"The page's work per frame, 99th percentile of {web['frames']}", work, "ms",
                    base("whole-pane putImageData", whole, "ms"), {"figure_at_most": 4}, digits=2),
                *download_rows(web),
            ]}


def download_rows(web):
    """The page's downloads beside varcanza-render making the same files, when measured."""
    download = web.get("download")
    if not download:
        return []
    rows = []
    if web.get("download_weight_bytes"):
        rows.append(row("Weight a download loads when it starts", sum(web["download_weight_bytes"].values()) / 1000,
                        "KB", digits=1))
    for kind, name in (("webm", "WebM"), ("gif", "GIF")):
        figures = download[kind]
        runs = len(figures["page_s"])
        rows.append(row(f"Download of a {download['sweep_seconds']:.1f} s sweep, 1280 x 720, {name} "
                        f"({figures['page_frames']} frames; median of {runs})", figures["page_median_s"], "s",
                        base(f"varcanza-render ({figures['native_frames']} frames)", figures["native_median_s"], "s")))
    rows.append(row("Frames a second playing the gallery while a 1080p WebM is made", download["fps_while_downloading"],
                    "fps", base("the gallery alone", download["fps_playing"], "fps"), digits=1))
    return rows


def photos_section(folder):
    photos = json.loads((folder / "photos.json").read_text())
    runs = photos["runs"]
    return {"section": "Photos",
            "about": f"`bench/measure_photos.py`: two {photos['photos'].replace('x', ' x ')} JPEGs (50 megapixels, "
                     f"as phones take them) to a {photos['video']} video, covered: ours a row sweep, beside "
                     "ffmpeg's `-loop 1` inputs scaled and cropped to cover with `xfade=transition=wipedown`, "
                     "libx264 at the same CRF and preset; alternating, after a warm-up run of each; medians of "
                     f"{runs}, with each process's peak resident memory. The part before the frames is the same "
                     "export at 1 frame a second (reading and scaling both photos, two frames encoded).",
            "rows": [
                row(f"Two 50-megapixel photos to a 1080p MP4 (median of {runs})", photos["ours_s"], "s",
                    base("ffmpeg", photos["ffmpeg_s"], "s"), {"ratio_at_most": photos["time_goal"]}),
                row("Its peak memory", photos["ours_mb"], "MiB", base("ffmpeg", photos["ffmpeg_mb"], "MiB"),
                    {"ratio_at_most": photos["memory_goal"]}, digits=0),
                row("The part before the frames (reading and scaling both photos)", photos["before_frames_s"], "s",
                    base("the whole export", photos["ours_s"], "s")),
            ]}


def slideshow_section(folder):
    show = json.loads((folder / "slideshow.json").read_text())
    figures, medians, runs = show["show"], show["medians"], show["runs"]
    width, height = show["size"]
    memory = show["memory_in_n_kib"]
    return {"section": "Slideshows",
            "about": f"`bench/measure_slideshow.py`: {show['photos']} photos of 4000 x 3000 (made from the shipped "
                     f"pictures) to a {width} x {height} MP4, each held {show['hold']:g} s, a {show['transition']:g}-s "
                     f"row sweep between each two, {show['fps']} frames a second, beside ffmpeg's `xfade` chain of "
                     "the same show (`-loop 1 -t` inputs, scaled and cropped to cover, libx264 at the same CRF and "
                     f"preset), alternating, after a warm-up run of each; medians of {runs}, with each process's "
                     "peak resident memory. Then the peak memory of shows of 40 and of 5 pictures.",
            "rows": [
                row(f"Slideshow of {show['photos']} photos, {width} x {height} MP4 (median of {runs})",
                    medians["ours_s"], "s", base("ffmpeg's xfade chain", medians["ffmpeg_s"], "s"),
                    {"ratio_at_most": 0.5}),
                row("Its peak memory", medians["ours_kib"] / 1024, "MiB",
                    base("ffmpeg", medians["ffmpeg_kib"] / 1024, "MiB"), {"ratio_at_most": 1}, digits=0),
                row(f"Peak memory of a show of 40 pictures (median of {len(memory['40'])})",
                    statistics.median(memory["40"]) / 1024, "MiB",
                    base("a show of 5", statistics.median(memory["5"]) / 1024, "MiB"), {"ratio_at_most": 1.15},
                    digits=0),
            ]}


BUILT_IN = [("effects.json", "the engine", engine_section), ("reload.json", "reloading", reload_section),
            ("windows.json", "the window", window_section), ("export.json", "the export", export_section),
            ("photos.json", "photos", photos_section), ("slideshow.json", "slideshows", slideshow_section),
            ("web.json", "the page", web_section)]


# The table.

def number(value, digits=None):
    if digits is None:
        digits = 2 if abs(value) < 10 else 1 if abs(value) < 100 else 0
    return f"{value:,.{digits}f}"


def with_unit(value, unit, digits=None):
    text = number(value, digits)
    return f"{text} {unit}" if unit and not unit.startswith("%") else f"{text}{unit}"


def cells(r):
    """Measure, figure, baseline, ratio, goal and verdict of one row, as text."""
    digits = r.get("digits")
    figure = r.get("shown") or with_unit(r["figure"], r.get("unit", ""), digits)
    b = r.get("baseline")
    baseline = ratio = "-"
    value = None
    if b:
        shown = b.get("shown") or " ".join(filter(None, [b.get("what", ""), with_unit(
            b["figure"], b.get("unit", ""), b.get("digits", digits))]))
        measured = b.get("measured", SAME_RUN)
        baseline = (shown if measured == SAME_RUN else f"{shown} (counted)" if measured == COUNT
                    else f"{shown} (fixed past figure: {measured})")
        compare = r.get("compare", "ratio")
        if r.get("ratio") is not None:
            value = r["ratio"]
            ratio = f"{value:.2f}x" if value < 10 else f"{value:.1f}x"
        elif compare == "difference":
            value = r["figure"] - b["figure"]
            ratio = f"{value:+.1f} {r.get('unit', '')}".rstrip()
        elif compare == "ratio" and b.get("unit") == r.get("unit") and b["figure"]:
            value = r["figure"] / b["figure"]
            ratio = f"{value:.2f}x" if value < 10 else f"{value:.1f}x"
    goal_text, met = "-", None
    for key, limit in (r.get("goal") or {}).items():
        subject, _, sense = key.partition("_")
        sense = sense.replace("_", " ")
        measured = r["figure"] if subject == "figure" else value
        if subject == "figure":
            goal_text = f"{'<=' if sense == 'at most' else '>='} {with_unit(limit, r.get('unit', ''), 0)}"
        elif subject == "difference":
            goal_text = f">= baseline{f' + {limit:g}' if limit else ''}"
        else:
            goal_text = f"{'<=' if sense == 'at most' else '>='} {limit:g}x"
        if measured is not None:
            met = measured <= limit if sense == "at most" else measured >= limit
    verdict = "-" if met is None else "met" if met else "NOT MET"
    return [r["measure"], figure, baseline, ratio, goal_text, verdict]


def table(rows):
    header = ["Measure", "Figure", "Baseline", "Ratio", "Goal", "Goal met"]
    lines = [cells(r) for r in rows]
    widths = [max(len(line[i]) for line in [header, *lines]) for i in range(len(header))]

    def line(values):
        return "| " + " | ".join(v.ljust(w) for v, w in zip(values, widths)) + " |"

    return "\n".join([line(header), "|" + "|".join("-" * (w + 2) for w in widths) + "|", *map(line, lines)])


# The machine.

def command(*arguments):
    try:
        return subprocess.run(arguments, capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return ""


def machine():
    cpu = "unknown processor"
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    memory_kib = 0
    for line in Path("/proc/meminfo").read_text().splitlines():
        if line.startswith("MemTotal:"):
            memory_kib = int(line.split()[1])
    system = platform.system()
    release = Path("/etc/os-release")
    if release.exists():
        for line in release.read_text().splitlines():
            if line.startswith("PRETTY_NAME="):
                system = line.split("=", 1)[1].strip('"')
    cores = os.cpu_count()
    where = [f"{kind} {name}" for kind, name in (("virtual machine:", command("systemd-detect-virt", "--vm")),
                                                 ("container:", command("systemd-detect-virt", "--container")))
             if name and name != "none"]
    parts = [f"{cpu}, {cores} core{'s' if cores != 1 else ''}" + (f" ({', '.join(where)})" if where else ""),
             f"{memory_kib / 1024 / 1024:.1f} GiB of memory", f"{system}, Linux {platform.release()}"]
    versions = []
    for package in PACKAGES:
        version = command("dpkg-query", "-W", "-f=${Version}", package)
        if version:
            versions.append(f"{package} {version}")
    load = os.getloadavg()
    return parts, versions, load


def write(sections, output, folder):
    now = datetime.now(timezone.utc)
    parts, versions, load = machine()
    text = [
        "# Performance",
        "",
        "Written by `./scripts/bench`, which builds the benchmarks (Release, into `build-benchmarks/`) and the "
        "page, runs every measurement and writes this file; do not edit it by hand. Each figure stands beside "
        "its baseline, and each goal is a ratio to that baseline or a limit of its own. A baseline is measured "
        "in the same run on the same machine unless the table says otherwise: a fixed past figure is marked "
        "as such, with where and when it was measured. A busy or slow machine moves a figure and a baseline "
        "measured in the same run alike, not a fixed one.",
        "",
        f"Measured on {now:%a %d %b %Y, %H:%M} UTC, on {parts[0]}, {parts[1]}, {parts[2]}; load average "
        f"{load[0]:.1f} when the report was written.",
        "",
        f"Versions: {', '.join(versions)}." if versions else "",
        "",
        "A measurement script follows one contract, so that its figures join these tables: it prints one JSON "
        "object, a section (its heading, a paragraph on what it measures, and rows, each a figure with its "
        "unit, an optional baseline saying whether it was measured in the same run, and an optional goal); "
        "`bench/report.py` describes the fields, and one line in `scripts/bench` (`section NAME SCRIPT "
        "ARGUMENTS...`) runs it when it is there.",
    ]
    for section in sections:
        text += ["", f"## {section['section']}", ""]
        if section.get("about"):
            text += [section["about"], ""]
        text.append(table(section["rows"]))
    missing = [title for name, title, _ in BUILT_IN if not (folder / name).exists()]
    if missing:
        text += ["", f"Not measured in this run: {', '.join(missing)} (`scripts/bench` was asked for some parts only)."]
    known = {name for name, _, _ in BUILT_IN}
    raw = sorted(path.name for path in folder.glob("*.json") if path.name not in known)
    if raw:
        text += ["", f"Measured but not in a table: {', '.join(raw)} (raw figures; a script can print a section "
                     "itself, as `bench/report.py` describes)."]
    output.write_text("\n".join(text).replace("\n\n\n", "\n\n") + "\n")


def main(folder, output):
    folder, output = Path(folder), Path(output)
    sections = [make(folder) for name, _, make in BUILT_IN if (folder / name).exists()]
    for path in sorted((folder / "sections").glob("*.json")):
        data = json.loads(path.read_text())
        sections += data["sections"] if "sections" in data else [data]
    for section in sections:
        print(f"\n{section['section']}\n{table(section['rows'])}")
    write(sections, output, folder)
    print(f"\nreport: wrote {output}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
