#!/usr/bin/python3
"""The web page in a real browser: serves the built site on 127.0.0.1 and
drives headless Chromium. One session in English on a desktop-sized window,
in order: the page at rest, Info, the demonstration, pictures of one's own and
their fits, the gallery, downloads (decoded with ffmpeg), the link that keeps
the settings. A second on a phone-sized screen in Italian, the browser's
language: the layout, and the page opened from the disk.

Usage: browser_test.py SITE-FOLDER [SCREENSHOT-FOLDER]
With a screenshot folder, also saves what the page looks like at rest, during
the demonstration, in the gallery and on a phone.
"""

import base64
import contextlib
import os
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "lib"))
from browser import chromium, run_async, serve  # noqa: E402

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import Select  # noqa: E402

SITE = None
SCREENSHOTS = None
PICTURES = Path(__file__).resolve().parent.parent.parent / "app" / "resources" / "images"

# Helpers in the page. A reference is what a pane shows when it holds a
# picture: the picture at its own size from the top-left corner, cut off, on
# the panes' background.
KIT = r"""
window.kit = {
    W: 397,
    H: 263,
    pane(id) {
        return document.getElementById(id).getContext('2d').getImageData(0, 0, 397, 263).data;
    },
    async reference(name) {
        const bitmap = await createImageBitmap(await (await fetch(name)).blob());
        const canvas = new OffscreenCanvas(397, 263);
        const context = canvas.getContext('2d');
        context.fillStyle = '#efefef';
        context.fillRect(0, 0, 397, 263);
        context.drawImage(bitmap, 0, 0);
        return context.getImageData(0, 0, 397, 263).data;
    },
    // How many pixels in columns x0 .. x1 - 1 and rows y0 .. y1 - 1 differ.
    differ(a, b, x0, x1, y0 = 0, y1 = 263) {
        let count = 0;
        for (let y = y0; y < y1; y++) {
            for (let x = x0; x < x1; x++) {
                const i = 4 * (y * 397 + x);
                if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] || a[i + 3] !== b[i + 3])
                    count++;
            }
        }
        return count;
    },
};
kit.upper = await kit.reference('02.jpg');
kit.lower = await kit.reference('01.jpg');
"""


