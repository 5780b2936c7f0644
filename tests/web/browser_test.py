#!/usr/bin/python3
"""The web page in a real browser: serves the built site on 127.0.0.1 and
drives headless Chromium through one session, in order: the page at rest,
Info, the demonstration, a picture of one's own, the gallery.

Usage: browser_test.py SITE-FOLDER [SCREENSHOT-FOLDER]
With a screenshot folder, also saves what the page looks like at rest, during
the demonstration and in the gallery.
"""

import base64
import contextlib
import os
import struct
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


# The picture chosen in the test: 40 x 30, red on the left half, blue on the right.
OWN_WIDTH, OWN_HEIGHT = 40, 30
RED, BLUE, BACKGROUND = (255, 0, 0), (0, 0, 255), (0xEF, 0xEF, 0xEF)


class WebPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.stack = contextlib.ExitStack()
        cls.base, cls.requests = cls.stack.enter_context(serve(SITE))
        cls.driver = cls.stack.enter_context(chromium())
        cls.driver.set_script_timeout(30)
        cls.driver.get(cls.base)
        cls.wait_for(lambda: cls.driver.execute_script("return document.body.dataset.ready === 'true'"),
                     10, "the page never became ready")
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

    def test_1_page_at_rest_shows_the_window(self):
        # Every file the page asked for was there, the favicon among them. A
        # browser may ask for the favicon again and be told it has not changed.
        self.assertNoConsoleErrors()
        self.assertTrue(all(status in (200, 304) for _, _, status in self.requests), self.requests)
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
                    start: box('start'), info: box('info'), first: document.querySelector('main').firstElementChild.className,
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
        self.assertEqual(boxes["captions"], ["Avvia Conversione", "Info"])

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
        time.sleep(max(0.0, clicked + 0.5 - time.monotonic()))
        # Half a second into the first run, the curtain from the sides: both
        # edges show the upper picture, the middle still the lower one, and
        # the controls take no input.
        early = self.js("""
            const lower = kit.pane('picture2'), upper = kit.pane('picture1');
            return {left: kit.differ(lower, upper, 0, 10), right: kit.differ(lower, upper, 387, 397),
                    middle: kit.differ(lower, kit.lower, 190, 207),
                    enabled: [...document.querySelectorAll('button, input, select')]
                        .filter((c) => !c.disabled && !c.closest('dialog')).map((c) => c.id)};
        """)
        self.screenshot("demonstration.png")
        # Checked once it has ended, so that the tests after this one start from a page at rest.
        # Asked four times a second: each question costs the browser and its driver work.
        self.wait_for(lambda: self.js("return !document.getElementById('start').disabled"), 40,
                      "the demonstration never ended", every=0.25)
        elapsed = time.monotonic() - clicked
        self.assertEqual(early["left"], 0, "left edge pixels not yet the upper picture")
        self.assertEqual(early["right"], 0, "right edge pixels not yet the upper picture")
        self.assertEqual(early["middle"], 0, "middle pixels changed already")
        self.assertEqual(early["enabled"], [], "controls that take input while it plays")
        self.assertGreaterEqual(elapsed, 15)
        self.assertLessEqual(elapsed, 30)
        # Both pictures are loaded again after the last run.
        after = self.js("""
            return [kit.differ(kit.pane('picture1'), kit.upper, 0, 397), kit.differ(kit.pane('picture2'), kit.lower, 0, 397)];
        """)
        self.assertEqual(after, [0, 0])
        self.assertNoConsoleErrors()

    def test_4_own_picture_in_the_first_file_input_shows_above(self):
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "mia foto.png"
            path.write_bytes(png(OWN_WIDTH, OWN_HEIGHT, lambda x, y: RED if x < OWN_WIDTH // 2 else BLUE))
            self.driver.find_element(By.ID, "file1").send_keys(str(path))
            self.wait_for(lambda: self.js("return [...kit.pane('picture1').slice(0, 3)]") == list(RED), 5,
                          "the chosen picture never showed")
        result = self.js("""
            const [w, h, red, blue, background] = arguments;
            const upper = kit.pane('picture1');
            let wrong = 0;
            for (let y = 0; y < kit.H; y++) {
                for (let x = 0; x < kit.W; x++) {
                    const want = x >= w || y >= h ? background : x < w / 2 ? red : blue;
                    const i = 4 * (y * kit.W + x);
                    if (upper[i] !== want[0] || upper[i + 1] !== want[1] || upper[i + 2] !== want[2])
                        wrong++;
                }
            }
            return {wrong, lower: kit.differ(kit.pane('picture2'), kit.lower, 0, 397),
                    name: document.getElementById('picture1').getAttribute('aria-label')};
        """, OWN_WIDTH, OWN_HEIGHT, RED, BLUE, BACKGROUND)
        self.assertEqual(result["wrong"], 0, "pixels not the picture at its own size on the background")
        self.assertEqual(result["lower"], 0, "the lower pane changed")
        self.assertIn("mia foto.png", result["name"])
        # The picture was read in the page: the server saw nothing but the page's own files.
        site_files = {"/" + p.name for p in Path(SITE).iterdir()} | {"/"}
        self.assertEqual([r for r in self.requests if r[0] != "GET" or r[1] not in site_files], [])
        self.assertNoConsoleErrors()

    def test_5_gallery_plays_the_chosen_effect(self):
        Select(self.driver.find_element(By.ID, "effect")).select_by_visible_text("Scorrimento")
        self.driver.find_element(By.CSS_SELECTOR, "input[name='by-rows'][value='0']").click()
        Select(self.driver.find_element(By.ID, "speed")).select_by_visible_text("8×")
        self.assertEqual(self.js("return document.getElementById('position').max"), str(397 * 264))
        # Played from the keyboard, to the end.
        self.driver.find_element(By.ID, "play").send_keys(Keys.ENTER)
        self.wait_for(lambda: self.js("const p = document.getElementById('position'); return p.value === p.max"),
                      10, "the sweep never ended")
        self.screenshot("gallery.png")
        done = self.js("""
            return [kit.differ(kit.pane('picture2'), kit.pane('picture1'), 0, 397), document.getElementById('play').textContent];
        """)
        self.assertEqual(done, [0, "Riproduci"])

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


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    SITE = Path(sys.argv[1]).resolve()
    SCREENSHOTS = sys.argv[2] if len(sys.argv) == 3 else os.environ.get("VARCANZA_WEB_SCREENSHOTS")
    unittest.main(argv=[sys.argv[0], "-v"])
