#!/usr/bin/python3
"""The crawl's web page in headless Chromium, as a visitor meets it.

The site is served from a scratch copy on 127.0.0.1 by a server this test
starts and stops. Frames are the canvas as the browser shows it, compared
with the desktop drawing of the same tick by the snapshot tool (run here, so
this test needs $DISPLAY: scripts/test-web.sh gives it a private Xvfb).

Settings, from the environment:
  TOLVAREN_WEB_SITE   the built site (build-web/site)
  TOLVAREN_SNAPSHOT   the snapshot tool (build-dev/tools/snapshot/snapshot)
  TOLVAREN_CHROMIUM, TOLVAREN_CHROMEDRIVER   the browser and its driver
                      [chromium and chromedriver on PATH]; see tests/support/browser.py

Closes with "web page: N passed, N failed".
"""
import base64
import functools
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

import numpy as np
from PIL import Image
from selenium.webdriver.common.by import By

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
from browser import serve, start_browser  # noqa: E402
SITE = os.environ["TOLVAREN_WEB_SITE"]
SNAPSHOT = os.environ["TOLVAREN_SNAPSHOT"]
OPEN_FAILURE = "\nError opening file :captions.txt"  # as the desktop program prints it
MIN_PSNR = 25.0  # dB against the desktop's frame of the same tick
VIEWPORT = (1000, 800)


def cycle_ticks():
    """Ticks from one restart to the next, as the clock declares them."""
    with open(os.path.join(ROOT, "src/crawl/clock.h")) as header:
        return int(re.search(r"kCycleTicks = ([0-9']+);", header.read()).group(1).replace("'", ""))


# A caption file with every byte the loader treats specially: CR LF, a CR
# alone, a tab, NUL (ends its row's text), bytes 0x80-0xFF, and SUB (ends the
# data, so the last line never shows).
SPECIAL_BYTES = (b"Line ends\r\n" b"lone\rCR and\ta tab\n" b"NUL\x00 hides the rest\n"
                 b"high \x80\xa9\xff bytes\n" b"mixed\r\n\nend\x1anever read\n")
