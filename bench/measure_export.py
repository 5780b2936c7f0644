#!/usr/bin/env python3
"""Times varcanza-render export beside ffmpeg making the same kind of file,
and measures what the export stores.

Beside ffmpeg, a 2-second, 30-frame-a-second row sweep (ffmpeg:
xfade=transition=wipedown over the 2 seconds), each run RUNS times,
alternating, after one unrecorded warm-up run of each; every file is checked
for 60 frames of the size:
  pane     397 x 263, the shipped pictures from the top-left corner
           (--fit none), lossless WebP (libwebp_anim -lossless 1)
  1080p, 4k   two 4000 x 3000 photos made from the shipped pictures, covered
           (scaled and centre-cropped) to 1920 x 1080 and 3840 x 2160:
           lossless WebP; GIF (ffmpeg: palettegen, paletteuse); MP4 (libx264,
           yuv420p, the same CRF and preset)
The large sizes run max(1, RUNS // 3) times. For the GIFs at 1080p, the mean
PSNR of the frames (as ffmpeg decodes them) against the exact frames (ours:
the export's PNG frames; ffmpeg's: its xfade output, lossless). Peak memory
is each process's maximum resident set.

Without ffmpeg: `export demo` (lossless WebP) and a curtain run, timed (wall
and CPU), with their sizes and the area of their frames' rectangles in panes.

Prints the raw figures as JSON on stdout.

Usage: measure_export.py VARCANZA-RENDER [RUNS]   (01.jpg and 02.jpg beside it)
"""

import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

FFMPEG = ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"]
H264_CRF = 23  # as VideoWriter::H264Crf
H264_PRESET = "medium"  # as VideoWriter::H264Preset


def webp_frames(path):
    """The canvas size and the frames' rectangles (x, y, w, h) of an animated WebP, from its chunks."""
    data = Path(path).read_bytes()
    if data[:4] != b"RIFF" or data[8:12] != b"WEBP":
        raise SystemExit(f"measure_export: {path} is not a WebP file")
    canvas, frames, offset = None, [], 12
    while offset + 8 <= len(data):
        tag, size = data[offset:offset + 4], struct.unpack("<I", data[offset + 4:offset + 8])[0]
        body = data[offset + 8:offset + 8 + size]
        if tag == b"VP8X":
            canvas = (1 + int.from_bytes(body[4:7], "little"), 1 + int.from_bytes(body[7:10], "little"))
        elif tag == b"ANMF":
            frames.append((2 * int.from_bytes(body[0:3], "little"), 2 * int.from_bytes(body[3:6], "little"),
                           1 + int.from_bytes(body[6:9], "little"), 1 + int.from_bytes(body[9:12], "little")))
        offset += 8 + size + (size & 1)
    return canvas, frames


def probe(path):
    """The size and the number of frames of any file ffmpeg reads."""
    out = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                          "stream=width,height,nb_read_frames", "-of", "csv=p=0", str(path)],
                         check=True, capture_output=True, text=True).stdout.strip().split(",")
    return (int(out[0]), int(out[1])), int(out[2])


def check(path, size, frames=60):
    if path.suffix == ".webp":
        canvas, rects = webp_frames(path)
        found = (canvas, len(rects))
    else:
        found = probe(path)
    if found != (size, frames):
        raise SystemExit(f"measure_export: {path.name} has {found[1]} frames of {found[0]}, not {frames} of {size}")


def timed(command):
    """Wall seconds, peak resident memory (KiB) and CPU seconds (user and system) of one run."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    error = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise SystemExit(f"measure_export: {' '.join(map(str, command))} failed: {error}")
    return seconds, usage.ru_maxrss, usage.ru_utime + usage.ru_stime


def side_by_side(ours, theirs, runs):
    timed(ours)
    timed(theirs)
    figures = {"ours_s": [], "ffmpeg_s": [], "ours_kib": [], "ffmpeg_kib": []}
    for _ in range(runs):
        for name, command in (("ours", ours), ("ffmpeg", theirs)):
            seconds, kib, _ = timed(command)
            figures[f"{name}_s"].append(seconds)
            figures[f"{name}_kib"].append(kib)
    return figures


def mean_psnr(animation, exact_folder, first_index, work):
    """The mean PSNR of an animation's frames, as ffmpeg decodes them, against PNG frames."""
    decoded = Path(tempfile.mkdtemp(dir=work))
    subprocess.run(FFMPEG + ["-i", str(animation), "-fps_mode", "passthrough", "-start_number", "0",
                             str(decoded / "%04d.png")], check=True)
    stats = decoded / "psnr.txt"
    subprocess.run(FFMPEG + ["-framerate", "30", "-start_number", "0", "-i", str(decoded / "%04d.png"),
                             "-framerate", "30", "-start_number", str(first_index), "-i", str(exact_folder / "%04d.png"),
                             "-lavfi", f"[0]format=rgb24[a];[1]format=rgb24[b];[a][b]psnr=stats_file={stats}",
                             "-f", "null", "-"], check=True)
    values = [float(re.search(r"psnr_avg:(\S+)", line).group(1).replace("inf", "100"))
              for line in stats.read_text().splitlines()]
    if len(values) != 60:
        raise SystemExit(f"measure_export: {len(values)} frames compared for {animation.name}, not 60")
    return sum(values) / len(values)


