#!/usr/bin/env python3
"""Prints one Markdown table from the figures scripts/bench gathers: each
figure beside its baseline from the same run, the ratio, the goal, and
whether the goal is met.

Usage: report.py RESULTS-FOLDER
  effects.json, reload.json   Google Benchmark JSON with repetitions (medians used)
  windows.json                the output of bench/measure_window.sh
  export.json                 the output of bench/measure_export.py (medians; the
                              baselines are ffmpeg in the same run, or the figures
                              of `export demo` before its frames kept unchanged
                              pixels transparent)
  web.json                    the output of bench/measure_web.py
"""

import json
import math
import statistics
import sys
from pathlib import Path

ENGINE_GOAL = 25.0
RELOAD_GOAL = 1.5
WINDOW_GOAL = 1.5
PLAYBACK_GOAL_PERCENT = 15.0
EXPORT_GOAL = 1.0
WEB_WEIGHT_GOAL_KB = 250.0
WEB_FPS_GOAL = 55.0
WEB_FRAME_WORK_GOAL_MS = 4.0
# The export's goals, as ratios to ffmpeg making the same kind of file.
EXPORT_GOALS = {"webp": 0.2, "gif": 0.1, "mp4": 1.0}
EXPORT_NAMES = {"webp": "lossless WebP", "gif": "GIF", "mp4": "MP4 (H.264)"}
# `export demo` before frames were stored with their unchanged pixels
# transparent (lossless WebP): CPU time and size of the tool before that
# change, run side by side with this one on the machine of the README's
# table (3.0 s beside 2.0 s there).
DEMO_BEFORE_S = 3.0
DEMO_BEFORE_BYTES = 11.6e6
DEMO_GOAL = 0.3
# The area of a curtain run's frames' rectangles, in panes, for one pane of change.
CURTAIN_GOAL = 1.5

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


def medians(path):
    """Median aggregates of a Google Benchmark JSON file, by run name."""
    report = json.loads(Path(path).read_text())
    return {b["run_name"]: b for b in report["benchmarks"] if b.get("aggregate_name") == "median"}


def microseconds(benchmark):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[benchmark["time_unit"]]
    return benchmark["real_time"] * scale


