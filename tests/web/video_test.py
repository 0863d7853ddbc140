#!/usr/bin/python3
"""Save video in headless Chromium: videos made in the page, decoded by
FFmpeg and held against the desktop's drawing of the same ticks and the
recorder's videos of the same settings.

A test page of our own
(video_page.html, beside this file) runs the site's program and hands the
export the same `program` object. The site is served from a scratch copy
on 127.0.0.1 by a server this test starts and stops, under the site's
content policy. The snapshot tool and the recorder draw the desktop's
frames, so this test needs $DISPLAY (run it under scripts/with-xvfb.sh).

Settings, from the environment:
  TOLVAREN_WEB_SITE   the built site (build-web/site)
  TOLVAREN_SNAPSHOT   the snapshot tool (build-dev/tools/snapshot/snapshot)
  TOLVAREN_RECORD     the recorder (build-dev/src/record/tolvaren-record)
  TOLVAREN_CHROMIUM, TOLVAREN_CHROMEDRIVER   see tests/support/browser.py

Closes with "web video: N passed, N failed".
"""
import base64
import glob
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import numpy as np
from PIL import Image
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import case_times  # noqa: E402
from browser import serve, start_browser  # noqa: E402
sys.path.insert(0, HERE)
from frames import psnr  # noqa: E402

SITE = os.environ["TOLVAREN_WEB_SITE"]
SNAPSHOT = os.environ["TOLVAREN_SNAPSHOT"]
RECORD = os.environ["TOLVAREN_RECORD"]
SAMPLE = os.path.join(ROOT, "captions.txt")
PAGE_SAMPLE = os.path.join(SITE, "captions.txt")  # the page's own sample, which the site serves beside it
PAGE_FILES = ("video_page.html", "video_page.js")
HELD_AT = 9000          # the tick the page's program is held at: rows of either file in view
END_TICK = 9600         # what the program reports as the end of the crawl
LIT = 128               # a pixel at least this bright (or opaque) is a stroke's
TIE_DB = 0.1            # PSNR differences below this are the codec's noise
MIN_FOUND = 0.99        # of one picture's stroke pixels, within a pixel of the other's
MIN_PSNR = {800: 24.0, 1280: 20.0, 1920: 18.0}  # dB against the desktop, by width (strokes widen with it)

# Bytes of every value, in lines of every length: a caption file no text editor made.
RAW_BYTES = bytes(np.random.default_rng(11).integers(0, 256, 1200, dtype=np.uint8))

# Texts whose ends the page's videos and the recorder's must share: the
# sample; the most rows a file gives, of which the last 63 never rise into
# view; and one row of letters, the rest empty or of a letter the font has
# no strokes for, which must not hold the end back.
END_TEXTS = {
    "the sample": open(SAMPLE, "rb").read(),
    "200 rows": b"".join(b"Row %d of two hundred, all of them read\n" % i for i in range(200)),
    "Hello, 130 empty lines and an \u00e9": b"Hello\n" + b"\n" * 130 + "\u00e9\n".encode(),
}
FRAMES_TO_THE_END = 5   # frames of each video, the last at the default end
# dB of the page's decoded frames against the recorder's pictures: each
# draws with its own rasteriser (the recorder's own videos score 28-58 dB
# against its pictures, the page's 22-56, lowest on the dense rows of the
# 200-row file).
MIN_PSNR_RECORDER = 20.0
# The far cut clips the page's strokes (drawn as quads) and the recorder's
# (GL's wide lines) a pixel apart here and there: near a text's end, where
# every row left lies at the cut, up to 2.2 % of a frame's lit pixels (9 of
# 426) have none of the other's within a pixel; elsewhere under 1 %.
MIN_FOUND_AT_THE_CUT = 0.97
# What ffprobe says of the page's videos and of the recorder's.
VIDEO_COLOURS = {"pix_fmt": "yuv420p", "color_range": "tv", "color_space": "bt709", "color_primaries": "bt709",
                 "color_transfer": "bt709"}


