#!/usr/bin/env python3
"""Times varcanza-render export beside ffmpeg writing the same kind of file.

Both make a 2-second, 30-frame-a-second lossless animated WebP, looping, of
397 x 263 pixels, in which 02.jpg sweeps down over 01.jpg:
  ours:   varcanza-render export sweep --by-rows=true --fps 30 --duration 2 --out ours.webp
  ffmpeg: both pictures cut to the panes' inner area from the top-left corner,
          xfade=transition=wipedown over the 2 seconds, libwebp_anim -lossless 1
Each is run RUNS times, alternating, after one unrecorded warm-up run of each;
every file is checked for 60 frames on a 397 x 263 canvas. Prints the raw
figures as JSON on stdout.

Usage: measure_export.py VARCANZA-RENDER [RUNS]   (01.jpg and 02.jpg beside it)
"""

import json
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path


def webp_frames(path):
    """The canvas size and the number of frames of an animated WebP, from its chunks."""
    data = Path(path).read_bytes()
    if data[:4] != b"RIFF" or data[8:12] != b"WEBP":
        raise SystemExit(f"measure_export: {path} is not a WebP file")
    canvas, frames, offset = None, 0, 12
    while offset + 8 <= len(data):
        tag, size = data[offset:offset + 4], struct.unpack("<I", data[offset + 4:offset + 8])[0]
        body = data[offset + 8:offset + 8 + size]
        if tag == b"VP8X":
            width = 1 + int.from_bytes(body[4:7], "little")
            height = 1 + int.from_bytes(body[7:10], "little")
            canvas = (width, height)
        elif tag == b"ANMF":
            frames += 1
        offset += 8 + size + (size & 1)
    return canvas, frames


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return time.perf_counter() - start


def main(render, runs):
    render = Path(render).resolve()
    folder = render.parent
    with tempfile.TemporaryDirectory() as work:
        ours = Path(work) / "ours.webp"
        theirs = Path(work) / "ffmpeg.webp"
        ours_command = [str(render), "export", "sweep", "--by-rows=true", "--fps", "30", "--duration", "2",
                        "--quiet", "--out", str(ours)]
        cut = "crop=397:263:0:0,format=gbrp"
        ffmpeg_command = [
            "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
            "-loop", "1", "-framerate", "30", "-t", "2", "-i", str(folder / "01.jpg"),
            "-loop", "1", "-framerate", "30", "-t", "2", "-i", str(folder / "02.jpg"),
            "-filter_complex",
            f"[0]{cut}[a];[1]{cut}[b];[a][b]xfade=transition=wipedown:duration=2:offset=0,format=bgra",
            "-c:v", "libwebp_anim", "-lossless", "1", "-loop", "0", str(theirs),
        ]
        timed(ours_command)
        timed(ffmpeg_command)
        for path in (ours, theirs):
            canvas, frames = webp_frames(path)
            if canvas != (397, 263) or frames != 60:
                raise SystemExit(f"measure_export: {path.name} has {frames} frames on {canvas}, not 60 on 397 x 263")
        ours_s, theirs_s = [], []
        for _ in range(runs):
            ours_s.append(timed(ours_command))
            theirs_s.append(timed(ffmpeg_command))
        print(json.dumps({
            "export_s": ours_s,
            "ffmpeg_s": theirs_s,
            "frames": 60,
            "export_bytes": ours.stat().st_size,
            "ffmpeg_bytes": theirs.stat().st_size,
        }))


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 9)