def percentile(values, fraction):
    """The value below which `fraction` of the values lie (nearest rank)."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(fraction * len(ordered)) - 1)]


def verdict(met):
    return "met" if met else "NOT MET"


def main(folder):
    folder = Path(folder)
    rows = []

    effects = medians(folder / "effects.json")
    # The counter is a time per item: seconds in the JSON output.
    memcpy_ns = effects["Memcpy"]["ns_per_step"] * 1e9
    for name, label in RUNS:
        step_ns = effects[f"Effect/{name}"]["ns_per_step"] * 1e9
        ratio = step_ns / memcpy_ns
        rows.append((f"Engine: {label}", f"{step_ns:.2f} ns/step", f"memcpy {memcpy_ns:.3f} ns/pixel",
                     f"{ratio:.1f}x", f"<= {ENGINE_GOAL:g}x", verdict(ratio <= ENGINE_GOAL)))

    reload = medians(folder / "reload.json")
    form_us = microseconds(reload["FormLoad"])
    libjpeg_us = microseconds(reload["LibjpegAlone"])
    ratio = form_us / libjpeg_us
    rows.append(("Reload: Form_Load, both pictures", f"{form_us:.0f} us", f"libjpeg alone {libjpeg_us:.0f} us",
                 f"{ratio:.2f}x", f"<= {RELOAD_GOAL:g}x", verdict(ratio <= RELOAD_GOAL)))

    windows = json.loads((folder / "windows.json").read_text())
    runs = len(windows["startup_ms"]["varcanza"])
    startup = statistics.median(windows["startup_ms"]["varcanza"])
    startup_base = statistics.median(windows["startup_ms"]["minimal"])
    ratio = startup / startup_base
    rows.append((f"Start-up to shown window (median of {runs})", f"{startup:.0f} ms",
                 f"minimal window {startup_base:.0f} ms", f"{ratio:.2f}x", f"<= {WINDOW_GOAL:g}x",
                 verdict(ratio <= WINDOW_GOAL)))
    rss = statistics.median(windows["rss_kb"]["varcanza"]) / 1024
    rss_base = statistics.median(windows["rss_kb"]["minimal"]) / 1024
    ratio = rss / rss_base
    rows.append((f"Resident memory once shown (median of {runs})", f"{rss:.1f} MiB",
                 f"minimal window {rss_base:.1f} MiB", f"{ratio:.2f}x", f"<= {WINDOW_GOAL:g}x",
                 verdict(ratio <= WINDOW_GOAL)))

    playback = windows["playback"]
    percent = 100 * playback["cpu_s"] / playback["wall_s"]
    rows.append(("Playback: CPU while the demonstration plays", f"{percent:.1f}% of one core",
                 f"{playback['cpu_s']:.2f} s CPU in {playback['wall_s']:.1f} s", "-",
                 f"< {PLAYBACK_GOAL_PERCENT:g}%", verdict(percent < PLAYBACK_GOAL_PERCENT)))

    export = json.loads((folder / "export.json").read_text())
    pane = export["pane_webp"]
    runs = len(pane["ours_s"])
    ours_ms = 1000 * statistics.median(pane["ours_s"])
    ffmpeg_ms = 1000 * statistics.median(pane["ffmpeg_s"])
    ratio = ours_ms / ffmpeg_ms
    rows.append((f"Export: 2 s row sweep, 397 x 263, lossless WebP (median of {runs})", f"{ours_ms:.0f} ms",
                 f"ffmpeg xfade {ffmpeg_ms:.0f} ms", f"{ratio:.2f}x", f"<= {EXPORT_GOAL:g}x",
                 verdict(ratio <= EXPORT_GOAL)))
    for label, shown in (("1080p", "1920 x 1080"), ("4k", "3840 x 2160")):
        for kind in ("webp", "gif", "mp4"):
            figures = export[f"{label}_{kind}"]
            runs = len(figures["ours_s"])
            ours_s = statistics.median(figures["ours_s"])
            ffmpeg_s = statistics.median(figures["ffmpeg_s"])
            ratio = ours_s / ffmpeg_s
            goal = EXPORT_GOALS[kind]
            rows.append((f"Export: 2 s row sweep, {shown}, {EXPORT_NAMES[kind]} (median of {runs})",
                         f"{ours_s:.2f} s, {figures['ours_bytes'] / 1e6:.1f} MB",
                         f"ffmpeg {ffmpeg_s:.2f} s, {figures['ffmpeg_bytes'] / 1e6:.1f} MB", f"{ratio:.2f}x",
                         f"<= {goal:g}x", verdict(ratio <= goal)))
            ours_mib = max(figures["ours_kib"]) / 1024
            ffmpeg_mib = max(figures["ffmpeg_kib"]) / 1024
            ratio = ours_mib / ffmpeg_mib
            rows.append((f"Export: peak memory, {shown}, {EXPORT_NAMES[kind]}", f"{ours_mib:.0f} MiB",
                         f"ffmpeg {ffmpeg_mib:.0f} MiB", f"{ratio:.2f}x", "<= 1x", verdict(ratio <= 1)))
            if "ours_psnr" in figures:
                ours_db, ffmpeg_db = figures["ours_psnr"], figures["ffmpeg_psnr"]
                rows.append((f"Export: GIF mean PSNR against the exact frames, {shown}", f"{ours_db:.1f} dB",
                             f"ffmpeg {ffmpeg_db:.1f} dB", f"{ours_db - ffmpeg_db:+.1f} dB", ">= ffmpeg's",
                             verdict(ours_db >= ffmpeg_db)))

    demo = export["demo"]
    runs = len(demo["s"])
    # CPU time, which a busy machine moves less than wall time: the figure
    # before was measured on a quiet one, where the two are the same.
    demo_s = statistics.median(demo["cpu_s"])
    ratio = demo_s / DEMO_BEFORE_S
    rows.append((f"Export: demo, lossless WebP, CPU time (median of {runs})", f"{demo_s:.2f} s",
                 f"before {DEMO_BEFORE_S:g} s", f"{ratio:.2f}x", f"<= {DEMO_GOAL:g}x", verdict(ratio <= DEMO_GOAL)))
    ratio = demo["bytes"] / DEMO_BEFORE_BYTES
    rows.append(("Export: demo, lossless WebP, size", f"{demo['bytes'] / 1e6:.2f} MB",
                 f"before {DEMO_BEFORE_BYTES / 1e6:g} MB", f"{ratio:.2f}x", f"<= {DEMO_GOAL:g}x",
                 verdict(ratio <= DEMO_GOAL)))
    # The demo changes about 13 panes: each of its 7 runs one, and each of the 6 reloads one.
    for name, changed in (("curtain", 1), ("demo", 13)):
        figures = export[name]
        ratio = figures["rect_panes"] / changed
        rows.append((f"Export: {name}, frames' rectangles (unchanged pixels in them transparent)",
                     f"{figures['rect_panes']:.1f} panes", f"{changed} panes changed", f"{ratio:.1f}x",
                     f"<= {CURTAIN_GOAL:g}x", verdict(ratio <= CURTAIN_GOAL)))

    web = json.loads((folder / "web.json").read_text())
    weight_kb = web["weight_bytes"] / 1000
    rows.append(("Web page: weight without its two pictures", f"{weight_kb:.1f} KB", "-", "-",
                 f"<= {WEB_WEIGHT_GOAL_KB:g} KB", verdict(weight_kb <= WEB_WEIGHT_GOAL_KB)))
    fps = (web["frames"] - 1) / web["demonstration_s"]
    rows.append(("Web: frames a second while the demonstration plays", f"{fps:.1f} fps",
                 f"idle page {web['idle_fps']:.1f} fps", f"{fps / web['idle_fps']:.2f}x",
                 f">= {WEB_FPS_GOAL:g} fps", verdict(fps >= WEB_FPS_GOAL)))
    work = percentile(web["frame_work_ms"], 0.99)
    whole = percentile(web["whole_pane_ms"], 0.99)
    ratio = f"{work / whole:.1f}x" if whole > 0 else "-"
    rows.append((f"Web: the page's work per frame, 99th percentile of {web['frames']}", f"{work:.2f} ms",
                 f"whole-pane putImageData {whole:.2f} ms", ratio, f"< {WEB_FRAME_WORK_GOAL_MS:g} ms",
                 verdict(work < WEB_FRAME_WORK_GOAL_MS)))

    print_table(rows)


def print_table(rows):
    """Prints rows of (measure, figure, baseline, ratio, goal, goal met) as a Markdown table."""
    header = ("Measure", "Figure", "Baseline", "Ratio", "Goal", "Goal met")
    widths = [max(len(row[i]) for row in [header, *rows]) for i in range(len(header))]

    def line(cells):
        return "| " + " | ".join(cell.ljust(width) for cell, width in zip(cells, widths)) + " |"

    print(line(header))
    print("|" + "|".join("-" * (width + 2) for width in widths) + "|")
    for row in rows:
        print(line(row))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