class Video(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Each cleanup runs, last first, however far the set-up got.
        cls.scratch = tempfile.mkdtemp(prefix="tolvaren-video-")
        cls.addClassCleanup(shutil.rmtree, cls.scratch, ignore_errors=True)
        cls.served = os.path.join(cls.scratch, "served")
        cls.downloads = os.path.join(cls.scratch, "downloads")
        shutil.copytree(SITE, cls.served)
        for name in PAGE_FILES:
            shutil.copy(os.path.join(HERE, name), cls.served)
        cls.raw = os.path.join(cls.scratch, "raw.txt")
        with open(cls.raw, "wb") as f:
            f.write(RAW_BYTES)
        os.mkdir(cls.downloads)
        os.mkdir(os.path.join(cls.served, "texts"))
        cls.texts = {}
        for k, (what, data) in enumerate(END_TEXTS.items()):
            cls.texts[what] = "texts/end-%d.txt" % k
            with open(os.path.join(cls.served, cls.texts[what]), "wb") as f:
                f.write(data)
        cls.server, cls.base = serve(cls.served)
        cls.addClassCleanup(cls.server.server_close)
        cls.addClassCleanup(cls.server.shutdown)
        cls.browser = start_browser()
        cls.addClassCleanup(cls.browser.quit)
        cls.browser.set_script_timeout(300)
        cls.browser.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": cls.downloads})

    def setUp(self):
        self.start(SAMPLE)

    # --- helpers ---------------------------------------------------------

    def start(self, captions):
        """The test page afresh, its program on `captions` held at HELD_AT, the export loaded."""
        with open(captions, "rb") as f:
            data = f.read()
        self.browser.get(self.base + "video_page.html")
        failure = self.browser.execute_async_script("""
            const [bytes, end, from, done] = arguments;
            window.videoTest.start(Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0)), end, from)
              .then(() => window.videoTest.load()).then(() => done(null), (e) => done(String(e)));
            """, base64.b64encode(data).decode(), END_TICK, HELD_AT)
        self.assertIsNone(failure)

    def save(self, settings, cancel_after=None, new_text_after=None, new_text=None):
        """Makes a video through saveVideo, cancelled once `cancel_after`
        frames are done, and the page's text replaced by `new_text` once
        `new_text_after` are, where given."""
        return self.browser.execute_async_script("""
            const [settings, cancelAfter, newTextAfter, newText, done] = arguments;
            const given = (v) => (v === null ? undefined : v);
            const text = newText === null ? undefined : Uint8Array.from(atob(newText), (c) => c.charCodeAt(0));
            window.videoTest.save(settings, given(cancelAfter), given(newTextAfter), text).then(done);
            """, settings, cancel_after, new_text_after,
            None if new_text is None else base64.b64encode(new_text).decode())

    def video(self, settings, name):
        """Makes the video; its path."""
        result = self.save(settings)
        self.assertNotIn("error", result, "settings %s" % settings)
        path = os.path.join(self.scratch, name)
        with open(path, "wb") as f:
            f.write(base64.b64decode(result["video"]))
        return path

    def page_video(self, settings, name):
        """Makes the video with the real page's window.tolvaren.saveVideo; its path."""
        result = self.browser.execute_async_script("""
            const done = arguments[arguments.length - 1];
            window.tolvaren.saveVideo(arguments[0]).then(async (blob) => {
              const bytes = new Uint8Array(await blob.arrayBuffer());
              let text = '';
              for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
              done({video: btoa(text), type: blob.type});
            }, (e) => done({error: String(e.message || e)}));
            """, settings)
        self.assertNotIn("error", result, "settings %s" % settings)
        path = os.path.join(self.scratch, name)
        with open(path, "wb") as f:
            f.write(base64.b64decode(result["video"]))
        return path

    def open_page(self, query):
        self.browser.get(self.base + "index.html?" + query)
        self.wait_for("return window.tolvaren.loads() >= 1")

    def panel(self):
        self.browser.execute_script("return window.videoTest.openPanel()")
        return lambda name: self.browser.find_element(By.ID, "save-video-" + name)

    def wait_for(self, script, timeout=60):
        self.wait_for_condition(lambda: self.browser.execute_script(script), "the page's " + script, timeout)

    def downloaded(self, name, leaving_alone=False):
        """The path of the download `name` once it is whole; `leaving_alone`:
        nothing else has been downloaded beside it."""
        path = os.path.join(self.downloads, name)
        # Chromium can show the name while NAME.crdownload is still being written and renamed over it.
        self.wait_for_condition(lambda: os.path.exists(path) and not os.path.exists(path + ".crdownload"),
                                "the download " + name)
        if leaving_alone:
            self.assertEqual(os.listdir(self.downloads), [name])
        return path

    def wait_for_condition(self, condition, what, timeout=60):
        deadline = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > deadline:
                self.fail("waited in vain for " + what)
            time.sleep(0.05)

    def canvas(self):
        png = self.browser.find_element(By.ID, "canvas").screenshot_as_png
        return np.asarray(Image.open(io.BytesIO(png)).convert("RGB"))

    def expect_strokes_alike(self, got, want, what, reach=1):
        """Each picture's stroke pixels lie near the other's: the desktop's
        within a pixel of ours, ours within `reach` pixels of the desktop's."""
        self.assertGreaterEqual(found(got, want, reach), MIN_FOUND, what + ": strokes the desktop does not draw")
        self.assertGreaterEqual(found(want, got), MIN_FOUND, what + ": the desktop's strokes missing")

    # --- frames, ticks and times -------------------------------------------

    def test_frame_k_is_the_desktops_tick_from_plus_k_ticks_per_frame(self):
        cases = [
            # name, captions, settings, codec, frames
            ("sample, 1280x720 WebM", SAMPLE,
             {"size": "1280x720", "fps": 60, "ticksPerFrame": 12, "from": 6000, "to": 6600}, "vp9", 51),
            ("raw bytes, 800x400 MP4", "raw",
             {"size": "800x400", "fps": 30, "ticksPerFrame": 25, "from": 4000, "to": 5010, "format": "mp4"},
             "h264", 41),
            # No "to": the program's end. 1920x1080 at a rate of its own.
            ("sample, 1920x1080 to the end", SAMPLE,
             {"size": "1920x1080", "fps": 24, "ticksPerFrame": 40, "from": 9000}, "vp9", 16),
        ]
        for name, captions, settings, codec, frames in cases:
            with self.subTest(name):
                captions = self.raw if captions == "raw" else captions
                self.start(captions)
                path = self.video(settings, "frames." + settings.get("format", "webm"))
                width, height = map(int, settings["size"].split("x"))
                stream = probe_stream(path)
                self.assertEqual((stream["codec_name"], stream["width"], stream["height"]), (codec, width, height))
                self.assertEqual(stream["r_frame_rate"], "%d/1" % settings["fps"])
                self.expect_times(frame_times(path), frames, settings["fps"], 0.001 if codec == "vp9" else 1e-6)
                ticks = [settings["from"] + k * settings["ticksPerFrame"] for k in range(frames)]
                self.expect_desktop_ticks(decode(path), desktop_frames(captions, width, height, ticks), name)

    def expect_times(self, times, frames, fps, step):
        """Frame k at k / fps, as finely as the file keeps time (`step` seconds)."""
        self.assertEqual(len(times), frames)
        for k, t in enumerate(times):
            self.assertAlmostEqual(t, round(k / fps / step) * step, delta=step / 2, msg="frame %d" % k)

    def expect_desktop_ticks(self, got, want, name):
        """Frame k is like the desktop's k-th picture, and no less like it
        than its neighbours' (to within the codec's noise: where the crawl
        moves less than a pixel a frame they tie)."""
        self.assertEqual(len(got), len(want))
        width = got[0].shape[1]
        # The snapshot tool draws the strokes as wide as a video's of the size.
        reach = 1
        likeness = [psnr(g, w) for g, w in zip(got, want)]
        for k, (g, w) in enumerate(zip(got, want)):
            what = "%s: frame %d" % (name, k)
            self.expect_strokes_alike(lit(g), lit(w), what, reach)
            self.assertGreaterEqual(likeness[k], MIN_PSNR[width], what)
            for j in (k - 1, k + 1):
                if 0 <= j < len(want):
                    self.assertGreaterEqual(likeness[k], psnr(g, want[j]) - TIE_DB, what + ": more like frame %d" % j)

    def test_the_pages_videos_are_the_recorders_frames_to_the_end(self):
        """The real page's WebM and MP4 hold as many frames as the
        recorder's video of the same settings, each frame its picture: from
        a few frames before the text has gone to that end (the page's own
        seek bar's end, where it is gone from frames of the size), to the
        read end both take by default, and at a fit, whose frames lie
        between ticks, from the page's start and its fit alone."""
        cases = [
            # text, size, settings; the end: "gone", "read" (the default) or "fit"
            ("the sample", "1280x720", {"fps": 60, "ticksPerFrame": 200}, "gone"),
            ("the sample", "960x720", {"fps": 30, "ticksPerFrame": 500}, "gone"),
            ("200 rows", "1280x720", {"fps": 24, "ticksPerFrame": 1000}, "gone"),
            ("200 rows", "960x720", {"fps": 60, "ticksPerFrame": 3000}, "gone"),
            ("Hello, 130 empty lines and an \u00e9", "1280x720", {"fps": 30, "ticksPerFrame": 2000}, "gone"),
            ("Hello, 130 empty lines and an \u00e9", "960x720", {"fps": 25, "ticksPerFrame": 250}, "gone"),
            ("the sample", "1280x720", {"fps": 60, "ticksPerFrame": 12, "from": 27013 - 4 * 12}, "read"),
            # 12 frames from 20000 to 27013: 637.5 ticks a frame.
            ("the sample", "960x720", {"fps": 12, "fit": 1, "from": 20000}, "fit"),
        ]
        for text, size, settings, end_kind in cases:
            with self.subTest(text=text, size=size, end=end_kind):
                query = "pause&captions=" + self.texts[text]
                self.open_page(query + ("&from=%d" % settings["from"] if end_kind == "fit" else ""))
                width, height = map(int, size.split("x"))
                settings = {"size": size, **settings}
                if end_kind == "gone":
                    # Where the text has gone from frames of the size, as --until-gone ends.
                    end = self.browser.execute_script("return program._tolvarenGoneTick(0, %d, %d, 0, 1)" % (width, height))
                    settings.update({"from": end - (FRAMES_TO_THE_END - 1) * settings["ticksPerFrame"], "to": end})
                want = recorder_frames(os.path.join(self.served, self.texts[text]), settings)
                self.assertEqual(len(want), FRAMES_TO_THE_END if end_kind != "fit" else 12, "the recorder's frames")
                self.assertTrue(lit(want[0]).any(), "the recorder's first frame lit")
                if end_kind == "gone":
                    self.assertFalse(want[-1].any(), "the recorder's last frame black: the text gone")
                else:
                    self.assertTrue(lit(want[-1]).any(), "the recorder's last frame lit: the text still read")
                page_settings = settings
                if end_kind == "fit":
                    # The page fitted, Save video given neither pace nor start: the page's.
                    self.assertAlmostEqual(self.browser.execute_script("return window.tolvaren.fit(1)"), 7013)
                    page_settings = {"size": size, "fps": settings["fps"]}
                for format in ("webm", "mp4"):
                    path = self.page_video({**page_settings, "format": format}, "end." + format)
                    self.expect_video_colours(path)
                    got = decode(path)
                    self.assertEqual(len(got), len(want), format + ": frames")
                    self.expect_recorders_frames(got, want, format)
                    if end_kind == "fit":
                        # Each frame at its tick, not its neighbours': the same pace.
                        for k, g in enumerate(got):
                            likeness = psnr(g, want[k])
                            for j in (k - 1, k + 1):
                                if 0 <= j < len(want):
                                    self.assertGreaterEqual(likeness, psnr(g, want[j]) - TIE_DB,
                                                            "%s: frame %d more like the recorder's %d" % (format, k, j))

    def expect_recorders_frames(self, got, want, what):
        """Frame k has the strokes of the recorder's k-th picture, or none
        where it has none."""
        for k, (g, w) in enumerate(zip(got, want)):
            frame = "%s: frame %d" % (what, k)
            for a, b, whose in ((lit(g), lit(w), "the page's"), (lit(w), lit(g), "the recorder's")):
                if a.any():  # a frame with none must find none in the other: the other's side checks it
                    self.assertGreaterEqual(found(a, b), MIN_FOUND_AT_THE_CUT,
                                            "%s: %s strokes with none of the other's within a pixel" % (frame, whose))
            self.assertGreaterEqual(psnr(g, w), MIN_PSNR_RECORDER, frame)

    def expect_video_colours(self, path):
        """The recorder's colours: BT.709 of limited range, tagged so."""
        stream = probe_stream(path)
        self.assertEqual({key: stream.get(key) for key in VIDEO_COLOURS}, VIDEO_COLOURS, path)

    def test_the_pages_colours_are_the_recorders(self):
        """BT.709 of limited range in the page's WebM and MP4 as in the
        recorder's: in the tags, and in the levels themselves, black at 16
        and the letters' luma the recorder's."""
        self.open_page("pause")
        settings = {"size": "640x360", "fps": 60, "ticksPerFrame": 12, "from": 9000, "to": 9048}
        for format in ("webm", "mp4"):
            with self.subTest(format):
                page = self.page_video({**settings, "format": format}, "colours." + format)
                recorder = os.path.join(self.scratch, "recorder-colours." + format)
                subprocess.run(recorder_command(PAGE_SAMPLE, settings, recorder) + ["-y"], check=True, capture_output=True)
                for path in (page, recorder):
                    self.expect_video_colours(path)
                got, want = luma_planes(page, 640, 360), luma_planes(recorder, 640, 360)
                self.assertEqual((len(got), len(want)), (5, 5))
                for k, (g, w) in enumerate(zip(got, want)):
                    # The field's black at 16 (full range: 0).
                    self.assertEqual((np.median(g), np.median(w)), (16, 16), "frame %d: black" % k)
                    # The letters' luma (the full yellow: 219, full range 237) no brighter than the
                    # recorder's, and dimmed no further than the page's encoders lose.
                    letters = (np.median(g[g >= 128]), np.median(w[w >= 128]))
                    self.assertTrue(letters[1] - 15 <= letters[0] <= letters[1] + 3,
                                    "frame %d: the letters' luma, the page's and the recorder's: %s" % (k, letters))

    def test_a_new_text_while_the_video_is_made_changes_nothing_in_it(self):
        settings = {"size": "800x400", "fps": 30, "ticksPerFrame": 30, "from": 9000, "to": 9600}
        # The page's text replaced after the first frame, as an edit, a file
        # or a link would replace it: every frame is still of the sample.
        other = b"".join(b"Another text, row %d\n" % i for i in range(30))
        result = self.save(settings, new_text_after=1, new_text=other)
        self.assertNotIn("error", result)
        self.assertEqual(self.browser.execute_script("return window.videoTest.program.text().length"), len(other))
        path = os.path.join(self.scratch, "kept.webm")
        with open(path, "wb") as f:
            f.write(base64.b64decode(result["video"]))
        ticks = list(range(9000, 9601, 30))
        self.expect_desktop_ticks(decode(path), desktop_frames(SAMPLE, 800, 400, ticks), "the text at the start")
        # The next video is of the new text.
        path = self.video(settings, "next.webm")
        with open(os.path.join(self.scratch, "other.txt"), "wb") as f:
            f.write(other)
        self.expect_desktop_ticks(decode(path), desktop_frames(os.path.join(self.scratch, "other.txt"), 800, 400, ticks),
                                  "the next video")

    def test_sizes_are_taken_with_any_times_sign(self):
        for size in ("1920x1080", "1920X1080", "1920\u00d71080", " 1920 x 1080 "):
            with self.subTest(size=size):
                path = self.video({"size": size, "from": 9000, "to": 9000}, "size.webm")
                stream = probe_stream(path)
                self.assertEqual((stream["width"], stream["height"]), (1920, 1080))

    def test_a_transparent_webm_carries_the_recorders_alpha(self):
        settings = {"size": "800x400", "fps": 60, "ticksPerFrame": 12, "from": 9000, "to": 9300, "transparent": True}
        path = self.video(settings, "transparent.webm")
        self.assertEqual(probe_stream(path).get("tags", {}).get("alpha_mode"), "1")
        got = decode(path, alpha=True)
        want = recorder_frames(SAMPLE, settings)
        self.assertEqual(len(got), len(want))
        self.assertEqual(len(got), 26)
        for k, (g, w) in enumerate(zip(got, want)):
            what = "frame %d" % k
            self.expect_strokes_alike(g[..., 3] >= LIT, w[..., 3] >= LIT, what)
            self.assertGreaterEqual(psnr(g[..., 3], w[..., 3]), MIN_PSNR[800], what)
            # Straight, not darkened: where it shows, the crawl's own yellow.
            shown = g[g[..., 3] >= 200][:, :3].astype(int)
            self.assertTrue(np.all(np.abs(shown - [255, 255, 0]) <= 12), what + ": colours %s" % np.unique(shown, axis=0)[:5])
            self.assertEqual(int(w[..., 3].max()), 255)

    def test_stroke_width_and_supersampling_are_the_recorders(self):
        """lineWidth and supersample draw as --line-width and --supersample
        do, at a size that is not 16:9; the size's own width is the one the
        program reports, and wider strokes light more."""
        lit_share = {}
        for extra in ({}, {"lineWidth": 6, "supersample": 2}, {"supersample": 3}):
            settings = {"size": "1000x750", "fps": 30, "ticksPerFrame": 30, "from": 9000, "to": 9150,
                        "transparent": True, **extra}
            with self.subTest(extra=extra):
                got = decode(self.video(settings, "strokes.webm"), alpha=True)
                want = recorder_frames(SAMPLE, settings)
                self.assertEqual(len(got), len(want))
                self.assertEqual(len(got), 6)
                for k, (g, w) in enumerate(zip(got, want)):
                    what = "%s: frame %d" % (extra, k)
                    self.expect_strokes_alike(g[..., 3] >= LIT, w[..., 3] >= LIT, what)
                    self.assertGreaterEqual(psnr(g[..., 3], w[..., 3]), MIN_PSNR[800], what)
                if extra.get("supersample", 1) > 1:
                    # Smooth: the recorder's edges hold levels between 0 and 255, and so do ours.
                    self.assertGreater(len(set(np.unique(want[0][..., 3]).tolist()) - {0, 255}), 2)
                lit_share[extra.get("lineWidth", 0)] = np.mean([(w[..., 3] >= LIT).mean() for w in want])
        self.assertEqual(self.browser.execute_script("return window.videoTest.program.strokeWidth(1000, 750)"), 2)
        self.assertGreater(lit_share[6], 2 * lit_share[0])

    def test_the_same_settings_give_the_same_frames(self):
        settings = {"size": "640x360", "fps": 30, "ticksPerFrame": 30, "from": 8000, "to": 8900, "transparent": True}
        first = self.video(settings, "first.webm")
        self.start(SAMPLE)  # a new run of the program, its export clock new
        second = self.video(settings, "second.webm")
        self.assertEqual(frame_hashes(first), frame_hashes(second))
        self.assertEqual(len(frame_hashes(first)), 31)

    def test_the_canvas_is_left_as_it_was(self):
        before = self.canvas()
        ticks = self.browser.execute_script("return window.videoTest.program.currentTick()")
        shown = self.browser.execute_script("""
            const p = window.videoTest.program;
            const out = [];
            for (const [t, w, h, alpha] of [[20000, 1920, 1080, true], [100, 64, 2000, false], [0, 8194, 16, false]])
              out.push(p.renderAt(p.text(), t, w, h, alpha) !== null);
            return out""")
        self.assertEqual(shown, [True, True, False])  # the last beyond the graphics' 8192 pixels a side
        drawn = self.browser.execute_script("return window.videoTest.frames()")
        self.wait_for("return window.videoTest.frames() > %d" % (drawn + 3))
        self.assertEqual(self.browser.execute_script("return window.videoTest.program.currentTick()"), ticks)
        after = self.canvas()
        self.assertTrue(lit(before).any())
        self.assertEqual(psnr(before, after), float("inf"))

    def test_the_page_itself_saves_its_crawl(self):
        """window.tolvaren.saveVideo on the real page: its text, its end."""
        self.open_page("from=9000&pause")
        path = self.page_video({"size": "800x400", "fps": 30, "ticksPerFrame": 30, "from": 9000, "to": 9300},
                               "page.webm")
        self.assertEqual(probe_stream(path)["codec_name"], "vp9")
        ticks = list(range(9000, 9301, 30))
        self.expect_desktop_ticks(decode(path), desktop_frames(PAGE_SAMPLE, 800, 400, ticks), "the page's own video")
        # A bad setting: rejected with the panel's words.
        error = self.browser.execute_async_script(
            "window.tolvaren.saveVideo({size: '801x400'}).then(() => arguments[0](null), (e) => arguments[0](e.message))")
        self.assertIn("The size must be WxH in even numbers", error)

    # --- the panel -----------------------------------------------------------

    def set_panel(self, control, size="800x400", fps="30", start="9000", end="9360"):
        Select(control("size")).select_by_value("custom")
        control("custom-size").send_keys(size)
        Select(control("fps")).select_by_value(fps)
        control("from").clear()
        control("from").send_keys(start)
        control("to").send_keys(end)

    def test_the_panel_offers_the_file_named_from_its_settings(self):
        control = self.panel()
        self.set_panel(control)
        self.assertIn("16 frames", control("summary").text)  # 1x: 24 ticks a frame at 30
        control("make").click()
        self.wait_for("return !document.querySelector('.save-video-result').hidden")
        link = control("download")
        self.assertEqual(link.get_attribute("download"), "crawl-800x400-30fps.webm")
        link.click()
        path = self.downloaded("crawl-800x400-30fps.webm")
        self.assertEqual(len(frame_times(path)), 16)
        notes = self.browser.execute_script("return window.videoTest.notes")
        self.assertTrue(any("crawl-800x400-30fps.webm" in n for n in notes), notes)
        os.remove(path)

    def test_cancel_leaves_no_video(self):
        control = self.panel()
        self.set_panel(control, size="1280x720", end="90000")
        control("make").click()
        self.wait_for("return document.getElementById('save-video-progress').value >= 5")
        self.assertRegex(control("status").text, r"^[0-9,]+ of 3,376 frames, [0-9.]+ frames a second, [0-9:]+ left$")
        control("cancel").click()
        self.wait_for("return document.getElementById('save-video-message').textContent !== ''")
        self.assertEqual(control("message").text, "Cancelled: no video was saved.")
        self.assertIsNone(control("download").get_attribute("href"))
        # A download of the test's own, started after the cancel, comes in
        # after any that the export might have started: then the folder
        # holds it alone.
        self.browser.execute_script("""
            const link = document.createElement('a');
            link.href = URL.createObjectURL(new Blob(['after the cancel']));
            link.download = 'after-the-cancel.txt';
            document.body.appendChild(link);
            link.click();
            link.remove();""")
        os.remove(self.downloaded("after-the-cancel.txt", leaving_alone=True))
        # Through the call, too: rejected, no video.
        result = self.save({"size": "640x360", "from": 0, "to": 60000}, cancel_after=5)
        self.assertEqual((result["name"], "video" in result), ("AbortError", False))
        self.assertLess(result["progress"][-1]["frames"], 100)

    def test_the_controls_are_labelled_and_reached_by_keyboard(self):
        control = self.panel()
        Select(control("size")).select_by_value("custom")
        unlabelled = self.browser.execute_script("""
            return [...document.querySelectorAll('#save-video-panel input, #save-video-panel select,'
                                                 + '#save-video-panel button, #save-video-panel progress')]
              .filter((e) => !e.hidden && !(e.labels && e.labels.length) && !e.textContent.trim())
              .map((e) => e.id)""")
        self.assertEqual(unlabelled, [])
        order = []
        self.browser.execute_script("document.getElementById('save-video-size').focus()")
        for _ in range(14):
            order.append(self.browser.switch_to.active_element.get_attribute("id"))
            self.browser.switch_to.active_element.send_keys(Keys.TAB)
        names = ["size", "custom-size", "fps", "rate", "fit", "from", "from-now", "to", "length", "line-width",
                 "supersample", "transparent", "format", "make"]
        self.assertEqual(order[:len(names)], ["save-video-" + n for n in names])
        # Transparent: MP4 cannot be had.
        control("transparent").send_keys(Keys.SPACE)
        self.assertFalse(control("format").find_element(By.CSS_SELECTOR, "option[value=mp4]").is_enabled())
        self.assertIn("MP4 holds no alpha", control("format-note").text)

    # --- what cannot be made -------------------------------------------------

    def test_bad_settings_are_refused_with_what_to_change(self):
        cases = [
            ({"size": "801x400"}, "The size must be WxH in even numbers"),
            ({"size": "8x8"}, "16 to 7680 wide"),
            ({"size": "7682x100"}, "16 to 7680 wide"),
            ({"size": "big"}, "not \"big\""),
            ({"fps": 0}, "The frame rate must be a whole number from 1 to 240"),
            ({"fps": "30.5"}, "The frame rate must be a whole number"),
            ({"ticksPerFrame": 1000001}, "Ticks a frame must be a whole number from 1 to 1000000"),
            ({"from": -1}, "The first tick must be a whole number"),
            ({"from": 500, "to": 400}, "The first tick (500) is after the last (400)."),
            ({"format": "avi"}, "The format must be WebM or MP4"),
            ({"format": "mp4", "transparent": True}, "MP4 holds no alpha channel"),
            ({"transparent": "yes"}, "Transparent must be true or false."),
            ({"tickPerFrame": 5}, "There is no setting \"tickPerFrame\": the settings are size, fps, ticksPerFrame, "
                                  "rate, from, to, duration, fit, transparent, format, lineWidth, supersample, "
                                  "audio, audioOffset, audioFade."),
            ("1920x1080", "The settings are an object of size, fps, ticksPerFrame, rate, from, to, duration, fit, "
                          "transparent, format, lineWidth, supersample, audio, audioOffset, audioFade, "
                          "e.g. {size: '1920x1080'}, not \"1920x1080\"."),
            # One pace, one end, as the recorder takes them.
            ({"rate": 720, "ticksPerFrame": 12}, "ticksPerFrame and rate cannot both be given."),
            ({"fit": 30, "to": 9600}, "to and fit cannot both be given."),
            ({"duration": 3, "to": 9600}, "to and duration cannot both be given."),
            ({"fit": 0.01}, "A fit of 0.01 s is less than two frames at 60 a second."),
            ({"fit": "soon"}, "The fit must be seconds above 0 and up to 86400"),
            ({"fit": "music"}, "A fit to the music needs music"),
            ({"fit": 10, "from": "0:10"}, "The first tick must be given in ticks with a fit"),
            ({"fit": 10, "from": 30000}, "The text is read by tick 27013 of the crawl's cycle, and the first tick (30000)"),
            ({"duration": "0:00"}, "The length must be seconds above 0"),
            ({"from": "soon"}, "The first tick must be a whole number from 0 to 1000000000, or a time (m:ss"),
            ({"from": "0:30", "to": "0:20"}, "The first tick (21600) is after the last (14400)."),
            ([1920, 1080], "The settings are an object of"),
            (60, "not 60."),
        ]
        for settings, message in cases:
            with self.subTest(settings=settings):
                result = self.save(settings)
                self.assertNotIn("video", result)
                self.assertIn(message, result["error"])
                self.assertEqual(result["progress"], [])
        # The panel shows the same words.
        control = self.panel()
        self.set_panel(control, size="801x400")
        control("make").click()
        self.wait_for("return document.getElementById('save-video-message').textContent !== ''")
        self.assertIn("The size must be WxH in even numbers", control("message").text)
        # Mended, the setting's fault is no longer shown.
        control("custom-size").clear()
        control("custom-size").send_keys("800x400")
        self.assertEqual(control("message").text, "")
        self.assertIn("frames, ", control("summary").text)

    def test_the_panel_counts_one_frame_as_one(self):
        control = self.panel()
        self.set_panel(control, start="9000", end="9000")
        self.assertEqual(control("summary").text, "1 frame, 0:00 of video (720 ticks a second, 24 a frame).")

    def test_the_panel_takes_times_as_well_as_ticks(self):
        """From and to as m:ss or seconds, at the video's pace from tick 0;
        a length in seconds, as the recorder's --duration."""
        control = self.panel()
        cases = [
            # from, to, length, pace, the summary (30 frames a second)
            ("0:25", "0:30", "", "", "151 frames, 0:05 of video (720 ticks a second, 24 a frame)."),
            ("12.5 s", "", "0:10", "", "300 frames, 0:10 of video (720 ticks a second, 24 a frame)."),
            ("9000", "", "2.5", "90", "75 frames, 0:03 of video (90 ticks a second, 3 a frame)."),
            ("0:10", "0:20", "", "45", "301 frames, 0:10 of video (45 ticks a second, 1.5 a frame)."),
        ]
        self.set_panel(control, start="", end="")
        for start, end, length, pace, summary in cases:
            with self.subTest(start=start, end=end, length=length, pace=pace):
                for name, value in (("from", start), ("to", end), ("length", length), ("rate", pace)):
                    control(name).clear()
                    control(name).send_keys(value)
                self.assertEqual(control("summary").text, summary)

    def test_the_pages_panel_follows_its_text(self):
        """On the real page: the panel's end and summary are the text's now,
        when it opens and whenever the text changes."""
        self.browser.get(self.base + "index.html?pause")
        self.wait_for("return window.tolvaren.loads() >= 1")
        self.browser.find_element(By.ID, "save-video").click()
        self.wait_for("return document.getElementById('save-video-panel').childElementCount > 0")
        control = lambda name: self.browser.find_element(By.ID, "save-video-" + name)  # noqa: E731
        # The default end: the read end (for these texts before the end of the seek bar).
        end = lambda: self.browser.execute_script("return program._tolvarenReadEndTick()")  # noqa: E731

        def expect_the_end_of_the_text(what):
            self.assertEqual(control("to").get_attribute("placeholder"), "%d (the end)" % end(), what)
            frames = end() // 12 + 1
            self.assertTrue(control("summary").text.startswith("{:,} frames, ".format(frames)), what)

        expect_the_end_of_the_text("the sample")
        sample_end = end()
        box = self.browser.find_element(By.ID, "text")
        box.send_keys(Keys.CONTROL, "a")
        box.send_keys("One row")
        self.wait_for("return program._tolvarenReadEndTick() !== %d" % sample_end)
        expect_the_end_of_the_text("a text typed")
        # Closed and opened again, still the text's.
        self.browser.find_element(By.ID, "save-video").click()
        self.browser.find_element(By.ID, "save-video").click()
        expect_the_end_of_the_text("the panel opened again")

    def test_the_recorders_limits_are_the_pages(self):
        """What the recorder refuses the page refuses, before any frame is
        drawn, in the words the panel shows."""
        cases = [
            # page settings, the recorder's arguments, the page's words
            ({"from": 10 ** 9 + 1}, ["--from", "1000000001"], "The first tick must be a whole number from 0 to 1000000000"),
            ({"to": 10 ** 9 + 1}, ["--to", "1000000001"], "The last tick must be a whole number from 0 to 1000000000"),
            ({"fps": 241}, ["--fps", "241"], "The frame rate must be a whole number from 1 to 240"),
            ({"ticksPerFrame": 10 ** 6 + 1}, ["--ticks-per-frame", "1000001"], "from 1 to 1000000"),
            ({"size": "7682x4320"}, ["--size", "7682x4320"], "16 to 7680 wide and 16 to 4320 high"),
            ({"size": "7680x4322"}, ["--size", "7680x4322"], "16 to 7680 wide and 16 to 4320 high"),
            ({"size": "14x16"}, ["--size", "14x16"], "16 to 7680 wide"),
            ({"lineWidth": 33}, ["--line-width", "33"], "The stroke width must be a whole number from 1 to 32"),
            ({"lineWidth": 0}, ["--line-width", "0"], "The stroke width must be a whole number from 1 to 32"),
            ({"supersample": 5}, ["--supersample", "5"], "Supersample must be a whole number from 1 to 4"),
            ({"rate": 240000001}, ["--rate", "240000001"],
             "The rate (ticks a second) must be a whole number from 1 to 240000000"),
            ({"fps": 1, "rate": 1000001}, ["--fps", "1", "--rate", "1000001"], "more than 1000000 ticks a frame"),
            ({"duration": 86401}, ["--duration", "86401"], "The length must be seconds above 0 and up to 86400"),
            # A day and a frame of video, as --duration would ask for it.
            ({"fps": 1, "ticksPerFrame": 1, "from": 0, "to": 86400}, ["--fps", "1", "--duration", "86401"],
             "86,401 frames at 1 a second last more than a day (86,400 s)"),
        ]
        for settings, args, message in cases:
            with self.subTest(settings=settings):
                result = self.save(settings)
                self.assertNotIn("video", result)
                self.assertIn(message, result["error"])
                self.assertEqual(result["progress"], [])
                with tempfile.TemporaryDirectory() as out:
                    refused = subprocess.run([RECORD, "--captions", SAMPLE, "-o", os.path.join(out, "v.mp4"), *args],
                                             capture_output=True, text=True, timeout=60)
                    self.assertEqual(os.listdir(out), [])
                self.assertEqual(refused.returncode, 2, refused.stderr)
        # The panel says the same.
        control = self.panel()
        Select(control("fps")).select_by_value("24")
        control("from").clear()
        control("from").send_keys("1000000001")
        self.assertIn("The first tick must be a whole number from 0 to 1000000000", control("summary").text)

    def test_what_the_browser_cannot_do_is_said(self):
        cases = [
            # name, set-up script, settings, message
            ("no H.264 at 7680x4320", "", {"size": "7680x4320", "format": "mp4", "to": 0},
             "encoder refuses 7680x4320"),
            ("a size beyond the graphics", "window.videoTest.faults.largestSide = 1000", {"size": "1280x720"},
             "cannot draw frames of 1280x720"),
            ("out of memory", "window.videoTest.faults.throwing = 'RangeError'", {"size": "1280x720"},
             "ran out of memory"),
            ("no WebCodecs", "window.VideoEncoder = undefined", {}, "no WebCodecs video encoder"),
        ]
        for name, setup, settings, message in cases:
            with self.subTest(name):
                self.start(SAMPLE)
                self.browser.execute_script(setup)
                result = self.save(settings)
                self.assertNotIn("video", result)
                self.assertIn(message, result["error"])
        # The panel, without an H.264 encoder: no MP4, and it says why.
        control = self.panel()
        self.assertFalse(control("format").find_element(By.CSS_SELECTOR, "option[value=mp4]").is_enabled())
        self.assertIn("no H.264 encoder", control("format-note").text)

    def test_the_bundle_loads_as_a_classic_script_under_the_sites_policy(self):
        self.assertEqual(self.browser.execute_script(
            "return [typeof window.tolvarenVideo.saveVideo, typeof window.tolvarenVideo.openPanel]"),
            ["function", "function"])
        self.panel()
        violations = [e for e in self.browser.get_log("browser") if "Content Security Policy" in e["message"]]
        self.assertEqual(violations, [])


# --- FFmpeg, the snapshot tool and the recorder ---------------------------


def probe_stream(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "stream=codec_name,width,height,r_frame_rate,pix_fmt,color_range,color_space,"
                          "color_primaries,color_transfer:stream_tags", "-of", "json", path],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)["streams"][0]


