#!/usr/bin/python3
"""The page's show maker in a real browser, through the page's own inputs:
pictures chosen at once come in the order taken (EXIF dates), move and go;
three pictures and a song give a WebM (and an MP4 where the browser encodes
H.264) that ffprobe reads with a video and an audio stream of the show's
length, and a GIF; each setting changes the frames or the music as it
should; a click track gives the beats varcanza-render beats finds; a
dropped folder keeps the order taken; a HEIC picture shows upright; the
controls read in Italian; the first load stays small, with nothing of the
show maker's loaded before it is used.

Usage: show_test.py SITE-FOLDER [VARCANZA-RENDER] [TEST...]
Without varcanza-render, the beats are not compared.
"""

import json
import math
import struct
import subprocess
import sys
import tempfile
import unittest
import wave
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import browser_test  # noqa: E402
from browser_test import Session, png  # noqa: E402
from browser import run_async  # noqa: E402

from selenium.webdriver.common.by import By  # noqa: E402

RENDER = None
# The first load's bytes at most, without the two pictures.
FIRST_LOAD_MOST = 250_000
# The pictures: 64 x 48, each of one colour.
WIDTH, HEIGHT = 64, 48
COLOURS = {"red": (220, 30, 30), "green": (30, 200, 40), "blue": (30, 40, 220)}


def exif_segment(taken, orientation=None):
    """An APP1 EXIF segment: DateTimeOriginal `taken` ("2020:05:01 10:00:00")
    in the EXIF directory, and the orientation when given, big-endian."""
    entries0 = [(0x8769, 4, 1, None)]  # the EXIF directory's offset, filled below
    if orientation is not None:
        entries0.insert(0, (0x0112, 3, 1, orientation))
    date = taken.encode() + b"\0"
    ifd0_size = 2 + 12 * len(entries0) + 4
    exif_at = 8 + ifd0_size
    exif_size = 2 + 12 + 4
    date_at = exif_at + exif_size
    body = b"MM\0\x2a" + struct.pack(">I", 8) + struct.pack(">H", len(entries0))
    for tag, kind, count, value in entries0:
        if tag == 0x8769:
            body += struct.pack(">HHII", tag, kind, count, exif_at)
        else:
            body += struct.pack(">HHIHH", tag, kind, count, value, 0)
    body += struct.pack(">I", 0)
    body += struct.pack(">H", 1) + struct.pack(">HHII", 0x9003, 2, len(date), date_at) + struct.pack(">I", 0)
    body += date
    payload = b"Exif\0\0" + body
    return b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload


def jpeg(path, pixel, width=WIDTH, height=HEIGHT, taken=None, orientation=None):
    """A JPEG made by ffmpeg from pixel(x, y), with an EXIF segment when asked."""
    source = path.with_suffix(".png")
    source.write_bytes(png(width, height, pixel))
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", str(source), "-q:v", "2", str(path)], check=True)
    source.unlink()
    if taken:
        data = path.read_bytes()
        path.write_bytes(data[:2] + exif_segment(taken, orientation) + data[2:])
    return path


def click_track(path, seconds, bpm=120, first=0.25, rate=44100):
    """A WAV of short clicks every beat, 16-bit mono."""
    samples = [0] * int(seconds * rate)
    beat = 0
    while first + beat * 60 / bpm < seconds - 0.05:
        at = int((first + beat * 60 / bpm) * rate)
        for i in range(400):
            if at + i < len(samples):
                samples[at + i] = int(20000 * math.sin(i * 0.35) * (1 - i / 400))
        beat += 1
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(struct.pack(f"<{len(samples)}h", *samples))
    return path


def probe(path):
    """ffprobe's streams and duration of a file."""
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries",
                          "stream=codec_type,codec_name,width,height,duration:format=duration", "-of", "json", str(path)],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def first_frame(path, width, height):
    data = subprocess.run(["ffmpeg", "-v", "error", "-i", str(path), "-frames:v", "1", "-f", "rawvideo",
                           "-pix_fmt", "rgb24", "-"], check=True, capture_output=True).stdout
    assert len(data) == width * height * 3, len(data)
    return data


def mean_colour(frame):
    count = len(frame) // 3
    return tuple(round(sum(frame[c::3]) / count) for c in range(3))