def main(render, runs):
    render = Path(render).resolve()
    folder = render.parent
    large_runs = max(1, runs // 3)
    results = {"runs": runs, "large_runs": large_runs}
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        sweep = [str(render), "export", "sweep", "--by-rows", "--fps", "30", "--duration", "2", "--quiet", "-y"]
        xfade = "xfade=transition=wipedown:duration=2:offset=0"

        def ffmpeg_inputs(first, second):
            return ["-loop", "1", "-framerate", "30", "-t", "2", "-i", str(first),
                    "-loop", "1", "-framerate", "30", "-t", "2", "-i", str(second)]

        # The panes' size, from the shipped pictures.
        cut = "crop=397:263:0:0,format=gbrp"
        ours = work / "pane.webp"
        theirs = work / "pane-ffmpeg.webp"
        pane = side_by_side(
            sweep + ["--lossless", "-o", str(ours)],
            FFMPEG + ffmpeg_inputs(folder / "01.jpg", folder / "02.jpg")
            + ["-filter_complex", f"[0]{cut}[a];[1]{cut}[b];[a][b]{xfade},format=bgra",
               "-c:v", "libwebp_anim", "-lossless", "1", "-loop", "0", str(theirs)], runs)
        for path in (ours, theirs):
            check(path, (397, 263))
        pane.update(ours_bytes=ours.stat().st_size, ffmpeg_bytes=theirs.stat().st_size)
        results["pane_webp"] = pane

        # What the demonstration and a curtain store.
        for name, effect in (("demo", ["demo"]), ("curtain", ["curtain", "--from-sides"])):
            out = work / f"{name}.webp"
            command = [str(render), "export", *effect, "--lossless", "--quiet", "-y", "-o", str(out)]
            timed(command)
            measured = [timed(command) for _ in range(runs)]
            canvas, rects = webp_frames(out)
            area = sum(w * h for _, _, w, h in rects) / (canvas[0] * canvas[1])
            results[name] = {"s": [m[0] for m in measured], "cpu_s": [m[2] for m in measured],
                             "bytes": out.stat().st_size, "frames": len(rects), "rect_panes": area}

        # Two photos at 1080p and 4K.
        photos = []
        for shipped, name in (("01.jpg", "a.jpg"), ("02.jpg", "b.jpg")):
            photo = work / name
            subprocess.run(FFMPEG + ["-i", str(folder / shipped), "-vf", "scale=4000:3000:flags=lanczos",
                                     "-q:v", "2", str(photo)], check=True)
            photos.append(photo)
        for label, (width, height) in (("1080p", (1920, 1080)), ("4k", (3840, 2160))):
            cover = (f"scale={width}:{height}:force_original_aspect_ratio=increase:flags=bicubic,"
                     f"crop={width}:{height},format=gbrp")
            blend = f"[0]{cover}[a];[1]{cover}[b];[a][b]{xfade}"
            ours_command = sweep + ["--from", str(photos[0]), "--to", str(photos[1]), "--size", f"{width}x{height}"]
            inputs = FFMPEG + ffmpeg_inputs(*photos)
            kinds = {
                "webp": (["-filter_complex", f"{blend},format=bgra", "-c:v", "libwebp_anim", "-lossless", "1",
                          "-loop", "0"]),
                "gif": (["-filter_complex", f"{blend},split[x][y];[x]palettegen[p];[y][p]paletteuse",
                         "-loop", "0"]),
                "mp4": (["-filter_complex", f"{blend},format=yuv420p", "-c:v", "libx264", "-crf", str(H264_CRF),
                         "-preset", H264_PRESET, "-movflags", "+faststart"]),
            }
            for kind, ffmpeg_options in kinds.items():
                ours = work / f"{label}.{kind}"
                theirs = work / f"{label}-ffmpeg.{kind}"
                figures = side_by_side(ours_command + ["-o", str(ours)], inputs + ffmpeg_options + [str(theirs)],
                                       large_runs)
                for path in (ours, theirs):
                    check(path, (width, height))
                figures.update(ours_bytes=ours.stat().st_size, ffmpeg_bytes=theirs.stat().st_size)
                if kind == "gif" and label == "1080p":
                    exact = work / "exact"
                    exact.mkdir()
                    subprocess.run(ours_command + ["-o", str(exact)], check=True)
                    figures["ours_psnr"] = mean_psnr(ours, exact, 0, work)
                    exact_ffmpeg = work / "exact-ffmpeg"
                    exact_ffmpeg.mkdir()
                    subprocess.run(inputs + ["-filter_complex", f"{blend},format=rgb24", "-start_number", "0",
                                             str(exact_ffmpeg / "%04d.png")], check=True)
                    figures["ffmpeg_psnr"] = mean_psnr(theirs, exact_ffmpeg, 0, work)
                results[f"{label}_{kind}"] = figures
                for path in (ours, theirs):
                    path.unlink()
    print(json.dumps(results))


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 9)
