#!/usr/bin/env python3
"""Times a show rendered in parts, one after another on this machine, and their join.

The show: 12 pictures (the shipped two in turn) to an MP4 of the
slideshow's default size, 1920 x 1080, at 25 frames a second, each held 2 s,
1-s reveals (35 s, 875 frames), with a song
made by ffmpeg (a tone, AAC in the joined file). The whole show, then its 4
parts (`--part I/4`, silent), then `join` of the 4 with the song, in CPU
time (user and system), which a busy machine moves less than wall time (kept
in the raw figures); medians of RUNS rounds, after a warm-up round.

Ratios against the whole show of the same round: the slowest part (goal: at
most 0.3, where a perfect split is 0.25; every part still reads every
picture and works out the whole show's timing) and the join (goal: at most
0.03: it copies the pictures and encodes only the sound).

Prints one section of the report in the shape bench/report.py describes.

Usage: measure_parts.py VARCANZA-RENDER [RUNS]   (01.jpg and 02.jpg beside it)
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

FFMPEG = ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"]
PARTS = 4
PART_GOAL = 0.3
JOIN_GOAL = 0.03
WALL = []  # every run's wall seconds, in order, for the raw figures


def timed(command):
    """CPU seconds (user and system) of one run, which must succeed; the wall seconds are kept aside."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    WALL.append(time.perf_counter() - start)
    error = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"measure_parts: {' '.join(map(str, command))} failed: {error}")
    return usage.ru_utime + usage.ru_stime


def round_of(render, folder, work, song):
    """The whole show, each part and the join: their CPU seconds."""
    pictures = [str(folder / ("01.jpg" if i % 2 == 0 else "02.jpg")) for i in range(12)]
    show = [str(render), "slideshow", *pictures, "--size", "1920x1080", "--fps", "25", "--hold", "2",
            "--transition", "1", "--audio", str(song), "-q", "-y"]
    whole = timed(show + ["-o", str(work / "whole.mp4")])
    parts = [timed(show + ["--part", f"{i}/{PARTS}", "-o", str(work / f"part{i}.mp4")]) for i in range(1, PARTS + 1)]
    join = timed([str(render), "join", *[str(work / f"part{i}.mp4") for i in range(1, PARTS + 1)],
                  "--audio", str(song), "-q", "-y", "-o", str(work / "joined.mp4")])
    return whole, parts, join


def main(render, runs):
    render = Path(render).resolve()
    folder = render.parent
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        song = work / "song.wav"
        subprocess.run(FFMPEG + ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=40",
                                 str(song)], check=True)
        round_of(render, folder, work, song)
        rounds = [round_of(render, folder, work, song) for _ in range(runs)]
    wholes = [w for w, _, _ in rounds]
    slowest = [max(p) for _, p, _ in rounds]
    joins = [j for _, _, j in rounds]
    part_ratios = [s / w for w, s in zip(wholes, slowest)]
    join_ratios = [j / w for w, j in zip(wholes, joins)]
    return {
        "section": "Parts",
        "about": ("`bench/measure_parts.py`: a slideshow of 12 pictures to a 1920 x 1080 MP4 (25 fps, 2-s holds, "
                  f"1-s reveals, 875 frames) with a song, whole and then in {PARTS} parts (`--part I/{PARTS}`) one "
                  "after another on this machine, and `join` of the parts with the song; CPU time (user and "
                  f"system), medians of {runs} rounds after a warm-up round, each ratio the median of the rounds' "
                  "ratios to the whole show of the same round."),
        "rows": [
            {"measure": f"Slowest of {PARTS} parts, CPU time (median of {runs})",
             "figure": statistics.median(slowest), "unit": "s",
             "baseline": {"what": "the whole show", "figure": statistics.median(wholes), "unit": "s",
                          "measured": "same run"},
             "ratio": statistics.median(part_ratios),
             "goal": {"ratio_at_most": PART_GOAL}},
            {"measure": f"Join of {PARTS} parts with the song, CPU time (median of {runs})",
             "figure": statistics.median(joins), "unit": "s",
             "baseline": {"what": "the whole show", "figure": statistics.median(wholes), "unit": "s",
                          "measured": "same run"},
             "ratio": statistics.median(join_ratios),
             "goal": {"ratio_at_most": JOIN_GOAL}},
        ],
        "raw": {"cpu_s": {"whole": wholes, "parts": [p for _, p, _ in rounds], "join": joins},
                "wall_s_in_order": WALL},
    }


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    print(json.dumps(main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 3), indent=1))
