#!/usr/bin/env python3
"""Times varcanza-render export of two large photos beside ffmpeg making the
same video, and says where the export's time goes.

Two 8160 x 6120 JPEGs (50 megapixels, as phones take them; made by ffmpeg's
testsrc2, detailed enough to cost what a photo costs) become a 1920 x 1080
MP4 of 2 s at 30 frames a second, the pictures covered (scaled and
centre-cropped): ours a row sweep (export sweep --size 1920x1080 --duration
2), ffmpeg's `-loop 1` inputs, scale=...:force_original_aspect_ratio=increase,
crop, xfade=transition=wipedown over the 2 s, libx264 at the same CRF and
preset. Each runs RUNS times, alternating, after one unrecorded warm-up run of
each; medians of the wall time and of the peak memory (the process's maximum
resident set). Both files are checked for 60 frames of 1920 x 1080.

Where the time goes: the same export at 1 frame a second (2 frames: reading
and scaling both photos, counting the run's steps, two frames encoded) is the
part before the frames; the rest is playing and encoding 58 more frames,
most of it x264's.

Prints the figures as JSON on stdout.

Usage: measure_photos.py VARCANZA-RENDER [RUNS]
"""

import json
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from measure_export import check, timed  # noqa: E402  (beside this file)

FFMPEG = ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"]
H264_CRF = 23  # as VideoWriter::H264Crf
H264_PRESET = "medium"  # as VideoWriter::H264Preset
PHOTO = "8160x6120"
WIDTH, HEIGHT, FPS, SECONDS = 1920, 1080, 30, 2


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    render = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    with tempfile.TemporaryDirectory() as folder:
        folder = Path(folder)
        photos = [folder / "a.jpg", folder / "b.jpg"]
        for seed, photo in enumerate(photos):
            subprocess.run(FFMPEG + ["-f", "lavfi", "-i", f"testsrc2=size={PHOTO}:rate=1,hue=h={seed * 120}",
                                     "-frames:v", "1", "-q:v", "3", str(photo)], check=True)
        ours_out, theirs_out = folder / "ours.mp4", folder / "theirs.mp4"
        ours = [render, "export", "sweep", "--from", str(photos[0]), "--to", str(photos[1]), "--size",
                f"{WIDTH}x{HEIGHT}", "--fit", "cover", "--duration", str(SECONDS), "--fps", str(FPS), "-q", "-y",
                "-o", str(ours_out)]
        prepare = [argument if argument != str(FPS) else "1" for argument in ours[:-1]] + [str(folder / "two.mp4")]
        cover = f"scale={WIDTH}:{HEIGHT}:force_original_aspect_ratio=increase,crop={WIDTH}:{HEIGHT},setsar=1,fps={FPS}"
        theirs = FFMPEG + ["-loop", "1", "-t", str(SECONDS), "-i", str(photos[0]), "-loop", "1", "-t", str(SECONDS),
                           "-i", str(photos[1]), "-filter_complex",
                           f"[0]{cover}[a];[1]{cover}[b];[a][b]xfade=transition=wipedown:duration={SECONDS}:offset=0,"
                           "format=yuv420p", "-frames:v", str(FPS * SECONDS), "-c:v", "libx264", "-crf",
                           str(H264_CRF), "-preset", H264_PRESET, str(theirs_out)]
        timed(ours)
        timed(theirs)
        figures = {"ours": [], "ffmpeg": [], "prepare": []}
        for _ in range(runs):
            figures["ours"].append(timed(ours))
            figures["ffmpeg"].append(timed(theirs))
            figures["prepare"].append(timed(prepare))
        for path in (ours_out, theirs_out):
            check(path, (WIDTH, HEIGHT), FPS * SECONDS)

    def median(name, index):
        # timed() gives seconds, peak memory in KiB, CPU seconds: memory in MB here.
        return statistics.median(run[index] / (1024 if index == 1 else 1) for run in figures[name])

    result = {
        "photos": PHOTO,
        "video": f"{WIDTH}x{HEIGHT}, {SECONDS} s at {FPS} fps, H.264 CRF {H264_CRF} {H264_PRESET}",
        "runs": runs,
        "ours_s": median("ours", 0),
        "ffmpeg_s": median("ffmpeg", 0),
        "ours_mb": median("ours", 1),
        "ffmpeg_mb": median("ffmpeg", 1),
        "before_frames_s": median("prepare", 0),
        "ours_cpu_s": median("ours", 2),
        "ffmpeg_cpu_s": median("ffmpeg", 2),
        "time_ratio": median("ours", 0) / median("ffmpeg", 0),
        "memory_ratio": median("ours", 1) / median("ffmpeg", 1),
        "time_goal": 0.3,
        "memory_goal": 0.5,
        "raw": figures,
    }
    json.dump(result, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