def frame_times(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts_time",
                          "-of", "csv=p=0", path], check=True, capture_output=True, text=True).stdout
    return [float(t) for t in out.split()]


def decoder(alpha):
    # FFmpeg's own VP9 decoder drops the alpha: libvpx's keeps it.
    return ["-c:v", "libvpx-vp9"] if alpha else []


def decode(path, alpha=False):
    """Every frame, RGB (RGBA with `alpha`), in order."""
    with tempfile.TemporaryDirectory() as out:
        subprocess.run(["ffmpeg", "-v", "error", *decoder(alpha), "-i", path, "-fps_mode", "passthrough",
                        os.path.join(out, "%06d.png")], check=True)
        mode = "RGBA" if alpha else "RGB"
        return [np.asarray(Image.open(f).convert(mode)) for f in sorted(glob.glob(os.path.join(out, "*.png")))]


def frame_hashes(path):
    out = subprocess.run(["ffmpeg", "-v", "error", *decoder(True), "-i", path, "-pix_fmt", "rgba", "-f", "framemd5",
                          "-"], check=True, capture_output=True, text=True).stdout
    return [line.split(",")[-1].strip() for line in out.splitlines() if not line.startswith("#")]


def desktop_frames(captions, width, height, ticks):
    """The desktop's drawing of each tick, by the snapshot tool."""
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([SNAPSHOT, "--captions", captions, "--size", "%dx%d" % (width, height),
                        "--ticks", ",".join(map(str, ticks)), "--out", out], check=True, stdout=subprocess.DEVNULL)
        return [np.asarray(Image.open(os.path.join(out, "tick-%d.png" % t)).convert("RGB")) for t in ticks]


