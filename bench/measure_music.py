#!/usr/bin/env python3
"""Times finding a song's beats, and what cutting a slideshow on them costs.

The song: 4 minutes made by ffmpeg's aevalsrc at 44.1 kHz in stereo, a kick
on every beat at 120 BPM, a hi-hat between, a bass line and a chord, encoded
as MP3 (libmp3lame, 192 kb/s), as a song off a phone would be.

1. `varcanza-render beats SONG` (decoding, resampling, aubio's tempo tracker
   and onsets) beside ffmpeg decoding the same MP3 to nothing (`-f null`),
   alternating, after a warm-up run of each; medians of RUNS. The figure is
   CPU time (user and system), which a busy machine moves less than wall
   time (kept in the raw figures). The goal is the figure itself: at most 2 s.
2. A slideshow of 8 pictures (the shipped two in turn) to a 1280 x 720 MP4
   at 25 frames a second, each held 2 s, 1-s reveals, with the song: with
   `--sync beats` beside the same show without, alternating, after a warm-up
   run of each, in CPU time (a hold and a reveal last 6 beats, so both shows
   have as many frames, give or take the first beat's place). The ratio is the median of the ratios of the
   pairs, which a machine whose load changes during the run moves far less;
   the goal: at most 1.05.
3. The plan of a show of a folder of 200 pictures (the shipped two in turn)
   with the song, cut on its beats (`slideshow FOLDER --audio SONG --sync
   beats --plan`): gathering and checking the pictures, finding the beats and
   timing the show, rendering nothing. Wall time, as someone waiting for it
   sees it, median of RUNS after a warm-up run (the CPU time kept in the raw
   figures, which a busy machine moves less); the goal: at most 3 s.

Prints one section of the report in the shape bench/report.py describes.

Usage: measure_music.py VARCANZA-RENDER [RUNS]   (01.jpg and 02.jpg beside it)
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

FFMPEG = ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"]
SONG_SECONDS = 240
BPM = 120  # a hold and a reveal of 3 s are 6 beats: the show cut on the beat lasts as long as the one without
BEATS_GOAL_S = 2.0
SYNC_GOAL = 1.05
PLAN_PICTURES = 200
PLAN_GOAL_S = 3.0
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
        raise SystemExit(f"measure_music: {' '.join(map(str, command))} failed: {error}")
    return usage.ru_utime + usage.ru_stime


def make_song(path):
    beat = 60 / BPM
    kick = f"0.7*sin(2*PI*55*t)*exp(-mod(t,{beat})*18)"
    hat = f"0.15*(random(0)*2-1)*exp(-mod(t+{beat / 2},{beat})*60)"
    bass = f"0.2*sin(2*PI*(82+27*gte(mod(t,{beat * 8}),{beat * 4}))*t)"
    chord = "0.06*(sin(2*PI*262*t)+sin(2*PI*330*t)+sin(2*PI*392*t))"
    # Commas separate filters in a filter graph: inside the expression they are escaped.
    expression = f"{kick}+{hat}+{bass}+{chord}".replace(",", "\\,")
    subprocess.run(FFMPEG + ["-f", "lavfi", "-i", f"aevalsrc={expression}|{expression}:s=44100:d={SONG_SECONDS}",
                             "-c:a", "libmp3lame", "-b:a", "192k", str(path)], check=True)


def alternate(first, second, runs):
    timed(first)
    timed(second)
    a, b = [], []
    for _ in range(runs):
        a.append(timed(first))
        b.append(timed(second))
    return a, b


def main(render, runs):
    render = Path(render).resolve()
    folder = render.parent
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        song = work / "song.mp3"
        make_song(song)

        beats, decode = alternate([str(render), "beats", str(song)],
                                  FFMPEG + ["-i", str(song), "-f", "null", "-"], runs)
        found = subprocess.run([str(render), "beats", str(song)], capture_output=True, text=True, check=True)
        tempo = found.stderr.strip().splitlines()[-1]
        count = len(found.stdout.split())

        pictures = [str(folder / ("01.jpg" if i % 2 == 0 else "02.jpg")) for i in range(8)]
        show = [str(render), "slideshow", *pictures, "--size", "1280x720", "--fps", "25", "--hold", "2",
                "--transition", "1", "--audio", str(song), "-q", "-y", "-o"]
        plain, synced = alternate(show + [str(work / "plain.mp4")], show + [str(work / "synced.mp4"), "--sync", "beats"],
                                  runs)

        album = work / "album"
        album.mkdir()
        for i in range(PLAN_PICTURES):
            shutil.copyfile(folder / ("01.jpg" if i % 2 == 0 else "02.jpg"), album / f"p{i:03}.jpg")
        plan = [str(render), "slideshow", str(album), "--audio", str(song), "--sync", "beats", "--plan"]
        planned = json.loads(subprocess.run(plan, capture_output=True, text=True, check=True).stdout)
        plan_cpu = [timed(plan) for _ in range(runs)]
        plan_wall = WALL[-runs:]
    ratios = [s / p for p, s in zip(plain, synced)]
    return {
        "section": "Music",
        "about": (f"`bench/measure_music.py`: a {SONG_SECONDS // 60}-minute song made by ffmpeg ({BPM} BPM: a kick on "
                  "every beat, a hi-hat between, bass and a chord; MP3 at 192 kb/s). Finding its beats "
                  "(`varcanza-render beats`: decoding, aubio's tempo tracker and onsets) beside ffmpeg decoding "
                  "it alone; then a slideshow of 8 pictures to a 1280 x 720 MP4 (25 fps, 2-s holds, 1-s reveals) "
                  "with the song, cut on its beats (`--sync beats`) beside the same show without, alternating "
                  f"after a warm-up run of each; CPU time (user and system), medians of {runs}. The beats found: "
                  f"{count}, {tempo}. Then the plan (`slideshow FOLDER --sync beats --plan`) of a folder of "
                  f"{PLAN_PICTURES} pictures with the song: {len(planned['slides'])} slides over "
                  f"{planned['plan']['length']} s, wall time, median of {runs} after a warm-up run."),
        "rows": [
            {"measure": f"Beats of a {SONG_SECONDS // 60}-minute MP3, CPU time (median of {runs})",
             "figure": statistics.median(beats), "unit": "s",
             "baseline": {"what": "ffmpeg decoding it alone", "figure": statistics.median(decode), "unit": "s",
                          "measured": "same run"},
             "goal": {"figure_at_most": BEATS_GOAL_S}},
            {"measure": f"Slideshow cut on the beats, CPU time, beside the same show without (median of {runs} pairs' ratios)",
             "figure": statistics.median(synced), "unit": "s",
             "baseline": {"what": "the show without --sync", "figure": statistics.median(plain), "unit": "s",
                          "measured": "same run"},
             "ratio": statistics.median(ratios),
             "goal": {"ratio_at_most": SYNC_GOAL}},
            {"measure": f"Plan of {PLAN_PICTURES} pictures cut on the song's beats, wall time (median of {runs})",
             "figure": statistics.median(plan_wall), "unit": "s",
             "goal": {"figure_at_most": PLAN_GOAL_S}},
        ],
        "raw": {"cpu_s": {"beats": beats, "decode": decode, "plain": plain, "synced": synced}, "wall_s_in_order": WALL,
                "plan_wall_s": plan_wall, "plan_cpu_s": plan_cpu},
    }


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    print(json.dumps(main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 3), indent=1))
