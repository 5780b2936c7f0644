#!/usr/bin/python3
"""Measures the web page in headless Chromium while its demonstration plays,
and its downloads beside varcanza-render making the same files.

- weight: the bytes the page loads when it opens, without its two pictures;
  and, apart, what a download loads when it starts (its worker and encoders);
- frames: the page's frames a second over the demonstration, beside the
  frames a second that the same browser gives an idle page (requestAnimationFrame
  alone, for 3 seconds, before the demonstration);
- work per frame: the page's own work in each frame (the effect steps and the
  drawing), timed by the page itself with performance.measure() when opened
  with ?measure, beside drawing a whole pane with putImageData, timed the same
  way 300 times;
- downloads (with VARCANZA-RENDER): a sweep lasting 2 s at the page's speed
  1x, made at 1280 x 720 as WebM and as GIF, from the click to the whole file
  in the downloads folder, beside `varcanza-render export` writing the same
  file (same size, frames and duration), alternating, 3 times each; and the
  page's frames a second while it plays the gallery, alone and while a
  1080p WebM is made;
- a show (with VARCANZA-RENDER): ten 1600 x 1200 photos and 40 s of music,
  a 720p WebM at 30 frames a second (holds of 3 s, reveals of 1 s), from the
  click on Download show to the whole file, beside `varcanza-render
  slideshow` writing the same show; and the preview's frames a second.
Prints the raw figures as JSON on stdout.

Usage: measure_web.py SITE-FOLDER [VARCANZA-RENDER]
(runs with Debian's python3, which has python3-selenium)
"""

import json
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "lib"))
from browser import chromium, run_async, serve  # noqa: E402

from selenium.webdriver.common.by import By  # noqa: E402

# What a download or the show maker loads, only when first used.
DOWNLOAD_FILES = ("download_worker.js", "encoders", "show")
SHOW_PHOTOS = 10
DOWNLOAD_RUNS = 3

# The frames a second the page shows over `seconds`, with requestAnimationFrame.
PAGE_FPS = """
const seconds = args[0];
const frames = [];
await new Promise((resolve) => {
    const tick = (now) => {
        frames.push(now);
        if (now - frames[0] < seconds * 1000) requestAnimationFrame(tick); else resolve();
    };
    requestAnimationFrame(tick);
});
return (frames.length - 1) * 1000 / (frames[frames.length - 1] - frames[0]);
"""

IDLE_FRAMES = """
const frames = [];
await new Promise((resolve) => {
    const start = performance.now();
    const tick = (now) => {
        frames.push(now);
        if (now - start < 3000) requestAnimationFrame(tick); else resolve();
    };
    requestAnimationFrame(tick);
});
return (frames.length - 1) * 1000 / (frames[frames.length - 1] - frames[0]);
"""

WHOLE_PANE_DRAWS = """
const canvas = document.getElementById('picture2');
const context = canvas.getContext('2d');
const image = context.getImageData(0, 0, canvas.width, canvas.height);
const times = [];
for (let i = 0; i < 300; i++) {
    const start = performance.now();
    context.putImageData(image, 0, 0);
    times.push(performance.now() - start);
    if (i % 10 === 9) await new Promise((resolve) => requestAnimationFrame(resolve));
}
return times;
"""


def wait(condition, seconds, failure, every=0.05):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise SystemExit(f"measure_web: {failure}")
        time.sleep(every)


def page_download(driver, folder, format):
    """Seconds from the click on Download to the whole file in `folder`."""
    name = f"varcanza-sweep.{format}"
    (folder / name).unlink(missing_ok=True)
    driver.execute_script(
        "const choose = (id, value) => { const c = document.getElementById(id); c.value = value;"
        " c.dispatchEvent(new Event('change')); };"
        "choose('format', arguments[0]); choose('size', '720p');", format)
    start = time.monotonic()
    driver.execute_script("document.getElementById('download').click()")
    wait(lambda: (folder / name).exists(), 300, f"no {name}", every=0.01)
    return time.monotonic() - start, folder / name


def native_export(render, folder, format, seconds):
    """Seconds varcanza-render takes to write the same file."""
    out = folder / f"native.{format}"
    start = time.monotonic()
    subprocess.run([render, "export", "sweep", "--by-rows", "--size", "1280x720", "--fps", "30",
                    "--duration", f"{seconds:.6f}", "-o", str(out), "-y", "-q"], check=True)
    return time.monotonic() - start, out


def frame_count(path):
    return int(subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                               "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", str(path)],
                              check=True, capture_output=True, text=True).stdout.strip())


def measure_downloads(driver, folder, render):
    driver.execute_script(
        "const e = document.getElementById('effect'); e.value = 'sweep'; e.dispatchEvent(new Event('change'));"
        "const s = document.getElementById('speed'); s.value = '1'; s.dispatchEvent(new Event('change'));")
    # The run lasts as long as it does in the pane at 1x.
    steps = int(driver.execute_script("return document.getElementById('position').max"))
    seconds = steps / 52_000
    figures = {"sweep_seconds": seconds}
    for format in ("webm", "gif"):
        page, native = [], []
        for _ in range(DOWNLOAD_RUNS):
            took, page_file = page_download(driver, folder, format)
            page.append(took)
            took, native_file = native_export(render, folder, format, seconds)
            native.append(took)
        figures[format] = {
            "page_s": page, "native_s": native,
            "page_median_s": statistics.median(page), "native_median_s": statistics.median(native),
            "page_frames": frame_count(page_file), "native_frames": frame_count(native_file),
            "page_bytes": page_file.stat().st_size, "native_bytes": native_file.stat().st_size,
        }
    # The page plays the gallery (at 1/4, long enough) alone, then while a 1080p WebM is made.
    driver.execute_script(
        "const choose = (id, value) => { const c = document.getElementById(id); c.value = value;"
        " c.dispatchEvent(new Event('change')); };"
        "choose('speed', '0.25'); choose('format', 'webm'); choose('size', '1080p');"
        "document.getElementById('play').click();")
    figures["fps_playing"] = run_async(driver, PAGE_FPS, 3)
    driver.execute_script("document.getElementById('download').click();")
    figures["fps_while_downloading"] = run_async(driver, PAGE_FPS, 3)
    figures["download_still_running"] = not driver.execute_script("return document.getElementById('cancel').hidden")
    driver.execute_script("document.getElementById('cancel').click(); document.getElementById('play').click();")
    return figures