def recorder_command(captions, settings, out):
    """The recorder's run for the same settings into `out`: its options of
    the same names; without a length, both end at the read end."""
    strokes = ["--line-width", str(settings["lineWidth"])] if settings.get("lineWidth") else []
    options = {"ticksPerFrame": "--ticks-per-frame", "rate": "--rate", "fit": "--fit", "to": "--to",
               "duration": "--duration"}
    given = [arg for name, option in options.items() if name in settings for arg in (option, str(settings[name]))]
    transparent = ["--transparent"] if settings.get("transparent") else []
    return [RECORD, "--captions", captions, "--size", settings["size"], "--fps", str(settings["fps"]),
            *given, "--from", str(settings["from"]),
            "--supersample", str(settings.get("supersample", 1)), *strokes, *transparent, "-o", out]


def recorder_frames(captions, settings):
    """The recorder's pictures for the same settings, RGB (RGBA when transparent)."""
    with tempfile.TemporaryDirectory() as out:
        subprocess.run(recorder_command(captions, settings, os.path.join(out, "f", "%06d.png")),
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return [np.asarray(Image.open(f)) for f in sorted(glob.glob(os.path.join(out, "f", "*.png")))]


def luma_planes(path, width, height):
    """The decoded frames' luma as stored, in the file's own range."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-"], check=True,
                         capture_output=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(-1, width * height * 3 // 2)[:, :width * height].reshape(-1, height, width)


def lit(frame):
    return frame.max(axis=2) >= LIT


def found(a, b, reach=1):
    """The share of a's stroke pixels with one of b's within `reach` pixels
    both ways (none when a has none)."""
    near = b.copy()
    for _ in range(reach):
        grown = near.copy()
        grown[1:] |= near[:-1]
        grown[:-1] |= near[1:]
        near = grown.copy()
        near[:, 1:] |= grown[:, :-1]
        near[:, :-1] |= grown[:, 1:]
    return (a & near).sum() / max(a.sum(), 1)


if __name__ == "__main__":
    result = case_times.runner("web video").run(unittest.defaultTestLoader.loadTestsFromTestCase(Video))
    # A test with failed subtests is listed once per subtest: count the test once.
    failed = len({getattr(test, "test_case", test).id() for test, _ in result.failures + result.errors})
    # A failed set-up runs no test but fails one.
    print("web video: %d passed, %d failed" % (max(result.testsRun - failed, 0), failed))
    print("web video in Firefox and WebKit: not run (these tests drive Chromium alone)")
    sys.exit(1 if failed else 0)