SPECIAL_TICK = 9000  # its first five rows in view


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="tolvaren-web-")
        cls.served = os.path.join(cls.scratch, "served")
        shutil.copytree(SITE, cls.served)
        cls.write("special.txt", SPECIAL_BYTES)
        os.mkdir(os.path.join(cls.served, "folder"))
        cls.write("folder/captions.txt", b"in a folder\n")
        cls.write("big.txt", b"x" * (16 * 1024 * 1024 + 1))
        # Bytes that do not compress: their link is longer than 32 KB.
        cls.write("noise.txt", bytes(np.random.default_rng(7).integers(32, 127, 40000, dtype=np.uint8)))

        cls.server, cls.base = serve(cls.served)
        cls.browser = start_browser(width=VIEWPORT[0], height=VIEWPORT[1])

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.shutdown()
        cls.server.server_close()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    @classmethod
    def write(cls, name, data):
        path = os.path.join(cls.served, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def setUp(self):
        self.metrics(1)

    # --- helpers ---------------------------------------------------------

    def metrics(self, scale):
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": VIEWPORT[0], "height": VIEWPORT[1], "deviceScaleFactor": scale, "mobile": False})

    def open(self, query=""):
        self.browser.get(self.base + "index.html" + query)

    def counts(self):
        return self.browser.execute_script("return [window.tolvaren.ticks(), window.tolvaren.frames()]")

    def wait_for_frames(self, more=3, timeout=15):
        """Waits until `more` frames beyond the ones drawn now have been drawn."""
        start = self.counts()[1]
        deadline = time.monotonic() + timeout
        while self.counts()[1] < start + more:
            if time.monotonic() > deadline:
                self.fail("no frames drawn; the console pane says: %r" % self.pane())
            time.sleep(0.05)

    def canvas_size(self):
        return tuple(self.browser.execute_script(
            "const c = document.getElementById('canvas'); return [c.width, c.height]"))

    def frame(self):
        """The canvas as shown, RGB."""
        self.wait_for_frames()
        png = self.browser.find_element(By.ID, "canvas").screenshot_as_png
        return np.asarray(Image.open(io.BytesIO(png)).convert("RGB"))

    def pane(self):
        return self.browser.find_element(By.ID, "console").text

    def notes(self):
        return [e.text for e in self.browser.find_elements(By.CSS_SELECTOR, "#console .note")]

    def program_output(self):
        """What the last run of the program wrote, exactly."""
        return self.browser.execute_script(
            "const runs = document.querySelectorAll('#console .program');"
            "return runs.length ? runs[runs.length - 1].textContent : null")

    def wait_for_note(self, pattern, timeout=10):
        deadline = time.monotonic() + timeout
        while not any(re.search(pattern, n) for n in self.notes()):
            if time.monotonic() > deadline:
                self.fail("no note matching %r; the console pane says: %r" % (pattern, self.pane()))
            time.sleep(0.05)

    def expect_like_desktop(self, got, captions, tick):
        want = desktop_frame(captions, tick, got.shape[1], got.shape[0])
        self.assertGreaterEqual(psnr(got, want), MIN_PSNR, "tick %d of %s" % (tick, captions))
        extra = colours(got) - colours(want)
        self.assertFalse(extra, "colours the desktop does not draw at tick %d: %s" % (tick, sorted(extra)[:8]))

    def pick_file(self, path):
        self.browser.find_element(By.ID, "file").send_keys(path)

    def drop_file(self, data, name):
        self.browser.execute_script("""
            const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
            const transfer = new DataTransfer();
            transfer.items.add(new File([bytes], arguments[1]));
            document.getElementById('stage').dispatchEvent(
                new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
            """, base64.b64encode(data).decode(), name)

    # --- the crawl as the desktop draws it ---------------------------------

    def test_frames_at_chosen_ticks_match_the_desktop(self):
        sample = os.path.join(SITE, "captions.txt")
        for tick in (4000, 18000, 27305, 120000, 199200):
            with self.subTest(tick=tick):
                self.open("?from=%d&pause" % tick)
                self.expect_like_desktop(self.frame(), sample, tick)

    def test_a_tick_beyond_any_cycle_is_the_same_tick_of_the_first(self):
        self.open("?from=27305&pause")
        first = self.frame()
        # About 10^20, more than 64 bits hold; it still starts at once.
        self.open("?from=%d&pause" % (27305 + 10 ** 13 * cycle_ticks()))
        np.testing.assert_array_equal(self.frame(), first)

    def test_one_tick_per_drawn_frame(self):
        self.open()
        self.wait_for_frames()
        ticks0, frames0 = self.counts()
        time.sleep(2)
        ticks1, frames1 = self.counts()
        self.assertGreater(frames1 - frames0, 20)
        self.assertEqual(ticks1 - ticks0, frames1 - frames0)
        # Paused, the frames go on and the ticks do not.
        self.open("?pause")
        self.wait_for_frames(10)
        self.assertEqual(self.counts()[0], 0)
        # The counters are read-only.
        self.browser.execute_script("try { window.tolvaren.ticks = () => 7; window.tolvaren = null; } catch (e) {}")
        self.assertEqual(self.counts()[0], 0)

    # --- where the bytes come from -----------------------------------------

    def test_served_picked_dropped_and_linked_bytes_crawl_alike(self):
        query = "?from=%d&pause" % SPECIAL_TICK
        self.open(query + "&captions=special.txt")
        served = self.frame()
        self.expect_like_desktop(served, os.path.join(self.served, "special.txt"), SPECIAL_TICK)

        self.open(query + "&captions=folder/captions.txt")
        self.wait_for_frames()
        self.pick_file(os.path.join(self.served, "special.txt"))
        time.sleep(0.3)
        np.testing.assert_array_equal(self.frame(), served, "picked with Open file")

        self.open(query + "&captions=folder/captions.txt")
        self.wait_for_frames()
        self.drop_file(SPECIAL_BYTES, "special.txt")
        time.sleep(0.3)
        np.testing.assert_array_equal(self.frame(), served, "dropped onto the page")

        self.open(query + "#c=" + link_code(SPECIAL_BYTES))
        np.testing.assert_array_equal(self.frame(), served, "from a link made as documented")

    def test_copy_link_puts_the_bytes_into_the_address(self):
        self.open("?from=%d&pause&captions=special.txt" % SPECIAL_TICK)
        served = self.frame()
        self.browser.find_element(By.ID, "copy-link").click()
        self.wait_for_note(r"^(Link copied|The browser did not let)")
        link = self.browser.current_url
        self.assertNotIn("captions=", link)
        code = link.split("#c=", 1)[1]
        self.assertRegex(code, r"^[A-Za-z0-9_-]+$")
        padded = code + "=" * (-len(code) % 4)
        self.assertEqual(zlib.decompress(base64.urlsafe_b64decode(padded), -15), SPECIAL_BYTES)
        self.browser.get("about:blank")
        self.browser.get(link)
        np.testing.assert_array_equal(self.frame(), served)

    def test_captions_that_cannot_be_had_start_no_crawl(self):
        cases = {
            "missing": "?captions=missing.txt",
            "a folder listing": "?captions=folder",
            "a folder, named as one": "?captions=folder/",
            "a network error": "?captions=http://127.0.0.1:9/captions.txt",
        }
        for what, query in cases.items():
            with self.subTest(what):
                self.open(query)
                deadline = time.monotonic() + 10
                while self.program_output() != OPEN_FAILURE and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertEqual(self.program_output(), OPEN_FAILURE)
                self.wait_for_note("status 1")
                time.sleep(0.3)
                self.assertEqual(self.counts(), [0, 0])

    # --- the canvas's size -------------------------------------------------

    def test_any_size_shows_the_square_field_stretched(self):
        sample = os.path.join(SITE, "captions.txt")
        self.open("?from=18000&pause")
        self.wait_for_frames()
        self.browser.execute_script(
            "const s = document.getElementById('stage').style; s.width = '500px'; s.height = '500px'")
        self.wait_for_frames()
        self.assertEqual(self.canvas_size(), (500, 500))
        self.expect_like_desktop(self.frame(), sample, 18000)

        self.open("?from=18000&pause")
        self.wait_for_frames()
        self.browser.find_element(By.ID, "fullscreen").click()
        self.wait_for_frames()
        self.assertEqual(self.canvas_size(), VIEWPORT)
        self.expect_like_desktop(self.frame(), sample, 18000)
        self.browser.find_element(By.TAG_NAME, "body").send_keys("f")  # the key leaves full screen
        self.wait_for_frames()
        self.assertEqual(self.canvas_size(), (800, 400))

    def test_high_density_screens_get_device_pixels_and_strokes_to_match(self):
        self.open("?from=18000&pause")
        plain = lit(self.frame())
        self.metrics(2)
        self.open("?from=18000&pause")
        self.wait_for_frames()
        self.assertEqual(self.canvas_size(), (1600, 800))
        dense = lit(self.frame())
        # Twice as long and twice as wide: four times the pixels.
        self.assertGreater(dense.sum() / plain.sum(), 3.5)
        self.assertLess(dense.sum() / plain.sum(), 4.5)
        self.assertEqual(dense.shape, (800, 1600))

    # --- bad input -----------------------------------------------------------

    def test_a_from_that_is_no_whole_number_starts_at_zero(self):
        for value in ("12abc", "-5", "1e6", ""):
            with self.subTest(value=value):
                self.open("?from=%s" % value)
                self.wait_for_note("not a whole number")
                self.wait_for_frames()
                ticks, frames = self.counts()
                self.assertGreater(ticks, 0)

    def test_files_over_16_mib_are_refused(self):
        self.open("?captions=big.txt")
        self.wait_for_note("larger than 16 MiB")
        time.sleep(0.3)
        self.assertEqual(self.counts(), [0, 0])
        # Picked: refused, and the crawl on the screen goes on.
        self.open()
        self.wait_for_frames()
        self.pick_file(os.path.join(self.served, "big.txt"))
        self.wait_for_note("larger than 16 MiB")
        self.wait_for_frames()

    def test_a_link_that_does_not_decode_crawls_nothing(self):
        for what, code in {"not base64url": "%%%", "not deflate": "aGVsbG8", "cut short": link_code(SPECIAL_BYTES)[:-6]}.items():
            with self.subTest(what):
                self.open("#c=" + code)
                self.wait_for_note("cannot be read")
                time.sleep(0.3)
                self.assertEqual(self.counts(), [0, 0])

    def test_a_link_over_32_kb_is_not_made(self):
        self.open("?captions=noise.txt")
        self.wait_for_frames()
        self.browser.find_element(By.ID, "copy-link").click()
        self.wait_for_note("more than the 32 KB")
        self.assertNotIn("#", self.browser.current_url)


    def test_a_browser_without_webgl_is_told_so(self):
        browser = start_browser("--disable-webgl", width=VIEWPORT[0], height=VIEWPORT[1])
        try:
            browser.get(self.base + "index.html")
            deadline = time.monotonic() + 10
            text = ""
            while "status 1" not in text and time.monotonic() < deadline:
                text = browser.find_element(By.ID, "console").text
                time.sleep(0.05)
            self.assertIn("this browser draws no WebGL", text)
            self.assertIn("status 1", text)
        finally:
            browser.quit()


def link_code(data):
    """The fragment's code as documented: deflate-raw, then base64url without padding."""
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    return base64.urlsafe_b64encode(packer.compress(data) + packer.flush()).decode().rstrip("=")


@functools.lru_cache(maxsize=None)
def desktop_frame(captions, tick, width, height):
    """The desktop's drawing of `tick`, by the snapshot tool."""
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([SNAPSHOT, "--captions", captions, "--size", "%dx%d" % (width, height),
                        "--ticks", str(tick), "--out", out], check=True, stdout=subprocess.DEVNULL)
        return np.asarray(Image.open(os.path.join(out, "tick-%d.png" % tick)).convert("RGB"))


def psnr(a, b):
    mse = np.mean((a.astype(float) - b.astype(float)) ** 2)
    return float("inf") if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def colours(frame):
    return set(map(tuple, np.unique(frame.reshape(-1, 3), axis=0).tolist()))


def lit(frame):
    return frame.max(axis=2) > 0


if __name__ == "__main__":
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(Page))
    # A test with failed subtests is listed once per subtest: count the test once.
    failed = len({getattr(test, "test_case", test).id() for test, _ in result.failures + result.errors})
    # A failed set-up runs no test but fails one.
    print("web page: %d passed, %d failed" % (max(result.testsRun - failed, 0), failed))
    sys.exit(1 if failed else 0)