def show_files(folder):
    """Ten photos of 1600 x 1200, each of its own pattern, and 40 s of music."""
    photos = []
    for i in range(SHOW_PHOTOS):
        photo = folder / f"photo{i:02}.jpg"
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                        f"testsrc2=size=1600x1200:rate=1,hue=h={36 * i}", "-frames:v", "1", "-q:v", "3", str(photo)],
                       check=True)
        photos.append(photo)
    song = folder / "song.wav"
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=40",
                    "-ac", "2", "-ar", "48000", str(song)], check=True)
    return photos, song


def measure_show(driver, folder, render):
    photos, song = show_files(folder)
    driver.execute_script("document.querySelector('#show summary').click()")
    driver.find_element(By.ID, "show-pictures").send_keys("\n".join(str(p) for p in photos))
    driver.find_element(By.ID, "show-music").send_keys(str(song))
    wait(lambda: driver.execute_script(
        "return document.querySelectorAll('#show-list li').length === arguments[0]"
        " && document.querySelectorAll('#show-songs li').length === 1", SHOW_PHOTOS), 120, "the show's files never came")
    driver.execute_script(
        "const choose = (id, value) => { const c = document.getElementById(id); c.value = value;"
        " c.dispatchEvent(new Event('change')); };"
        "choose('show-size', '720p'); choose('show-fps', '30'); choose('show-format', 'webm');"
        "choose('show-hold', '3'); choose('show-transition', '1');")
    time.sleep(1)
    driver.execute_script("document.getElementById('show-play').click()")
    preview_fps = run_async(driver, PAGE_FPS, 3)
    driver.execute_script("document.getElementById('show-play').click()")
    page_file = folder / "varcanza-show.webm"
    start = time.monotonic()
    driver.execute_script("document.getElementById('show-download').click()")
    wait(lambda: page_file.exists(), 900, "no varcanza-show.webm", every=0.05)
    page_s = time.monotonic() - start
    native_file = folder / "native-show.webm"
    start = time.monotonic()
    subprocess.run([render, "slideshow", *map(str, photos), "--audio", str(song), "--size", "1280x720", "--fps", "30",
                    "--hold", "3", "--transition", "1", "-o", str(native_file), "-y", "-q"], check=True)
    native_s = time.monotonic() - start
    return {
        "page_s": page_s, "native_s": native_s, "ratio": page_s / native_s, "preview_fps": preview_fps,
        "page_frames": frame_count(page_file), "native_frames": frame_count(native_file),
        "page_bytes": page_file.stat().st_size, "native_bytes": native_file.stat().st_size,
    }


def main(site, render=None):
    site = Path(site).resolve()
    files = [p for p in site.rglob("*") if p.is_file() and p.suffix != ".jpg"]
    later = [p for p in files if p.relative_to(site).parts[0] in DOWNLOAD_FILES]
    weight = sum(p.stat().st_size for p in files if p not in later)
    download_weight = {str(p.relative_to(site)): p.stat().st_size for p in later}
    downloads = tempfile.TemporaryDirectory(prefix="varcanza-bench-")
    folder = Path(downloads.name)
    with downloads, serve(site) as (base, _), chromium(downloads=folder) as driver:
        driver.set_script_timeout(60)
        driver.get(base + "?measure")
        deadline = time.monotonic() + 15
        while not driver.execute_script("return document.body.dataset.ready === 'true'"):
            if time.monotonic() > deadline:
                raise SystemExit("measure_web: the page never became ready")
            time.sleep(0.05)
        idle_fps = run_async(driver, IDLE_FRAMES)
        whole_pane_ms = run_async(driver, WHOLE_PANE_DRAWS)

        driver.execute_script("performance.clearMeasures(); document.getElementById('start').click();")
        deadline = time.monotonic() + 60
        while driver.execute_script("return document.getElementById('start').disabled"):
            if time.monotonic() > deadline:
                raise SystemExit("measure_web: the demonstration never ended")
            time.sleep(0.2)
        frames = driver.execute_script(
            "return performance.getEntriesByName('varcanza-frame').map((e) => [e.startTime, e.duration]);")
        download = measure_downloads(driver, folder, render) if render else None
        show = measure_show(driver, folder, render) if render else None
    starts = [start for start, _ in frames]
    print(json.dumps({
        "weight_bytes": weight,
        "download_weight_bytes": download_weight,
        "download": download,
        "show": show,
        "idle_fps": idle_fps,
        "frames": len(frames),
        "demonstration_s": (starts[-1] - starts[0]) / 1000,
        "frame_work_ms": [duration for _, duration in frames],
        "whole_pane_ms": whole_pane_ms,
    }))


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    main(*sys.argv[1:])