class ShowMaker(Session):
    QUERY = "?lang=en"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.files = Path(tempfile.mkdtemp(prefix="varcanza-show-"))
        # Named in one order, taken in another: green first, then blue, then red.
        cls.pictures = [
            jpeg(cls.files / "a.jpg", lambda x, y: COLOURS["red"], taken="2021:03:01 09:00:00"),
            jpeg(cls.files / "b.jpg", lambda x, y: COLOURS["green"], taken="2019:07:14 18:30:00"),
            jpeg(cls.files / "c.jpg", lambda x, y: COLOURS["blue"], taken="2020:01:02 08:15:00"),
        ]

    def open_show(self):
        if not self.js("return document.getElementById('show').open"):
            self.driver.find_element(By.CSS_SELECTOR, "#show summary").click()

    def names(self):
        return self.js("return [...document.querySelectorAll('#show-list .show-name')].map((e) => e.textContent)")

    def remove_all(self):
        self.js("""
            let remove;
            while ((remove = document.querySelector("#show-list button[aria-label^='Remove']")))
                remove.click();
        """)

    def set_number(self, control, value):
        self.js("""
            const control = document.getElementById(arguments[0]);
            control.value = arguments[1];
            control.dispatchEvent(new Event('change'));
        """, control, str(value))

    def download(self, format, name):
        self.choose("show-format", format)
        for old in self.downloads.iterdir():
            old.unlink()
        self.driver.find_element(By.ID, "show-download").click()
        self.wait_for(lambda: (self.downloads / name).exists()
                      or "could not" in self.js("return document.getElementById('show-status').textContent"),
                      90, f"no {name}", every=0.2)
        status = self.js("return document.getElementById('show-status').textContent")
        self.assertIn(name, status)
        return self.downloads / name

    def test_1_first_load_is_small_and_loads_nothing_of_the_show(self):
        loaded = [path.split("?")[0] for _, path, _ in self.requests]
        self.assertEqual([path for path in loaded if path.startswith("/show/") or "aubio" in path or "heif" in path],
                         [])
        size = sum((Path(browser_test.SITE) / path.lstrip("/")).stat().st_size
                   for path in set(loaded) if path not in ("/01.jpg", "/02.jpg") and path != "/")
        size += (Path(browser_test.SITE) / "index.html").stat().st_size
        self.assertLessEqual(size, FIRST_LOAD_MOST)

    def test_2_controls_name_what_they_take(self):
        words = self.js("""
            const $ = (id) => document.getElementById(id);
            return {download: $('show-download').textContent, multiple: $('show-pictures').multiple,
                    accept: $('show-pictures').accept, music: [$('show-music').multiple, $('show-music').accept],
                    title: $('show-title').textContent, note: $('show-status').textContent};
        """)
        self.assertEqual(words["download"], "Download show")
        self.assertTrue(words["multiple"])
        self.assertIn("image/*", words["accept"])
        self.assertIn(".heic", words["accept"])
        self.assertEqual(words["music"], [True, "audio/*"])
        self.assertEqual(words["title"], "Make a show")
        self.assertIn("sent nowhere", words["note"])

    def test_3_pictures_and_a_song_make_a_video_with_sound(self):
        self.open_show()
        self.remove_all()
        self.driver.find_element(By.ID, "show-pictures").send_keys("\n".join(str(p) for p in self.pictures))
        self.wait_for(lambda: len(self.names()) == 3, 20, "the pictures never came")
        self.assertEqual(self.names(), ["b.jpg", "c.jpg", "a.jpg"], "not in the order taken")
        formats = self.js("return [...document.getElementById('show-format').options].map((o) => o.value)")
        self.assertIn("webm", formats)

        # Moved and removed with their buttons.
        self.driver.find_element(By.CSS_SELECTOR, "button[aria-label='Move a.jpg earlier']").click()
        self.assertEqual(self.names(), ["b.jpg", "a.jpg", "c.jpg"])
        self.driver.find_element(By.CSS_SELECTOR, "button[aria-label='Remove a.jpg']").click()
        self.assertEqual(self.names(), ["b.jpg", "c.jpg"])
        self.driver.find_element(By.ID, "show-pictures").send_keys(str(self.pictures[0]))
        self.wait_for(lambda: len(self.names()) == 3, 20, "the picture never came back")
        self.assertEqual(self.names(), ["b.jpg", "c.jpg", "a.jpg"])

        song = click_track(self.files / "song.wav", 4)
        self.driver.find_element(By.ID, "show-music").send_keys(str(song))
        self.wait_for(lambda: self.js("return document.querySelectorAll('#show-songs li').length") == 1, 20,
                      "the song never came")
        # Three pictures of 0.5 s and two reveals of 0.5 s: 2.5 s, 75 frames at 30.
        self.set_number("show-hold", 0.5)
        self.set_number("show-transition", 0.5)
        self.choose("show-fit", "cover")
        self.wait_for(lambda: self.js("return document.getElementById('show-position').max") == "74", 10,
                      "the preview never had the show's frames")
        self.assertIn("show-hold=0.5", self.js("return location.href"))

        # format: video codec, audio codec (None: either), size; a GIF has no sound, and is 640 wide at most.
        expected = {"webm": ("vp9", "opus", (1280, 720)), "gif": ("gif", None, (640, 360))}
        if "mp4" in formats:
            expected["mp4"] = ("h264", None, (1280, 720))
        for format, (video_codec, audio_codec, size) in expected.items():
            with self.subTest(format=format):
                path = self.download(format, f"varcanza-show.{format}")
                streams = probe(path)
                kinds = {s["codec_type"]: s for s in streams["streams"]}
                self.assertEqual(sorted(kinds), ["video"] if format == "gif" else ["audio", "video"])
                self.assertEqual(kinds["video"]["codec_name"], video_codec)
                if audio_codec:
                    self.assertEqual(kinds["audio"]["codec_name"], audio_codec)
                self.assertEqual((kinds["video"]["width"], kinds["video"]["height"]), size)
                self.assertAlmostEqual(float(streams["format"]["duration"]), 2.5, delta=0.1)
                if format != "gif":
                    audio = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                                            "packet=pts_time,duration_time", "-of", "csv=p=0", str(path)],
                                           check=True, capture_output=True, text=True).stdout.split()
                    last = [float(v) for v in audio[-1].split(",")]
                    self.assertAlmostEqual(last[0] + last[1], 2.5, delta=0.1, msg="the sound's length")
                # The first frame is the first picture taken.
                colour = mean_colour(first_frame(path, *size))
                for got, want in zip(colour, COLOURS["green"]):
                    self.assertLess(abs(got - want), 24, colour)
        # The vertical size, in the preview: 1080 x 1920's shape.
        self.choose("show-size", "vertical")
        self.wait_for(lambda: self.js("const c = document.getElementById('show-preview'); return [c.width, c.height]")
                      == [270, 480], 10, "the preview never turned vertical")
        self.choose("show-size", "720p")
        self.assertNoConsoleErrors()

    def test_4_a_dropped_folder_keeps_the_order_taken(self):
        self.open_show()
        # A folder as the browser hands a drop: entries, one a sub-folder,
        # holding the files the test made; and a hidden file and a text file left out.
        files = {p.name: list(p.read_bytes()) for p in self.pictures}
        names = run_async(self.driver, """
            const {droppedFiles, inOrderTaken} = await import('./show/pictures.js');
            const [bytes] = args;
            const file = (name, data, type) => ({isFile: true, name, file: (ok) => ok(new File([new Uint8Array(data)], name, {type}))});
            const folder = (name, children) => ({
                isFile: false, name,
                createReader() {
                    let given = false;
                    return {readEntries: (ok) => { ok(given ? [] : children); given = true; }};
                },
            });
            const dropped = folder('holiday', [
                file('a.jpg', bytes['a.jpg'], 'image/jpeg'),
                folder('more', [file('c.jpg', bytes['c.jpg'], 'image/jpeg'), file('.hidden.jpg', bytes['c.jpg'], 'image/jpeg')]),
                file('notes.txt', [104, 105], 'text/plain'),
                file('b.jpg', bytes['b.jpg'], 'image/jpeg'),
            ]);
            return (await inOrderTaken(await droppedFiles([dropped]))).map((f) => f.name);
        """, files)
        self.assertEqual(names, ["b.jpg", "c.jpg", "a.jpg"])

    def test_5_beats_match_the_command_line(self):
        if not RENDER:
            self.skipTest("no varcanza-render given")
        song = click_track(self.files / "click.wav", 8, bpm=120, first=0.3)
        out = subprocess.run([RENDER, "beats", str(song)], check=True, capture_output=True, text=True).stdout
        native = [float(line) for line in out.split()]
        self.assertGreater(len(native), 8)
        page = run_async(self.driver, """
            const {decodeSongs, findBeats} = await import('./show/music.js');
            const bytes = new Uint8Array(args[0]);
            const songs = await decodeSongs([new File([bytes], 'click.wav', {type: 'audio/wav'})]);
            return (await findBeats(songs, 0)).beats;
        """, list(song.read_bytes()))
        self.assertEqual(len(page), len(native), (page, native))
        hop = 512 / 44100
        for got, want in zip(page, native):
            self.assertLessEqual(abs(got - want), hop, (page, native))

    def test_6_heic_and_rotated_photos_show_upright(self):
        self.open_show()
        # Red above, blue below: a HEIC, and a JPEG stored on its side with
        # EXIF orientation 6 (turn a quarter clockwise to see it upright).
        top_bottom = lambda x, y: COLOURS["red"] if y < HEIGHT // 2 else COLOURS["blue"]  # noqa: E731
        source = self.files / "upright.png"
        source.write_bytes(png(WIDTH, HEIGHT, top_bottom))
        heic = self.files / "upright.heic"
        subprocess.run(["heif-enc", "-q", "90", "-o", str(heic), str(source)], check=True, capture_output=True)
        # Stored on its side: its left column is the picture's top row.
        sideways = jpeg(self.files / "sideways.jpg", lambda x, y: COLOURS["red"] if x < HEIGHT // 2 else COLOURS["blue"],
                        width=HEIGHT, height=WIDTH, taken="2022:01:01 00:00:00", orientation=6)
        self.set_number("show-hold", 1)
        self.choose("show-fit", "contain")
        for picture in (heic, sideways):
            with self.subTest(picture=picture.name):
                self.remove_all()
                self.driver.find_element(By.ID, "show-pictures").send_keys(str(picture))
                self.wait_for(lambda: self.names() == [picture.name], 30, f"{picture.name} never came")
                self.wait_for(lambda: self.js("return document.getElementById('show-preview').getAttribute('aria-label')")
                              == f"Preview: {picture.name}", 10, "no preview")
                self.assertEqual(self.js("return document.getElementById('show-position').max"), "29")
                # The preview's middle column, top quarter and bottom quarter.
                halves = self.js("""
                    const canvas = document.getElementById('show-preview');
                    const context = canvas.getContext('2d');
                    const at = (y) => [...context.getImageData(canvas.width / 2, y, 1, 1).data.slice(0, 3)];
                    return [at(Math.round(canvas.height * 0.3)), at(Math.round(canvas.height * 0.7))];
                """)
                for got, want in zip(halves, (COLOURS["red"], COLOURS["blue"])):
                    self.assertLess(max(abs(g - w) for g, w in zip(got, want)), 40, halves)

    def test_7_each_setting_changes_the_frames_and_the_music(self):
        # Two pictures, 64 x 48: a red ramp from left to right, and blue; a
        # show of 64 x 36 at 10 frames a second, 1 s holds and a 1 s reveal:
        # frames 0-9 the ramp, 10-19 the reveal, 20-29 blue.
        got = run_async(self.driver, """
            const frames = await import('./show/frames.js');
            const picture = async (draw) => {
                const canvas = new OffscreenCanvas(64, 48);
                const context = canvas.getContext('2d');
                draw(context);
                return createImageBitmap(canvas);
            };
            const ramp = await picture((c) => { for (let x = 0; x < 64; x++) { c.fillStyle = `rgb(${4 * x},0,0)`; c.fillRect(x, 0, 1, 48); } });
            const blue = await picture((c) => { c.fillStyle = '#0000ff'; c.fillRect(0, 0, 64, 48); });
            const base = {width: 64, height: 36, fps: 10, hold: 1, transition: 1, effects: ['sweep,by-rows'],
                          easing: 'linear', softness: 0, motion: 'none', fit: 'cover'};
            const show = async (changes, overlays = []) => {
                const shape = await frames.prepare({...base, ...changes}, [ramp, blue], overlays);
                return {shape, frame: (n) => frames.frame(n).data};
            };
            const pixel = (data, x, y) => [...data.slice(4 * (y * 64 + x), 4 * (y * 64 + x) + 3)];
            const count = (data, test) => { let n = 0; for (let i = 0; i < data.length; i += 4) n += test(data[i], data[i + 1], data[i + 2]); return n; };
            const differ = (a, b) => { let n = 0; for (let i = 0; i < a.length; i += 4) n += a[i] !== b[i] || a[i + 2] !== b[i + 2]; return n; };
            const result = {};
            for (const [name, changes] of [['base', {}], ['contain', {fit: 'contain'}], ['zoom', {motion: 'zoom-in'}],
                                           ['soft', {softness: 0.5}], ['ease', {easing: 'ease-in'}],
                                           ['columns', {effects: ['sweep,by-columns']}],
                                           ['beats', {beats: Array.from({length: 10}, (_, i) => 0.7 * (i + 1)), unit: 1}]]) {
                const {shape, frame} = await show(changes);
                const [first, held, middle, early] = [frame(0), frame(9), frame(15), frame(12)];
                result[name] = {
                    frames: shape.frames, reveal: shape.reveals[0],
                    edge: pixel(first, 1, 18), moved: differ(first, held), topRight: pixel(middle, 60, 2),
                    mixed: count(middle, (r, g, b) => b > 10 && b < 245), revealed: count(early, (r, g, b) => b > 245),
                };
            }
            const overlay = new ImageData(64, 36);
            for (let y = 16; y < 20; y++)
                for (let x = 30; x < 34; x++)
                    overlay.data.set([255, 255, 255, 255], 4 * (y * 64 + x));
            result.title = pixel((await show({}, [{picture: 0, image: overlay}])).frame(0), 31, 17);

            // The music: a song of 3 s at 0.5, one silent for its first second, and one at -0.5.
            const {renderMusic} = await import('./show/music.js');
            const song = (seconds, value) => {
                const buffer = new AudioBuffer({length: seconds * 48000, sampleRate: 48000, numberOfChannels: 1});
                buffer.getChannelData(0).fill(value);
                return buffer;
            };
            const late = song(3, 0.5);
            late.getChannelData(0).fill(0, 0, 48000);
            const at = async (songs, options, time) =>
                (await renderMusic(songs, {seconds: 3, rate: 48000, channels: 1, ...options})).getChannelData(0)[Math.round(time * 48000)];
            result.music = {
                plain: await at([song(3, 0.5)], {}, 0.5), fadeIn: await at([song(3, 0.5)], {fadeIn: 1}, 0.5),
                fadeOut: await at([song(3, 0.5)], {fadeOut: 1}, 2.5), notStarted: await at([late], {}, 0.5),
                started: await at([late], {start: 1}, 0.5), second: await at([song(1, 0.5), song(2, -0.5)], {}, 1.5),
            };
            return result;
        """)
        base = got["base"]
        self.assertEqual((base["frames"], base["reveal"]), (30, 10))
        # Cut on beats 0.7 s apart: the reveal starts on the first, frame 7.
        self.assertEqual(got["beats"]["reveal"], 7)
        # Contained, a 4:3 picture leaves black bands at the sides of a 16:9 frame.
        self.assertEqual(got["contain"]["edge"], [0, 0, 0])
        self.assertGreater(base["edge"][0], 0)
        # Still, the hold's frames are alike; zooming in, they move.
        self.assertEqual(base["moved"], 0)
        self.assertGreater(got["zoom"]["moved"], 0)
        # Half-way, by rows the top right is blue already; by columns not yet.
        self.assertEqual(base["topRight"], [0, 0, 255])
        self.assertNotEqual(got["columns"]["topRight"], [0, 0, 255])
        # A hard reveal has no mixed pixels; a soft one has.
        self.assertEqual(base["mixed"], 0)
        self.assertGreater(got["soft"]["mixed"], 0)
        # Easing in, fewer pixels are revealed early on.
        self.assertLess(got["ease"]["revealed"], base["revealed"])
        self.assertEqual(got["title"], [255, 255, 255])
        music = got["music"]
        for name, want in [("plain", 0.5), ("fadeIn", 0.25), ("fadeOut", 0.25), ("notStarted", 0), ("started", 0.5),
                           ("second", -0.5)]:
            self.assertAlmostEqual(music[name], want, delta=0.02, msg=name)

    def test_8_a_long_show_tells_the_time_left_and_cancels(self):
        self.open_show()
        self.remove_all()
        self.driver.find_element(By.ID, "show-pictures").send_keys("\n".join(str(p) for p in self.pictures))
        self.wait_for(lambda: len(self.names()) == 3, 20, "the pictures never came")
        # 3 pictures of 20 s and 2 reveals of 1 s at 30 frames a second.
        self.set_number("show-hold", 20)
        self.set_number("show-transition", 1)
        self.choose("show-fps", "30")
        self.choose("show-size", "1080p")
        self.choose("show-format", "webm")
        for old in self.downloads.iterdir():
            old.unlink()
        self.driver.find_element(By.ID, "show-download").click()
        self.wait_for(lambda: self.js("return document.getElementById('show-progress').value > 0.01"), 60,
                      "no progress")
        status = self.js("return document.getElementById('show-status').textContent")
        self.assertRegex(status, r"frame [\d,]+ of 1,860, about \d+:\d\d left")
        self.driver.find_element(By.ID, "show-cancel").click()
        after = self.js("""
            const $ = (id) => document.getElementById(id);
            return [$('show-status').textContent, $('show-download').disabled, $('show-cancel').hidden, $('show-progress').hidden];
        """)
        self.assertEqual(after, ["Download cancelled.", False, True, True])
        self.assertEqual(list(self.downloads.iterdir()), [])
        self.assertNoConsoleErrors()

    def test_9a_a_link_or_a_reload_asking_for_mp4_makes_an_mp4(self):
        self.open(self.base + "?lang=en&show-format=mp4&show-hold=0.5")
        if not self.js("return !!document.querySelector('#show-format option[value=mp4]:not([disabled])')"):
            self.skipTest("this browser does not encode H.264")
        # Before the show maker is loaded, and after a reload.
        for when in ("opened", "reloaded"):
            with self.subTest(when=when):
                self.assertEqual(self.js("return document.getElementById('show-format').value"), "mp4")
                self.assertIn("show-format=mp4", self.js("return location.href"))
                if when == "opened":
                    self.open(self.js("return location.href"))
        self.open_show()
        self.remove_all()
        self.driver.find_element(By.ID, "show-pictures").send_keys(str(self.pictures[0]))
        self.wait_for(lambda: len(self.names()) == 1, 20, "the picture never came")
        path = self.download("mp4", "varcanza-show.mp4")
        container = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of", "csv=p=0",
                                    str(path)], check=True, capture_output=True, text=True).stdout
        self.assertIn("mp4", container)

    def test_9b_a_bad_song_is_named_next_to_the_song_input(self):
        self.open_show()
        self.js("document.getElementById('show-music-clear').click()")
        empty = self.files / "empty.mp3"
        empty.write_bytes(b"")
        text = self.files / "notes.wav"
        text.write_text("not a song at all\n" * 20)
        good = click_track(self.files / "good.wav", 2)
        for sync in ("none", "beats"):
            with self.subTest(sync=sync):
                self.js("document.getElementById('show-music-clear').click()")
                self.choose("show-sync", sync)
                self.driver.find_element(By.ID, "show-music").send_keys("\n".join(map(str, (empty, good, text))))
                self.wait_for(lambda: "notes.wav" in self.js(
                    "return document.getElementById('show-music-status').textContent"), 20, "the bad songs never named")
                if sync == "beats":
                    self.wait_for(lambda: "beat" in self.js("return document.getElementById('show-beats').textContent")
                                  and "Finding" not in self.js("return document.getElementById('show-beats').textContent"),
                                  30, "the beats never found")
                got = self.js("""
                    const status = document.getElementById('show-music-status');
                    return {text: status.textContent, live: status.getAttribute('aria-live'),
                            beside: status.closest('fieldset') === document.getElementById('show-music').closest('fieldset'),
                            songs: [...document.querySelectorAll('#show-songs li')].map((li) => li.textContent)};
                """)
                self.assertEqual(got["text"], "Cannot read as sound: empty.mp3, notes.wav.")
                self.assertEqual(got["live"], "polite")
                self.assertTrue(got["beside"])
                self.assertEqual([song.split(" ")[0] for song in got["songs"]], ["good.wav"])
        self.choose("show-sync", "none")
        self.js("document.getElementById('show-music-clear').click()")

    def test_9c_a_long_caption_wraps_as_the_command_line_wraps_it(self):
        # 300 characters: at 1280 x 720 the caption's letters are 36 px (5 % of 720),
        # too many for 3 lines; smaller, never below 18 px, and never cut.
        caption = " ".join(f"word{i:02d}" for i in range(50))[:299] + "."
        self.assertEqual(len(caption), 300)
        got = run_async(self.driver, """
            const words = await import('./show/words.js');
            const measure = words.measureWith(new OffscreenCanvas(1, 1).getContext('2d'));
            const [text] = args;
            const lay = (width, height, role, what) => {
                try {
                    const layout = words.layOut(what, width, height, role, {measure});
                    const widest = Math.max(...layout.lines.map((line) => measure(layout.font, line).width));
                    return {lines: layout.lines, size: layout.size, widest, band: layout.band};
                } catch (error) {
                    return {error: error.message, tooLong: error.tooLong};
                }
            };
            return {
                long: lay(1280, 720, 'caption', text), short: lay(1280, 720, 'caption', 'A short one'),
                title: lay(1280, 720, 'title', 'Summer'), tall: lay(1080, 1920, 'caption', 'A short one'),
                huge: lay(1280, 720, 'caption', text.repeat(8)),
            };
        """, caption)
        long = got["long"]
        self.assertEqual(" ".join(long["lines"]), caption, "words lost or cut")
        self.assertIn(len(long["lines"]), (2, 3))
        self.assertLess(long["size"], 36)
        self.assertGreaterEqual(long["size"], 18)
        # Inside the safe area, less the band's padding: 1280 - 2 * 64 - 2 * ceil(size / 2).
        self.assertLessEqual(long["widest"], 1280 - 128 - 2 * math.ceil(long["size"] / 2))
        # The letters from the short side: 5 % (a title's 9 %), on the bottom (a title's in the middle) of the safe area.
        self.assertEqual((got["short"]["size"], got["short"]["lines"]), (36, ["A short one"]))
        self.assertEqual(got["short"]["band"]["y"] + got["short"]["band"]["height"], 720 - 36)
        self.assertEqual(got["title"]["size"], 65)
        self.assertEqual(got["tall"]["size"], 54)
        self.assertTrue(got["huge"]["tooLong"], got["huge"])

        # Through the page: the caption's input keeps every character, and the
        # preview's band holds more than one line.
        self.open_show()
        self.remove_all()
        self.driver.find_element(By.ID, "show-pictures").send_keys(str(self.pictures[1]))
        self.wait_for(lambda: len(self.names()) == 1, 20, "the picture never came")
        for text, problem in ((caption, ""), (caption * 8, "Too long")):
            if problem:
                self.js("""
                    const input = document.querySelector('#show-list input[type=text]');
                    input.value = arguments[0];
                    input.dispatchEvent(new Event('change'));
                """, text)
            else:
                # Typed, as a user types it: the input takes every character.
                self.driver.find_element(By.CSS_SELECTOR, "#show-list input[type=text]").send_keys(text + "\n")
            self.wait_for(lambda: self.js("return document.querySelector('#show-caption-problem-0').textContent")
                          .startswith(problem) and (problem or self.banded() > 0), 10, "the caption never came")
            self.assertEqual(self.js("return document.querySelector('#show-list input[type=text]').value"), text)
        self.js("""
            const input = document.querySelector('#show-list input[type=text]');
            input.value = arguments[0];
            input.dispatchEvent(new Event('change'));
        """, caption)
        self.wait_for(lambda: self.banded() > 0, 10, "no band")
        # 480 x 270: letters of 13.5 px at most; two lines or more are over 20 rows.
        self.assertGreater(self.banded(), 20)

    def test_9d_the_work_is_kept_saved_and_opened(self):
        self.open_show()
        self.remove_all()
        self.js("document.getElementById('show-music-clear').click()")
        self.driver.find_element(By.ID, "show-pictures").send_keys("\n".join(str(p) for p in self.pictures[1:]))
        self.wait_for(lambda: self.names() == ["b.jpg", "c.jpg"], 20, "the pictures never came")
        self.js("""
            const input = document.querySelector('#show-list input[type=text]');
            input.value = 'Hello';
            input.dispatchEvent(new Event('change'));
        """)
        self.set_number("show-hold", 1.5)
        song = click_track(self.files / "kept.wav", 2)
        self.driver.find_element(By.ID, "show-music").send_keys(str(song))
        self.wait_for(lambda: self.js("return document.querySelectorAll('#show-songs li').length") == 1, 20,
                      "the song never came")
        self.wait_for(lambda: self.js("return document.getElementById('show').dataset.kept") == "true", 10, "never kept")

        # Reloaded: the show maker opens with the work as it was.
        self.open(self.js("return location.href"))
        self.wait_for(lambda: self.names() == ["b.jpg", "c.jpg"], 30, "the work was not kept")
        # A kept song is read again (and checked) after the pictures come back.
        self.wait_for(lambda: self.js("return document.querySelectorAll('#show-songs li').length") > 0, 30,
                      "the song was not kept")
        kept = self.js("""
            return {open: document.getElementById('show').open,
                    caption: document.querySelector('#show-list input[type=text]').value,
                    hold: document.getElementById('show-hold').value,
                    songs: [...document.querySelectorAll('#show-songs li')].map((li) => li.textContent.split(' ')[0])};
        """)
        self.assertEqual(kept, {"open": True, "caption": "Hello", "hold": "1.5", "songs": ["kept.wav"]})

        # Saved: the show's document, its files by name.
        for old in self.downloads.iterdir():
            old.unlink()
        self.driver.find_element(By.ID, "show-save").click()
        saved = self.downloads / "varcanza-show.json"
        self.wait_for(saved.exists, 10, "no document saved")
        document = json.loads(saved.read_text())
        self.assertEqual(document["version"], 1)
        self.assertEqual([(s["source"], s["caption"]) for s in document["slides"]], [("b.jpg", "Hello"), ("c.jpg", None)])
        self.assertEqual(document["sound"]["songs"], ["kept.wav"])
        self.assertEqual(document["timing"]["hold"], 1.5)
        self.assertEqual(document["output"]["fit"], self.js("return document.getElementById('show-fit').value"))

        # Opened with a picture neither chosen with it nor kept: it is asked
        # for, and goes to its place with its caption when it comes.
        document["slides"].insert(1, {**document["slides"][1], "source": "a.jpg", "caption": "Second"})
        document["timing"]["hold"] = 2
        changed = self.files / "changed.json"
        changed.write_text(json.dumps(document))
        self.driver.find_element(By.ID, "show-open").send_keys(str(changed))
        self.wait_for(lambda: "a.jpg" in self.js("return document.getElementById('show-open-status').textContent"), 20,
                      "the missing picture was not asked for")
        self.assertEqual(self.names(), ["b.jpg", "c.jpg"])
        self.assertEqual(self.js("return document.getElementById('show-hold').value"), "2")
        self.driver.find_element(By.ID, "show-pictures").send_keys(str(self.pictures[0]))
        self.wait_for(lambda: self.names() == ["b.jpg", "a.jpg", "c.jpg"], 20, "the missing picture did not go to its place")
        self.assertEqual(self.js("return [...document.querySelectorAll('#show-list input[type=text]')].map((i) => i.value)"),
                         ["Hello", "Second", ""])
        self.assertEqual(self.js("return document.getElementById('show-open-status').textContent"), "")
        self.remove_all()
        self.js("document.getElementById('show-music-clear').click()")

    def test_9e_the_page_opens_offline_once_loaded(self):
        # A server of its own, stopped once the page has been loaded once.
        with browser_test.serve(browser_test.SITE) as (base, _):
            self.driver.get(base + "?lang=en")
            self.wait_for(lambda: self.js("return document.body.dataset.offline === 'true'"), 30,
                          "the page was never kept for offline use")
            manifest = run_async(self.driver, """
                const response = await fetch(document.querySelector('link[rel=manifest]').href);
                const manifest = await response.json();
                const pixels = async (src) => {
                    const bitmap = await createImageBitmap(await (await fetch(src)).blob());
                    const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
                    context.drawImage(bitmap, 0, 0);
                    return {width: bitmap.width, data: context.getImageData(0, 0, bitmap.width, bitmap.height).data};
                };
                // Each icon is the favicon's 32 x 32 pixels, each drawn as a square.
                const favicon = await pixels('favicon.png');
                const icons = await Promise.all(manifest.icons.map(async (icon) => {
                    const {width, data} = await pixels(icon.src);
                    let differ = 0;
                    for (let i = 0; i < width * width; i++) {
                        const [x, y] = [i % width, Math.floor(i / width)].map((v) => Math.floor(v * 32 / width));
                        for (let c = 0; c < 4; c++)
                            differ += data[4 * i + c] !== favicon.data[4 * (y * 32 + x) + c];
                    }
                    return [icon.sizes, `${width}x${width}`, differ];
                }));
                return {name: manifest.name, display: manifest.display, icons};
            """)
            self.assertEqual(manifest, {"name": "Varcanza", "display": "standalone",
                                        "icons": [["192x192", "192x192", 0], ["512x512", "512x512", 0]]})
        # No server: the page, its program and its pictures come from the cache.
        self.driver.get(base + "?lang=en&speed=2")
        self.wait_for(lambda: self.js("return document.body.dataset.ready === 'true'"), 30, "the page did not open offline")
        self.assertEqual(self.js("return document.getElementById('message').textContent"), "")
        self.assertEqual(self.js("return document.getElementById('speed').value"), "2")
        self.open(self.base + self.QUERY)

    def test_9f_the_file_made_is_shared_where_the_browser_shares_files(self):
        self.open_show()
        self.remove_all()
        self.driver.find_element(By.ID, "show-pictures").send_keys(str(self.pictures[0]))
        self.wait_for(lambda: len(self.names()) == 1, 20, "the picture never came")
        self.set_number("show-hold", 0.5)
        # A browser that shares files, as a phone's does: what it is given is noted.
        self.js("""
            window.sharedFiles = [];
            navigator.canShare = (data) => Array.isArray(data.files) && data.files.length > 0;
            navigator.share = async (data) => { window.sharedFiles.push(...data.files.map((f) => [f.name, f.type, f.size])); };
        """)
        self.assertTrue(self.js("return document.getElementById('show-share').hidden"))
        path = self.download("gif", "varcanza-show.gif")
        self.assertFalse(self.js("return document.getElementById('show-share').hidden"))
        self.driver.find_element(By.ID, "show-share").click()
        self.wait_for(lambda: self.js("return window.sharedFiles.length") == 1, 10, "nothing shared")
        self.assertEqual(self.js("return window.sharedFiles"), [["varcanza-show.gif", "image/gif", path.stat().st_size]])
        self.remove_all()

    def test_9g_the_show_maker_is_reached_from_the_top(self):
        # A fresh profile: nothing kept opens it.
        with browser_test.chromium(1280, 900) as driver:
            driver.get(self.base + "?lang=en")
            self.wait_for(lambda: driver.execute_script("return document.body.dataset.ready === 'true'"), 30, "not ready")
            link = driver.find_element(By.ID, "to-show")
            self.assertEqual((link.text, link.location["y"] < 40), ("Make a show ↓", True))
            self.assertFalse(driver.execute_script("return document.getElementById('show').open"))
            link.click()
            self.wait_for(lambda: driver.execute_script("return document.getElementById('show-preview') !== null"), 20,
                          "the link did not open the show maker")
            # On a wide screen, the preview beside the settings.
            beside = driver.execute_script("""
                const preview = document.querySelector('.show-side').getBoundingClientRect();
                const settings = document.querySelector('.show-settings').getBoundingClientRect();
                return [preview.left >= settings.right, preview.width > 480];
            """)
            self.assertEqual(beside, [True, True])
        # An address ending in #show (the installed app's start) opens it, and keeps the mark.
        with browser_test.chromium(1280, 900) as driver:
            driver.get(self.base + "?lang=en#show")
            self.wait_for(lambda: driver.execute_script("return document.body.dataset.ready === 'true'"), 30, "not ready")
            self.assertTrue(driver.execute_script("return document.getElementById('show').open"))
            self.assertTrue(driver.execute_script("return location.hash") == "#show")

    def banded(self):
        """Rows of the preview's first picture (green) darkened by a caption's band, in its left quarter."""
        return self.js("""
            const canvas = document.getElementById('show-preview');
            const data = canvas.getContext('2d').getImageData(Math.round(canvas.width * 0.2), 0, 1, canvas.height).data;
            let rows = 0;
            for (let y = 0; y < canvas.height; y++)
                rows += data[4 * y + 1] < 150;
            return rows;
        """)


class ShowInItalian(Session):
    QUERY = "?lang=it"

    def test_controls_read_in_italian(self):
        words = self.js("""
            const $ = (id) => document.getElementById(id);
            return [$('show-title').textContent, $('show-download').textContent,
                    document.querySelector('label[for="show-pictures"]').textContent,
                    $('show-motion').selectedOptions[0].textContent, $('show-status').textContent];
        """)
        self.assertEqual(words[:4], ["Crea uno show", "Scarica lo show", "Aggiungi immagini…", "Nessuno"])
        self.assertIn("non vengono inviate", words[4])


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    browser_test.SITE = Path(sys.argv[1]).resolve()
    rest = sys.argv[2:]
    if rest and Path(rest[0]).is_file():
        RENDER = rest.pop(0)
    unittest.main(argv=[sys.argv[0], "-v", *rest])
