#!/usr/bin/python3
"""Measures the web page in headless Chromium while its demonstration plays.

- weight: the bytes of the built site without its two pictures;
- frames: the page's frames a second over the demonstration, beside the
  frames a second that the same browser gives an idle page (requestAnimationFrame
  alone, for 3 seconds, before the demonstration);
- work per frame: the page's own work in each frame (the effect steps and the
  drawing), timed by the page itself with performance.measure() when opened
  with ?measure, beside drawing a whole pane with putImageData, timed the same
  way 300 times.
Prints the raw figures as JSON on stdout.

Usage: measure_web.py SITE-FOLDER   (runs with Debian's python3, which has python3-selenium)
"""

import json
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "lib"))
from browser import chromium, run_async, serve  # noqa: E402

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


def main(site):
    site = Path(site).resolve()
    weight = sum(p.stat().st_size for p in site.iterdir() if p.is_file() and p.suffix != ".jpg")
    with serve(site) as (base, _), chromium() as driver:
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
    starts = [start for start, _ in frames]
    print(json.dumps({
        "weight_bytes": weight,
        "idle_fps": idle_fps,
        "frames": len(frames),
        "demonstration_s": (starts[-1] - starts[0]) / 1000,
        "frame_work_ms": [duration for _, duration in frames],
        "whole_pane_ms": whole_pane_ms,
    }))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