def png(width, height, pixel):
    """A PNG file's bytes: RGB, each pixel from pixel(x, y)."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


# The pictures chosen in the tests: 40 x 30 for the lower pane, and a wide
# one for the upper, red on the left half and blue on the right.
OWN_WIDTH, OWN_HEIGHT = 40, 30
WIDE_WIDTH, WIDE_HEIGHT = 80, 20
RED, BLUE, BACKGROUND = (255, 0, 0), (0, 0, 255), (0xEF, 0xEF, 0xEF)


def frames(path, width, height):
    """Every frame of a file as ffmpeg decodes it: RGB bytes, one string a frame."""
    data = subprocess.run(["ffmpeg", "-v", "error", "-i", str(path), "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          check=True, capture_output=True).stdout
    size = width * height * 3
    if not data or len(data) % size:
        raise AssertionError(f"{path.name}: {len(data)} bytes of frames, not a whole number of {width}x{height}")
    return [data[i:i + size] for i in range(0, len(data), size)]


def covered(picture, width, height):
    """A picture scaled by ffmpeg to cover width x height, the overflow cut equally from both sides."""
    return subprocess.run(
        ["ffmpeg", "-v", "error", "-i", str(picture), "-vf",
         f"scale={width}:{height}:force_original_aspect_ratio=increase:flags=bicubic,crop={width}:{height}",
         "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
        check=True, capture_output=True).stdout


def far_pixels(a, b, threshold=40):
    """The share of pixels of two RGB frames that differ by more than
    `threshold` on average over their channels: what a lossy file keeps near,
    and a pixel from the wrong picture does not."""
    far = 0
    for i in range(0, len(a), 3):
        if abs(a[i] - b[i]) + abs(a[i + 1] - b[i + 1]) + abs(a[i + 2] - b[i + 2]) > 3 * threshold:
            far += 1
    return far / (len(a) // 3)


class Session(unittest.TestCase):
    """One browser session over the served site for a whole class of tests."""
    WIDTH, HEIGHT, LANGUAGE, QUERY, MOBILE = 1000, 800, None, "", False

    @classmethod
    def setUpClass(cls):
        cls.stack = contextlib.ExitStack()
        cls.downloads = Path(cls.stack.enter_context(tempfile.TemporaryDirectory(prefix="varcanza-downloads-")))
        cls.base, cls.requests = cls.stack.enter_context(serve(SITE))
        cls.driver = cls.stack.enter_context(
            chromium(cls.WIDTH, cls.HEIGHT, language=cls.LANGUAGE, downloads=cls.downloads))
        cls.driver.set_script_timeout(30)
        if cls.MOBILE:
            cls.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": cls.WIDTH, "height": cls.HEIGHT, "deviceScaleFactor": 1, "mobile": True})
        cls.open(cls.base + cls.QUERY)

    @classmethod
    def open(cls, address):
        cls.driver.get(address)
        cls.wait_for(lambda: cls.driver.execute_script("return document.body.dataset.ready === 'true'"),
                     # Machines running other work beside the tests load it slowly.
                     30, "the page never became ready")
        run_async(cls.driver, KIT)

    @classmethod
    def tearDownClass(cls):
        cls.stack.close()

    @staticmethod
    def wait_for(condition, seconds, failure, every=0.05):
        deadline = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError(failure)
            time.sleep(every)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def screenshot(self, name):
        if SCREENSHOTS:
            self.js("document.activeElement?.blur()")
            self.driver.save_screenshot(str(Path(SCREENSHOTS) / name))

    def assertNoConsoleErrors(self):
        entries = self.driver.get_log("browser")
        errors = [entry["message"] for entry in entries if entry["level"] == "SEVERE"]
        self.assertEqual(errors, [], "console errors")

    def choose(self, control, value):
        """Chooses a value of a select, as a user does."""
        Select(self.driver.find_element(By.ID, control)).select_by_value(value)


class WebPage(Session):
    QUERY = "?lang=en"

    def test_1_page_at_rest_shows_the_window(self):
        # Every file the page asked for was there, the favicon among them. A
        # browser may ask for the favicon again and be told it has not changed.
        self.assertNoConsoleErrors()
        self.assertTrue(all(status in (200, 304) for _, _, status in self.requests), self.requests)
        # Nothing of a download's is loaded before one starts.
        self.assertEqual([path for _, path, _ in self.requests if "encoders/" in path or "worker" in path], [])
        icon = run_async(self.driver, """
            const response = await fetch(document.querySelector('link[rel="icon"]').href);
            const bytes = new Uint8Array(await response.arrayBuffer());
            return [response.status, response.headers.get('content-type'), [...bytes.slice(1, 4)]];
        """)
        self.assertEqual(icon, [200, "image/png", list(b"PNG")], "the favicon")

        # The window's geometry, relative to its client area.
        boxes = self.js("""
            const client = document.querySelector('.client').getBoundingClientRect();
            const box = (id) => {
                const r = document.getElementById(id).getBoundingClientRect();
                return [r.left - client.left, r.top - client.top, r.width, r.height];
            };
            return {client: [client.width, client.height], picture1: box('picture1'), picture2: box('picture2'),
                    start: box('start'), info: box('info'), first: document.querySelector('main section').className,
                    order: [...document.querySelectorAll('canvas')].map((c) => c.id),
                    names: [...document.querySelectorAll('canvas')].map((c) => c.getAttribute('aria-label')),
                    captions: [document.getElementById('start').textContent, document.getElementById('info').textContent]};
        """)
        self.assertEqual(boxes["first"], "window")
        self.assertEqual(boxes["client"], [511, 544])
        self.assertEqual(boxes["picture1"], [0, 0, 401, 267])
        self.assertEqual(boxes["picture2"], [0, 272, 401, 267])
        self.assertEqual(boxes["start"], [408, 8, 97, 33])
        self.assertEqual(boxes["info"], [408, 40, 97, 33])
        self.assertEqual(boxes["order"], ["picture1", "picture2"])
        self.assertTrue(all(boxes["names"]), boxes["names"])
        # The window's replica keeps its Italian captions; the page around it is in English.
        self.assertEqual(boxes["captions"], ["Avvia Conversione", "Info"])
        words = self.js("""
            return {lang: document.documentElement.lang, title: document.getElementById('gallery-title').textContent,
                    download: document.getElementById('download').textContent,
                    effects: [...document.getElementById('effect').options].map((o) => [o.value, o.textContent])};
        """)
        self.assertEqual(words["lang"], "en")
        self.assertEqual(words["title"], "Try an effect")
        self.assertEqual(words["download"], "Download")
        # The effect menu is the catalogue's, by name.
        self.assertEqual([value for value, _ in words["effects"]], ["sweep", "interlace", "quadrant", "curtain", "split", "dissolve", "crossfade"])
        self.assertEqual(words["effects"][0][1], "Sweep")

        # Each pane shows its picture, and not the other one.
        shown = self.js("""
            const upper = kit.pane('picture1'), lower = kit.pane('picture2');
            return [kit.differ(upper, kit.upper, 0, 397), kit.differ(lower, kit.lower, 0, 397),
                    kit.differ(upper, kit.lower, 0, 397)];
        """)
        self.assertEqual(shown[:2], [0, 0], "pixels that differ from 02.jpg above and 01.jpg below")
        self.assertGreater(shown[2], 397 * 263 // 2, "the upper pane looks like 01.jpg")
        self.screenshot("rest.png")

    def test_2_info_shows_the_message(self):
        self.driver.find_element(By.ID, "info").click()
        dialog = self.driver.find_element(By.ID, "info-dialog")
        self.assertTrue(self.js("return arguments[0].open", dialog))
        self.assertEqual(self.driver.find_element(By.ID, "info-title").text, "Informazioni")
        self.assertEqual(self.js("return document.getElementById('info-text').textContent").split("\n"), [
            "Questo progetto mostra come è possibile dare un effetto di varcanza tra due immagini.",
            "Creato da Zorvedo Zorvedo.",
            "E.Mail: zorvedo@example.com  o zorvedo@example.org",
        ])
        # Escape closes it, as it does a message box.
        dialog.send_keys(Keys.ESCAPE)
        self.wait_for(lambda: not self.js("return arguments[0].open", dialog), 2, "Escape left Info open")

    def test_3_demonstration_plays_at_the_windows_pace(self):
        start = self.driver.find_element(By.ID, "start")
        clicked = time.monotonic()
        start.click()
        # A quarter into the first run, the curtain from the sides: both edges
        # show the upper picture, the middle still the lower one, and the
        # controls take no input. Looked at as soon as the run is that far,
        # however busy the machine.
        look = """
            const position = document.getElementById('position');
            const share = Number(position.value) / Number(position.max);
            if (share < 0.25)
                return null;
            const lower = kit.pane('picture2'), upper = kit.pane('picture1');
            return {share, run: document.getElementById('progress').textContent.split(':')[0],
                    left: kit.differ(lower, upper, 0, 10), right: kit.differ(lower, upper, 387, 397),
                    middle: kit.differ(lower, kit.lower, 190, 207),
                    enabled: [...document.querySelectorAll('button, input, select')]
                        .filter((c) => !c.disabled && !c.hidden && !c.closest('dialog')).map((c) => c.id)};
        """
        early = None

        def looked():
            nonlocal early
            early = self.js(look)
            return early is not None

        self.wait_for(looked, 20, "the first run never went a quarter of its way", every=0.02)
        self.screenshot("demonstration.png")
        # Checked once it has ended, so that the tests after this one start from a page at rest.
        # Asked four times a second: each question costs the browser and its driver work.
        self.wait_for(lambda: self.js("return !document.getElementById('start').disabled"), 120,
                      "the demonstration never ended", every=0.25)
        elapsed = time.monotonic() - clicked
        self.assertEqual(early["run"], "Demonstration, effect 1 of 7", early)
        self.assertLess(early["share"], 0.75, "looked too late to tell the middle")
        self.assertEqual(early["left"], 0, "left edge pixels not yet the upper picture")
        self.assertEqual(early["right"], 0, "right edge pixels not yet the upper picture")
        self.assertEqual(early["middle"], 0, "middle pixels changed already")
        self.assertEqual(early["enabled"], [], "controls that take input while it plays")
        # The seven runs at the window's pace take 15 s at least; a busy machine only makes them longer.
        self.assertGreaterEqual(elapsed, 15)
        # Both pictures are loaded again after the last run.
        after = self.js("""
            return [kit.differ(kit.pane('picture1'), kit.upper, 0, 397), kit.differ(kit.pane('picture2'), kit.lower, 0, 397)];
        """)
        self.assertEqual(after, [0, 0])
        self.assertNoConsoleErrors()

    def test_4_own_picture_is_placed_by_the_fit(self):
        # A wide picture, red on the left half and blue on the right, in the upper pane.
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "mia foto.png"
            path.write_bytes(png(WIDE_WIDTH, WIDE_HEIGHT, lambda x, y: RED if x < WIDE_WIDTH // 2 else BLUE))
            self.driver.find_element(By.ID, "file1").send_keys(str(path))
            self.wait_for(lambda: self.js("return document.getElementById('picture1').getAttribute('aria-label')")
                          .endswith("mia foto.png"), 5, "the chosen picture never showed")
        # Rows in which every pixel is the background, none is, or only the
        # picture's own columns are not; and what each corner shows.
        cases = {
            # Scaled to 1052 x 263 and cut to the middle 397 columns: the
            # picture to every corner, red on the left, blue on the right.
            "cover": {"background_rows": [], "picture_rows": [0, 131, 262],
                      "corners": [RED, BLUE, RED, BLUE]},
            # Scaled to 397 x 99 from row 82: bands of background above and below.
            "contain": {"background_rows": [0, 81, 181, 262], "picture_rows": [82, 131, 180],
                        "corners": [BACKGROUND] * 4},
            # At its own size from the top-left corner.
            "none": {"background_rows": [WIDE_HEIGHT, 262], "picture_rows": [], "own_rows": [0, WIDE_HEIGHT - 1],
                     "corners": [RED, BACKGROUND, BACKGROUND, BACKGROUND]},
        }
        for fit, want in cases.items():
            with self.subTest(fit=fit):
                self.choose("fit", fit)
                got = self.js("""
                    const upper = kit.pane('picture1');
                    const at = (x, y) => [...upper.slice(4 * (y * kit.W + x), 4 * (y * kit.W + x) + 3)];
                    const background = (x, y) => at(x, y).join() === arguments[0].join();
                    const count = (y, x0 = 0, x1 = kit.W) => { let n = 0; for (let x = x0; x < x1; x++) n += background(x, y); return n; };
                    return {rows: Object.fromEntries([...Array(kit.H).keys()].map((y) => [y, count(y)])),
                            own: Object.fromEntries([0, arguments[2] - 1].map((y) => [y, count(y, 0, arguments[1])])),
                            corners: [at(0, 0), at(kit.W - 1, 0), at(0, kit.H - 1), at(kit.W - 1, kit.H - 1)],
                            lower: kit.differ(kit.pane('picture2'), kit.lower, 0, 397)};
                """, BACKGROUND, WIDE_WIDTH, WIDE_HEIGHT)
                self.assertEqual(got["corners"], [list(c) for c in want["corners"]])
                for row in want["background_rows"]:
                    self.assertEqual(got["rows"][str(row)], 397, f"row {row} not all background")
                for row in want["picture_rows"]:
                    self.assertEqual(got["rows"][str(row)], 0, f"background in row {row}")
                for row in want.get("own_rows", []):
                    self.assertEqual((got["own"][str(row)], got["rows"][str(row)]), (0, 397 - WIDE_WIDTH), f"row {row}")
                self.assertEqual(got["lower"], 0, "the lower pane changed")
        self.choose("fit", "cover")
        self.assertIn("mia foto.png", self.js("return document.getElementById('picture1').getAttribute('aria-label')"))
        # The picture was read in the page: the server saw nothing but the page's own files.
        site_files = {"/" + p.name for p in Path(SITE).iterdir()} | {"/"}
        self.assertEqual([r for r in self.requests if r[0] != "GET" or r[1].split("?")[0] not in site_files], [])
        self.assertNoConsoleErrors()

    def test_5_gallery_plays_the_chosen_effect(self):
        self.choose("effect", "sweep")
        self.driver.find_element(By.CSS_SELECTOR, "input[name='option-by-rows'][value='0']").click()
        self.choose("speed", "8")
        self.assertEqual(self.js("return document.getElementById('position').max"), str(397 * 264))
        # Played from the keyboard, to the end.
        self.driver.find_element(By.ID, "play").send_keys(Keys.ENTER)
        self.wait_for(lambda: self.js("const p = document.getElementById('position'); return p.value === p.max"),
                      10, "the sweep never ended")
        self.screenshot("gallery.png")
        done = self.js("""
            return [kit.differ(kit.pane('picture2'), kit.pane('picture1'), 0, 397), document.getElementById('play').textContent];
        """)
        self.assertEqual(done, [0, "Play"])

        # Back to the end of column 9 (each column is 263 pixels and one step
        # just below), then one step on: the top pixel of column 10.
        self.js("const p = document.getElementById('position'); p.value = arguments[0];"
                "p.dispatchEvent(new Event('input'));", 10 * 264)
        self.driver.find_element(By.ID, "step").click()
        seek = self.js("""
            const lower = kit.pane('picture2'), upper = kit.pane('picture1');
            return {columns: kit.differ(lower, upper, 0, 10), top: kit.differ(lower, upper, 10, 11, 0, 1),
                    rest: kit.differ(lower, kit.lower, 10, 397, 1, 263) + kit.differ(lower, kit.lower, 11, 397, 0, 1),
                    position: document.getElementById('position').value,
                    progress: document.getElementById('progress').textContent};
        """)
        self.assertEqual((seek["columns"], seek["top"], seek["rest"]), (0, 0, 0), seek)
        self.assertEqual(seek["position"], str(10 * 264 + 1))
        self.assertIn("x 10, y 0", seek["progress"])
        self.assertNoConsoleErrors()

    def test_5b_softness_fades_the_edge_and_a_crossfade_mixes(self):
        self.choose("effect", "sweep")
        soften = """
            const control = document.getElementById('softness');
            control.value = arguments[0];
            control.dispatchEvent(new Event('input'));
            return document.getElementById('softness-value').textContent;
        """
        seek = """
            const p = document.getElementById('position');
            p.value = arguments[0];
            p.dispatchEvent(new Event('input'));
        """
        # Pixels neither of the lower picture nor of the upper pane's: mixed.
        mixed = """
            const pane = kit.pane('picture2'), upper = kit.pane('picture1');
            let count = 0;
            for (let i = 0; i < pane.length; i += 4) {
                const same = (picture) => pane[i] === picture[i] && pane[i + 1] === picture[i + 1] && pane[i + 2] === picture[i + 2];
                count += !same(kit.lower) && !same(upper);
            }
            return count;
        """
        self.assertEqual(self.js(soften, "0.5"), "50%")
        steps = int(self.js("return document.getElementById('position').max"))
        self.js(seek, steps // 2)
        self.assertGreater(self.js(mixed), 397 * 263 // 4, "no soft edge half-way")
        self.screenshot("soft.png")
        # Hard again at the same step: not a pixel mixed.
        self.js(soften, "0")
        self.assertEqual(self.js(mixed), 0)
        self.js(seek, steps)
        self.assertEqual(self.js("return kit.differ(kit.pane('picture2'), kit.pane('picture1'), 0, 397)"), 0)

        # A crossfade half-way is the even mix of the two pictures, within a level.
        self.choose("effect", "crossfade")
        steps = int(self.js("return document.getElementById('position').max"))
        self.assertEqual(steps, 397 * 263)
        self.js(seek, steps // 2)
        worst = self.js("""
            const pane = kit.pane('picture2'), upper = kit.pane('picture1');
            let worst = 0;
            for (let i = 0; i < pane.length; i++) {
                if (i % 4 !== 3)
                    worst = Math.max(worst, Math.abs(pane[i] - (kit.lower[i] + upper[i]) / 2));
            }
            return worst;
        """)
        self.assertLessEqual(worst, 1)
        self.assertIn("softness=0", self.js("return location.href"))
        self.assertNoConsoleErrors()

    def test_6_picture_dropped_on_the_lower_pane_shows_there(self):
        picture = base64.b64encode(png(OWN_WIDTH, OWN_HEIGHT, lambda x, y: BLUE)).decode()
        self.js("""
            const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
            const transfer = new DataTransfer();
            transfer.items.add(new File([bytes], 'trascinata.png', {type: 'image/png'}));
            const pane = document.getElementById('picture2');
            for (const type of ['dragenter', 'dragover', 'drop'])
                pane.dispatchEvent(new DragEvent(type, {dataTransfer: transfer, bubbles: true, cancelable: true}));
        """, picture)
        self.wait_for(lambda: self.js("return [...kit.pane('picture2').slice(0, 3)]") == list(BLUE), 5,
                      "the dropped picture never showed")
        names = self.js("return [...document.querySelectorAll('canvas')].map((c) => c.getAttribute('aria-label'))")
        self.assertIn("trascinata.png", names[1])
        self.assertIn("mia foto.png", names[0])
        self.assertNoConsoleErrors()

    def test_7_downloads_decode_from_the_lower_picture_to_the_upper(self):
        self.driver.find_element(By.ID, "original").click()
        self.wait_for(lambda: self.js("return kit.differ(kit.pane('picture2'), kit.lower, 0, 397) === 0"), 5,
                      "the original pictures never came back")
        self.choose("effect", "curtain")
        self.choose("speed", "8")
        # GIF at the upper picture's own size (02.jpg, 400 x 296), WebM at 720p;
        # both pictures covered to the size.
        for format, size, width, height in [("gif", "own", 400, 296), ("webm", "720p", 1280, 720)]:
            with self.subTest(format=format):
                self.choose("format", format)
                self.choose("size", size)
                for old in self.downloads.iterdir():
                    old.unlink()
                self.driver.find_element(By.ID, "download").click()
                name = f"varcanza-curtain.{format}"
                # Chromium writes the file under another name and gives it its own when it is whole.
                self.wait_for(lambda: self.js("return document.getElementById('cancel').hidden"), 60,
                              "the download never ended", every=0.2)
                self.wait_for(lambda: (self.downloads / name).exists(), 10,
                              f"no {name}: " + self.js("return document.getElementById('download-status').textContent"))
                decoded = frames(self.downloads / name, width, height)
                self.assertGreater(len(decoded), 2)
                lower, upper = (covered(PICTURES / p, width, height) for p in ("01.jpg", "02.jpg"))
                first, last = decoded[0], decoded[-1]
                # A lossy file is near its picture, and far from the other one.
                for frame, want, other, what in [(first, lower, upper, "first frame 01.jpg"),
                                                 (last, upper, lower, "last frame 02.jpg")]:
                    near, far = far_pixels(frame, want), far_pixels(frame, other)
                    self.assertLess(near, 0.01, f"{format}: {what}: {near:.1%} of the pixels far from it")
                    self.assertGreater(far, 0.3, f"{format}: {what}: as near the other picture")
                status = self.js("return document.getElementById('download-status').textContent")
                self.assertIn(name, status)
        self.assertTrue(any("encoders/gifenc" in path for _, path, _ in self.requests))

        # A crossfade's GIF is made of whole mixed frames: half-way, near the
        # even mix of the two pictures and far from either.
        self.choose("effect", "crossfade")
        self.choose("format", "gif")
        self.choose("size", "720p")
        for old in self.downloads.iterdir():
            old.unlink()
        self.driver.find_element(By.ID, "download").click()
        self.wait_for(lambda: self.js("return document.getElementById('cancel').hidden"), 60,
                      "the crossfade's download never ended", every=0.2)
        self.wait_for(lambda: (self.downloads / "varcanza-crossfade.gif").exists(), 10, "no varcanza-crossfade.gif")
        decoded = frames(self.downloads / "varcanza-crossfade.gif", 1280, 720)
        lower, upper = (covered(PICTURES / p, 1280, 720) for p in ("01.jpg", "02.jpg"))
        mix = bytes((a + b + 1) // 2 for a, b in zip(lower, upper))
        middle = decoded[(len(decoded) - 1) // 2]
        for frame, want, what in [(decoded[0], lower, "first"), (middle, mix, "middle"), (decoded[-1], upper, "last")]:
            self.assertLess(far_pixels(frame, want), 0.01, f"crossfade GIF: the {what} frame is far from its picture")
        self.assertGreater(far_pixels(middle, lower), 0.1, "the middle frame is the lower picture")
        self.assertGreater(far_pixels(middle, upper), 0.1, "the middle frame is the upper picture")

        # A long download, cancelled once it has begun: the page is ready for the next.
        self.choose("size", "1080p")
        self.choose("speed", "0.25")
        for old in self.downloads.iterdir():
            old.unlink()
        self.driver.find_element(By.ID, "download").click()
        self.wait_for(lambda: self.js("return document.getElementById('download-progress').value > 0"), 30,
                      "no progress")
        self.driver.find_element(By.ID, "cancel").click()
        after = self.js("""
            const $ = (id) => document.getElementById(id);
            return [$('download-status').textContent, $('download').disabled, $('cancel').hidden, $('download-progress').hidden];
        """)
        self.assertEqual(after, ["Download cancelled.", False, True, True])
        self.assertNoConsoleErrors()

    def test_8_the_link_keeps_the_settings(self):
        self.choose("effect", "interlace")
        self.driver.find_element(By.CSS_SELECTOR, "input[name='option-by-rows'][value='0']").click()
        passes = self.driver.find_element(By.CSS_SELECTOR, "input[data-option='passes']")
        passes.send_keys(Keys.CONTROL, "a")
        passes.send_keys("3", Keys.TAB)
        self.choose("speed", "2")
        self.choose("easing", "ease-in")
        self.choose("fit", "contain")
        self.choose("format", "webm")
        self.choose("size", "1080p")
        self.js("""
            const control = document.getElementById('softness');
            control.value = '0.35';
            control.dispatchEvent(new Event('input'));
        """)
        link = self.js("return location.href")
        steps = self.js("return document.getElementById('position').max")
        for part in ["effect=interlace,passes=3,by-rows=0", "speed=2", "easing=ease-in", "fit=contain", "format=webm",
                     "size=1080p", "softness=0.35", "lang=en"]:
            self.assertIn(part, link)
        self.choose("effect", "split")
        self.assertIn("effect=split", self.js("return location.href"))

        self.open(link)
        restored = self.js("""
            const value = (id) => document.getElementById(id).value;
            return [value('effect'), document.querySelector("input[data-option='passes']").value,
                    document.querySelector("input[name='option-by-rows']:checked").value,
                    value('speed'), value('easing'), value('fit'), value('format'), value('size'),
                    value('softness'), document.documentElement.lang, document.getElementById('position').max];
        """)
        # The run is the one chosen by hand: as many steps.
        self.assertEqual(restored, ["interlace", "3", "0", "2", "ease-in", "contain", "webm", "1080p", "0.35", "en",
                                    steps])

        # A link with an effect the page does not know opens on the page's
        # first effect, and says which.
        self.open(self.base + "?lang=en&effect=wobble&speed=4")
        self.assertEqual(self.js("return [document.getElementById('effect').value, document.getElementById('speed').value]"),
                         ["curtain", "4"])
        note = self.js("return document.getElementById('message').textContent")
        self.assertIn("wobble", note)
        self.assertIn("showing “Curtain”", note)
        self.assertNoConsoleErrors()


class Phone(Session):
    """A phone's screen, 400 CSS pixels wide, in Italian: the browser's language."""
    WIDTH, HEIGHT, LANGUAGE, MOBILE = 400, 800, "it", True

    def test_page_fits_the_screen_in_italian(self):
        for width in (400, 360):
            with self.subTest(width=width):
                self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": width, "height": self.HEIGHT, "deviceScaleFactor": 1, "mobile": True})
                layout = self.js("""
                    const box = (id) => document.getElementById(id).getBoundingClientRect();
                    return {width: innerWidth, scroll: document.documentElement.scrollWidth,
                            start: [box('start').left, box('start').right], startTop: box('start').top,
                            picture2Bottom: box('picture2').bottom,
                            lang: document.documentElement.lang, download: document.getElementById('download').textContent,
                            captions: [document.getElementById('start').textContent, document.getElementById('info').textContent]};
                """)
                self.assertEqual(layout["width"], width)
                self.assertLessEqual(layout["scroll"], width, "the page scrolls sideways")
                self.assertGreaterEqual(layout["start"][0], 0)
                self.assertLessEqual(layout["start"][1], width, "Start is off screen")
                self.assertGreaterEqual(layout["startTop"], layout["picture2Bottom"], "Start is not under the pictures")
                self.assertEqual((layout["lang"], layout["download"]), ("it", "Scarica"))
                self.assertEqual(layout["captions"], ["Avvia Conversione", "Info"])
        self.screenshot("phone.png")

        # The play controls scrolled up into view, and used, and the page
        # scrolled to its end: both panes stay whole on the screen.
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 400, "height": self.HEIGHT, "deviceScaleFactor": 1, "mobile": True})
        for control in ("play", "position", "softness", "download"):
            with self.subTest(control=control):
                if control == "download":
                    self.js("scrollTo(0, document.documentElement.scrollHeight)")
                else:
                    self.js("document.getElementById(arguments[0]).scrollIntoView({block: 'center'})", control)
                if control == "play":
                    self.driver.find_element(By.ID, "play").click()
                view = self.js("""
                    const box = (id) => document.getElementById(id).getBoundingClientRect();
                    return {scrolled: scrollY, height: innerHeight, control: [box(arguments[0]).top, box(arguments[0]).bottom],
                            panes: ['picture1', 'picture2'].map((id) => [box(id).top, box(id).bottom])};
                """, control)
                self.assertGreater(view["scrolled"], 0, "the page did not scroll")
                for top, bottom in view["panes"]:
                    self.assertGreaterEqual(top, 0, view)
                    self.assertLessEqual(bottom, view["height"], view)
                # The control itself is not under the window.
                self.assertGreaterEqual(view["control"][0], view["panes"][1][1], view)
                self.assertLessEqual(view["control"][1], view["height"], view)
        self.screenshot("phone-controls.png")
        self.assertNoConsoleErrors()

    def test_page_from_the_disk_says_how_to_open_it(self):
        for query, words in [("", "Aprila tramite un server web"), ("?lang=en", "Open it through a web server")]:
            with self.subTest(query=query):
                self.driver.get((Path(SITE) / "index.html").as_uri() + query)
                self.wait_for(lambda: not self.js("return document.getElementById('disk-note').hidden"), 5,
                              "no note")
                note = self.js("""
                    const note = document.getElementById('disk-note');
                    return [note.textContent, note.getBoundingClientRect().top];
                """)
                self.assertIn(words, note[0])
                self.assertIn("./scripts/web --serve", note[0])
                self.assertLess(note[1], 50, "the note is not at the top")
        self.open(self.base)


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    SITE = Path(sys.argv[1]).resolve()
    SCREENSHOTS = sys.argv[2] if len(sys.argv) == 3 else os.environ.get("VARCANZA_WEB_SCREENSHOTS")
    unittest.main(argv=[sys.argv[0], "-v"])
