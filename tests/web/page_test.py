#!/usr/bin/python3
"""The crawl's web page in Chromium, Firefox and WebKit, as a visitor meets it.

One table of cases, run in each engine (tests/support/engines.py). The site
is served from a scratch copy on 127.0.0.1 by a server this test starts and
stops. Frames are the canvas as the browser shows it, compared with the
desktop drawing of the same tick by the snapshot tool (run here, so this
test needs $DISPLAY: scripts/test-web.sh gives it a private Xvfb; Firefox
and WebKit get displays of their own).

  page_test.py [ENGINE...]   chromium, firefox, webkit [all three]

Settings, from the environment:
  TOLVAREN_WEB_SITE   the built site (build-web/site)
  TOLVAREN_SNAPSHOT   the snapshot tool (build-dev/tools/snapshot/snapshot)
  TOLVAREN_RECORD     the recorder (build-dev/src/record/tolvaren-record)
  and the browsers' own, in tests/support/engines.py and browser.py

Closes with a line per engine, "web page ENGINE: N passed, N failed", then
what each skipped and why.
"""
import base64
import concurrent.futures
import functools
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

import numpy as np
from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import case_times  # noqa: E402
import engines  # noqa: E402
import page_pace  # noqa: E402
from browser import QuietHandler, serve  # noqa: E402
from frames import broken_variants, colours, judge, lit, psnr, shifted  # noqa: E402

SITE = os.environ["TOLVAREN_WEB_SITE"]
SNAPSHOT = os.environ["TOLVAREN_SNAPSHOT"]
RECORD = os.environ["TOLVAREN_RECORD"]
CONTENT_POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'"  # as the README gives it
SAMPLE = os.path.join(SITE, "captions.txt")
OPEN_FAILURE = "\nError opening file :captions.txt"  # as the desktop program prints it
UTF16_LINE = ("tolvaren-scroller: utf16.txt looks like UTF-16 text (\"Unicode\" in Notepad), of which only "
              "the first letter shows: save it as ANSI or UTF-8\n")
VIEWPORT = (1000, 800)
LIMIT = 16 * 1024 * 1024  # bytes of caption text the page takes
WAIT = 15  # seconds at most for what the page is waited for


def default_rate():
    """Ticks a second at 1x, the recorder's default pace as its header writes it."""
    with open(os.path.join(ROOT, "src/record/options.h")) as header:
        text = header.read()
    factor = lambda name: int(re.search(r"constexpr (?:int|long) %s = ([0-9]+);" % name, text).group(1))  # noqa: E731
    return factor("kDefaultTicksPerFrame") * factor("kDefaultFps")


RATE = default_rate()  # 720


def cycle_ticks():
    """Ticks from one restart to the next, as the clock declares them."""
    with open(os.path.join(ROOT, "src/crawl/clock.h")) as header:
        return int(re.search(r"kCycleTicks = ([0-9']+);", header.read()).group(1).replace("'", ""))


# A caption file with every byte the loader treats specially: CR LF, a CR
# alone, a tab, NUL (ends its row's text), bytes 0x80-0xFF, and SUB (ends the
# data, so the last line never shows).
SPECIAL_BYTES = (b"Line ends\r\n" b"lone\rCR and\ta tab\n" b"NUL\x00 hides the rest\n"
                 b"high \x80\xa9\xff bytes\n" b"mixed\r\n\nend\x1anever read\n")
FOLDER_BYTES = b"in a folder\n"
SPECIAL_TICK = 9000  # the first rows of either in view


# --- What the test reads off the page and does to it: one helper each, ---
# --- the only places that know the page's markup and window.tolvaren -----

def counts(engine):
    """[ticks done, animation frames run] by the program now running."""
    return engine.run("return [window.tolvaren.ticks(), window.tolvaren.frames()]")


def pictures(engine):
    """The frames the program drew: those whose picture was new."""
    return engine.run("return window.tolvaren.pictures()")


def frames_and_pictures(engine):
    """[frames run, frames drawn], read at once."""
    return engine.run("return [window.tolvaren.frames(), window.tolvaren.pictures()]")


def loads(engine):
    """The texts loaded into the program so far."""
    return engine.run("return window.tolvaren.loads()")


def end_tick(engine):
    """The tick from which nothing of the loaded text lights: 0 for none."""
    return engine.run("return window.tolvaren.endTick()")


def tick(engine):
    """The crawl's tick now."""
    return engine.run("return window.tolvaren.tick()")


def pane(engine):
    """The console pane's text, as it reads."""
    return engine.run("return document.getElementById('console').innerText")


def notes(engine):
    """The page's own lines in the pane."""
    return engine.run("return Array.from(document.querySelectorAll('#console .note'), (e) => e.textContent)")


def program_output(engine):
    """What the last run of the program wrote, exactly (null before any)."""
    return engine.run("const runs = document.querySelectorAll('#console .program');"
                      "return runs.length ? runs[runs.length - 1].textContent : null")


def box_text(engine):
    """What the text box holds, and its note on bytes it shows only
    approximately (None while the note is hidden)."""
    return tuple(engine.run("const note = document.getElementById('text-note');"
                            "return [document.getElementById('text').value, note.hidden ? null : note.textContent]"))


def type_into_box(engine, text):
    """Replaces the box's text by typing `text`, key by key."""
    engine.run("document.getElementById('text').select()")
    engine.type(text, "#text")


def playing(engine):
    return engine.run("return document.getElementById('play').textContent") == "Pause"


def seek(engine, tick):
    """Moves the seek bar to `tick`, as dragging it does."""
    engine.run("const bar = document.getElementById('seek'); bar.value = arguments[0];"
               "bar.dispatchEvent(new Event('input', {bubbles: true}))", tick)


def choose_speed(engine, speed):
    engine.run("const s = document.getElementById('speed'); s.value = arguments[0];"
               "s.dispatchEvent(new Event('change', {bubbles: true}))", speed)


def pace(engine, seconds=2.0):
    """[ticks a second of the page's own clock, frames a second] over
    `seconds`, at whatever frame rate this machine gives."""
    return page_pace.clock_pace(engine.run, seconds)


# Counts, from when it is run, what a page makes anew: WebAssembly
# instances, graphics contexts, event listeners.
WATCH_WHAT_IS_MADE = """
    window.testMade = {instances: 0, contexts: 0, listeners: 0};
    const watch = (object, name, count) => {
      const original = object[name];
      object[name] = function () { testMade[count]++; return original.apply(this, arguments); };
    };
    watch(WebAssembly, 'instantiate', 'instances');
    watch(WebAssembly, 'instantiateStreaming', 'instances');
    watch(HTMLCanvasElement.prototype, 'getContext', 'contexts');
    watch(EventTarget.prototype, 'addEventListener', 'listeners');
"""


def canvas_size(engine):
    return tuple(engine.run("const c = document.getElementById('canvas'); return [c.width, c.height]"))


def drop_file(engine, data, name):
    engine.run("""
        const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
        const transfer = new DataTransfer();
        transfer.items.add(new File([bytes], arguments[1]));
        document.getElementById('stage').dispatchEvent(
            new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
        """, base64.b64encode(data).decode(), name)


def pick_file(engine, path):
    engine.pick_file("#file", path)


def set_stage_size(engine, width, height):
    engine.run("const s = document.getElementById('stage').style; s.width = arguments[0] + 'px';"
               "s.height = arguments[1] + 'px'", width, height)


FULL_SCREEN_BUTTON = "#fullscreen"
COPY_LINK_BUTTON = "#copy-link"
WITH_THIS_MOMENT = "#copy-from"


# --- The server: the site, and two ways of serving a file that a plain ---
# --- static server has not -------------------------------------------------

class Hold:
    """Answers held until the test lets them go: one hold for each engine,
    whose cases run beside the others'."""

    def __init__(self):
        self.released = threading.Event()  # lets held answers go
        self.answered = threading.Event()  # a held answer has gone, or the page stopped reading it

    def let_go(self):
        self.released.set()
        return self.answered.wait(WAIT)


class Handler(QuietHandler):
    """Every answer carries the strict content policy that the README gives
    for hosting the site. /held/KEY/NAME waits until the test lets the hold
    of KEY go (HOLDS); /streamed/NAME comes without a Content-Length, as a
    stream whose size is known only at its end. They combine:
    /held/KEY/streamed/NAME. /closed/NAME is answered by closing the
    connection, as a server that has gone does (CLOSED holds each path)."""

    def end_headers(self):
        self.send_header("Content-Security-Policy", CONTENT_POLICY)
        super().end_headers()

    def do_GET(self):
        parts = self.path.lstrip("/").split("/")
        if parts[0] == "closed":
            CLOSED.add(self.path)
            self.close_connection = True
            return
        hold = None
        streamed = False
        while parts[0] in ("held", "streamed"):
            if parts.pop(0) == "held":
                hold = HOLDS[parts.pop(0)]
            else:
                streamed = True
        if not (hold or streamed):
            return super().do_GET()
        if hold:
            hold.released.wait(60)
        try:
            self.send_file(os.path.join(self.directory, *parts), streamed)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the page stopped reading, as it does at the size limit
        finally:
            if hold:
                hold.answered.set()

    def send_file(self, path, streamed):
        with open(path, "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        if not streamed:
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()  # HTTP/1.0: the connection's end is the body's
        for at in range(0, len(data), 1 << 16):
            self.wfile.write(data[at:at + (1 << 16)])


SCRATCH = None
HOLDS = {}  # the hold of each engine, by its kind
CLOSED = set()  # the paths asked for under /closed/
SERVED = None
BASE = None
SERVER = None


def start_serving():
    """The scratch folder and the server of the site, once for every engine's
    cases (not unittest's module set-up, which each engine's run would call
    anew)."""
    global SCRATCH, SERVED, BASE, SERVER
    SCRATCH = tempfile.mkdtemp(prefix="tolvaren-web-")
    SERVED = os.path.join(SCRATCH, "served")
    shutil.copytree(SITE, SERVED)
    os.mkdir(os.path.join(SERVED, "folder"))
    files = {
        "special.txt": SPECIAL_BYTES,
        "folder/captions.txt": FOLDER_BYTES,
        "big.txt": b"x" * (LIMIT + 1),
        "limit.txt": (b"x" * 63 + b"\n") * (LIMIT // 64),  # exactly as much as is taken
        "utf16.txt": "\ufeffUnicode text\r\n".encode("utf-16-le"),
        # Bytes that do not compress: their link is longer than 32 KB.
        "noise.txt": bytes(np.random.default_rng(7).integers(32, 127, 40000, dtype=np.uint8)),
    }
    for name, data in files.items():
        with open(served(name), "wb") as f:
            f.write(data)
    SERVER, BASE = serve(SERVED, Handler)


def stop_serving():
    for hold in HOLDS.values():
        hold.released.set()
    SERVER.shutdown()
    SERVER.server_close()
    shutil.rmtree(SCRATCH, ignore_errors=True)


def served(name):
    return os.path.join(SERVED, name)


class PageCases:
    """The cases, run in the engine that `kind` names."""
    kind = None

    @classmethod
    def setUpClass(cls):
        cls.engine = engines.start(cls.kind, *VIEWPORT)

    @classmethod
    def tearDownClass(cls):
        cls.engine.quit()

    def setUp(self):
        self.engine.set_viewport(*VIEWPORT)

    # --- helpers ---------------------------------------------------------

    def needs(self, what):
        if what in self.engine.cannot:
            self.skipTest(self.engine.cannot[what])

    def open(self, query=""):
        self.engine.get(BASE + "index.html" + query)

    def wait_until(self, condition, what, timeout=WAIT, engine=None):
        """Polls `condition` until it gives a true value, and returns that."""
        deadline = time.monotonic() + timeout
        pause = 0.005  # doubled up to 50 ms: most conditions come within a few
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                self.fail("%s did not come within %d s; the console pane says: %r"
                          % (what, timeout, pane(engine or self.engine)))
            time.sleep(pause)
            pause = min(2 * pause, 0.05)

    def wait_for_frames(self, more=3):
        """Waits until `more` frames beyond the ones drawn now have been drawn."""
        start = counts(self.engine)[1]
        self.wait_until(lambda: counts(self.engine)[1] >= start + more, "%d more frames" % more)

    def let_frames_pass(self, count=10):
        """Waits for `count` animation frames of the page, drawn or not: time
        for what must not happen to show."""
        self.engine.run("return new Promise((done) => { let left = arguments[0];"
                        "const step = () => (--left > 0 ? requestAnimationFrame(step) : done(true));"
                        "requestAnimationFrame(step); })", count)

    def frame(self):
        """The canvas as shown, RGB, once it has been drawn a few times."""
        self.wait_for_frames()
        return self.engine.canvas()

    def wait_for_frame(self, want, what):
        """Waits until the canvas shows exactly `want`."""
        self.wait_until(lambda: np.array_equal(self.engine.canvas(), want), "the frame of %s" % what)

    def wait_for_note(self, pattern):
        self.wait_until(lambda: any(re.search(pattern, n) for n in notes(self.engine)),
                        "a note matching %r" % pattern)

    def expect_no_crawl(self):
        """A text was asked for and none crawls: the program holds an empty
        table and draws black, ready for the next text."""
        self.wait_until(lambda: loads(self.engine) >= 1, "a text loaded")
        self.let_frames_pass()
        self.assertEqual(end_tick(self.engine), 0)
        self.assertFalse(lit(self.frame()).any(), "a crawl is drawn")

    def expect_like_desktop(self, got, captions, tick, align=False, letters="letters"):
        """`got` is the desktop's frame of `tick` at its size, the strokes as
        wide as the recorder's and the snapshot tool's at that size (the
        program's one rule for every frame but the desktop window's). `align`: the screenshot may lie a device
        pixel off the canvas (a stage at a fractional device position, at a
        device pixel ratio of 3), so the frame is taken as it lines up best."""
        height, width = got.shape[:2]
        want = desktop_frame(captions, tick, width, height, letters)
        if align:
            got = max((shifted(got, dx, dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)),
                      key=lambda moved: psnr(moved, want))
        self.assertTrue(lit(want).any(), "the desktop draws nothing at tick %d: the frame tells nothing" % tick)
        where = "tick %d of %s, %s" % (tick, os.path.basename(captions), self.kind)
        self.assertEqual(judge(got, want), [], where)
        # The same checks on frames that are wrong must fail.
        for what, wrong in broken_variants(got).items():
            self.assertNotEqual(judge(wrong, want), [], "%s passes as %s" % (what, where))
        if align:
            # Shown a fraction of a pixel off, the canvas is blended into the
            # screenshot: its colours are the crawl's yellow at any strength.
            extra = {c for c in colours(got) if c[0] != c[1] or c[2] != 0}
        else:
            extra = colours(got) - colours(want)
        self.assertFalse(extra, "colours the desktop does not draw at %s: %s" % (where, sorted(extra)[:8]))

    def expect_text_crawls(self, name, data, letters="letters"):
        """The canvas comes to show `data` at SPECIAL_TICK as the desktop
        draws it (a text loaded in parts as it was typed may show a part
        first), by the checks of expect_like_desktop."""
        captions = scratch_file(name, data)
        height, width = self.frame().shape[:2]
        want = desktop_frame(captions, SPECIAL_TICK, width, height, letters)
        self.wait_until(lambda: judge(self.engine.canvas(), want) == [], "the frame of %s" % name)
        self.expect_like_desktop(self.frame(), captions, SPECIAL_TICK, letters=letters)

    def other_engine(self, **options):
        """A browser of this case's engine of its own, started with
        `options`, ended with the case; skipped where the engine cannot."""
        try:
            engine = engines.start(self.kind, *VIEWPORT, **options)
        except NotImplementedError as e:
            self.skipTest(str(e))
        self.addCleanup(engine.quit)
        return engine

    def record_rejections(self):
        """From now on the page keeps its unhandled rejections and errors."""
        self.engine.run("window.testFaults = [];"
                        "addEventListener('unhandledrejection', (e) => testFaults.push(String(e.reason)));"
                        "addEventListener('error', (e) => testFaults.push(String(e.message)))")

    def faults(self):
        return self.engine.run("return window.testFaults")

    # --- the crawl as the desktop draws it ---------------------------------

    def test_frames_at_chosen_ticks_match_the_desktop(self):
        for tick in (4000, 18000, 27305, 120000, 199200):
            with self.subTest(tick=tick):
                self.open("?from=%d&pause" % tick)
                self.expect_like_desktop(self.frame(), SAMPLE, tick)

    def test_a_tick_beyond_any_cycle_is_the_same_tick_of_the_first(self):
        self.open("?from=27305&pause")
        first = self.frame()
        # About 10^20, more than 64 bits hold; it still starts at once.
        self.open("?from=%d&pause" % (27305 + 10 ** 13 * cycle_ticks()))
        np.testing.assert_array_equal(self.frame(), first)

    def test_one_tick_per_drawn_frame_at_rate_frame(self):
        self.open("?rate=frame")
        self.wait_for_frames()
        ticks0, frames0 = counts(self.engine)

        def thirty_frames_on():
            now = counts(self.engine)
            return now if now[1] >= frames0 + 30 else None

        ticks1, frames1 = self.wait_until(thirty_frames_on, "30 more frames")
        self.assertEqual(ticks1 - ticks0, frames1 - frames0)
        # Paused, the frames go on and the ticks do not.
        self.open("?pause&rate=frame")
        self.wait_for_frames(10)
        self.assertEqual(counts(self.engine)[0], 0)
        # The counters are read-only.
        self.engine.run("try { window.tolvaren.ticks = () => 7; window.tolvaren = null; } catch (e) {}")
        self.assertEqual(counts(self.engine)[0], 0)

    def test_a_held_crawl_draws_only_what_changes_its_picture(self):
        self.open("?from=18000&pause")
        self.wait_until(lambda: loads(self.engine) >= 1, "the sample")
        self.let_frames_pass()
        held = pictures(self.engine)
        self.let_frames_pass(20)
        self.assertEqual(pictures(self.engine), held, "a held crawl drawn anew")
        # A seek, a new size and a new text are each drawn once, and shown.
        changes = (("a seek", lambda: seek(self.engine, 18300), 18300, SAMPLE),
                   ("a new size", lambda: set_stage_size(self.engine, 500, 500), 18300, SAMPLE),
                   ("a new text", lambda: type_into_box(self.engine, "Held here"), 18300,
                    scratch_file("held.txt", b"Held here")))
        for what, change, tick_, captions in changes:
            with self.subTest(what):
                before = pictures(self.engine)
                change()
                self.wait_until(lambda: pictures(self.engine) > before, "%s drawn" % what)
                self.let_frames_pass(20)
                self.assertEqual(pictures(self.engine), before + 1, "%s drawn more than once" % what)
                self.expect_like_desktop(self.engine.canvas(), captions, tick_)
        # Going on, every frame is a new picture.
        self.open("?rate=frame")
        self.wait_for_frames()
        frames0, pictures0 = frames_and_pictures(self.engine)
        self.let_frames_pass(20)
        frames1, pictures1 = frames_and_pictures(self.engine)
        self.assertGreater(frames1, frames0)
        self.assertEqual(pictures1 - pictures0, frames1 - frames0)

    def test_repeated_loads_draw_alike(self):
        self.open("?from=18000&pause")
        first = self.frame()
        for load in range(4):
            with self.subTest(load=load):
                self.engine.run("window.testLoaded = true")
                self.open("?from=18000&pause")
                self.assertIsNone(self.engine.run("return window.testLoaded"), "the page was not loaded anew")
                np.testing.assert_array_equal(self.frame(), first)

    # --- where the bytes come from -----------------------------------------

    def special_frame(self):
        """The page's frame of the special bytes, served, checked against the desktop's."""
        self.open("?from=%d&pause&captions=special.txt" % SPECIAL_TICK)
        frame = self.frame()
        self.expect_like_desktop(frame, served("special.txt"), SPECIAL_TICK)
        return frame

    def test_served_picked_dropped_and_linked_bytes_crawl_alike(self):
        want = self.special_frame()
        query = "?from=%d&pause" % SPECIAL_TICK
        self.open(query + "&captions=folder/captions.txt")
        self.wait_for_frames()
        pick_file(self.engine, served("special.txt"))
        self.wait_for_frame(want, "a picked file")

        self.open(query + "&captions=folder/captions.txt")
        self.wait_for_frames()
        drop_file(self.engine, SPECIAL_BYTES, "special.txt")
        self.wait_for_frame(want, "a dropped file")

        self.open(query + "#c=" + link_code(SPECIAL_BYTES))
        np.testing.assert_array_equal(self.frame(), want, "from a link made as documented")

    def test_texts_one_after_another_in_one_page(self):
        # More than a browser keeps WebGL contexts alive at once (16 in Chromium).
        special = self.special_frame()
        self.open("?from=%d&pause&captions=folder/captions.txt" % SPECIAL_TICK)
        folder = self.frame()
        for turn in range(18):
            data, want = (SPECIAL_BYTES, special) if turn % 2 == 0 else (FOLDER_BYTES, folder)
            drop_file(self.engine, data, "turn.txt")
            self.wait_for_frame(want, "text %d in turn" % turn)
        self.assertNotIn("could not", pane(self.engine))

    def test_a_new_link_in_the_address_crawls_its_text(self):
        special = self.special_frame()
        self.open("?from=%d&pause#c=%s" % (SPECIAL_TICK, link_code(FOLDER_BYTES)))
        folder = self.frame()
        self.expect_like_desktop(folder, served("folder/captions.txt"), SPECIAL_TICK)
        self.engine.run("location.hash = arguments[0]", "#c=" + link_code(SPECIAL_BYTES))
        self.wait_for_frame(special, "the new link's text")
        # A fragment that carries no text leaves the crawl as it is.
        self.engine.run("location.hash = '#elsewhere'")
        self.let_frames_pass()
        np.testing.assert_array_equal(self.frame(), special)

    def test_an_overtaken_start_gives_way_to_the_latest(self):
        want = self.special_frame()
        for what, held in {"a text": "folder/captions.txt",
                           "a text over 16 MiB": "streamed/big.txt"}.items():
            with self.subTest("overtaken: " + what):
                hold = HOLDS[self.kind] = Hold()
                self.addCleanup(hold.released.set)
                self.open("?from=%d&pause&captions=held/%s/%s" % (SPECIAL_TICK, self.kind, held))
                self.record_rejections()
                self.engine.run("location.hash = arguments[0]", "#c=" + link_code(SPECIAL_BYTES))
                self.wait_for_frame(want, "the text asked for last")
                self.assertTrue(hold.let_go(), "the held answer never went")
                self.let_frames_pass()
                np.testing.assert_array_equal(self.engine.canvas(), want, "the older text took over")
                self.assertEqual(self.faults(), [])
                self.assertEqual([n for n in notes(self.engine) if re.search("16 MiB|could not", n)], [])

    def test_copy_link_puts_the_bytes_into_the_address(self):
        want = self.special_frame()
        self.engine.click(WITH_THIS_MOMENT)  # the link holds the crawl where it is
        self.engine.click(COPY_LINK_BUTTON)
        self.wait_for_note(r"^(Link copied|The browser did not let)")
        link = self.engine.url()
        self.assertNotIn("captions=", link)
        code = link.split("#c=", 1)[1]
        self.assertRegex(code, r"^[A-Za-z0-9_-]+$")
        padded = code + "=" * (-len(code) % 4)
        self.assertEqual(zlib.decompress(base64.urlsafe_b64decode(padded), -15), SPECIAL_BYTES)
        self.engine.get("about:blank")
        self.engine.get(link)
        np.testing.assert_array_equal(self.frame(), want)

    def test_captions_that_cannot_be_had_start_no_crawl(self):
        cases = {  # what: (query, the page's note)
            "missing": ("?captions=missing.txt", r"missing\.txt: 404"),
            "a folder listing": ("?captions=folder", r"is a folder, not a file"),
            "a folder, named as one": ("?captions=folder/", r"is a folder, not a file"),
            "a network error": ("?captions=closed/%s/captions.txt" % self.kind, r"could not be fetched"),
            "an address the content policy refuses": ("?captions=http://127.0.0.1:9/captions.txt",
                                                      r"could not be fetched"),
            "a file: address": ("?captions=file:///etc/hostname", r"only http and https"),
            "a data: address": ("?captions=data:text/plain,Hello", r"only http and https"),
            "a javascript: address": ("?captions=javascript:alert(1)", r"only http and https"),
            "a blob: address": ("?captions=blob:%s00000000-0000-0000-0000-000000000000" % BASE,
                                r"only http and https"),
        }
        for what, (query, note) in cases.items():
            with self.subTest(what):
                self.open(query)
                self.wait_until(lambda: program_output(self.engine) == OPEN_FAILURE, "the open-failure message")
                self.wait_for_note("could not be read: no crawl")
                self.wait_for_note(note)
                self.expect_no_crawl()
        self.assertIn("/closed/%s/captions.txt" % self.kind, CLOSED, "the network error never reached the server")

    # --- the canvas's size -------------------------------------------------

    def test_any_size_shows_the_square_field_stretched(self):
        self.open("?from=18000&pause")
        self.wait_for_frames()
        set_stage_size(self.engine, 500, 500)
        self.wait_until(lambda: canvas_size(self.engine) == (500, 500), "a 500 x 500 canvas")
        self.expect_like_desktop(self.frame(), SAMPLE, 18000)

    def test_full_screen_fills_the_screen_and_the_key_leaves_it(self):
        self.needs(engines.FULL_SCREEN)
        self.open("?from=18000&pause")
        self.wait_for_frames()
        self.engine.click(FULL_SCREEN_BUTTON)
        self.wait_until(lambda: self.engine.run("return document.fullscreenElement !== null"), "full screen")
        # The screen as the page is given it (the window's, where no window
        # manager sizes it), the field letterboxed at 2:1 in it.
        width, height = self.engine.run("return [innerWidth, innerHeight].map((n) => n * devicePixelRatio)")
        field = (min(width, 2 * height), min(width, 2 * height) // 2)
        self.wait_until(lambda: canvas_size(self.engine) == field, "a canvas of %d x %d" % field)
        self.expect_like_desktop(self.frame(), SAMPLE, 18000)
        self.engine.type("f")  # the key leaves full screen
        self.wait_until(lambda: canvas_size(self.engine) == (800, 400), "the canvas back at 800 x 400")

    def test_high_density_screens_get_device_pixels_and_strokes_to_match(self):
        self.needs(engines.DEVICE_PIXEL_RATIO)
        self.open("?from=18000&pause")
        plain = lit(self.frame())
        self.engine.set_viewport(*VIEWPORT, ratio=2)
        self.open("?from=18000&pause")
        self.wait_until(lambda: canvas_size(self.engine) == (1600, 800), "a 1600 x 800 canvas")
        dense = lit(self.frame())
        self.assertEqual(dense.shape, (800, 1600))
        # Twice as long, and the strokes as wide as a frame's of the size:
        # 3 pixels at 1600 x 800 against 2 at 800 x 400, three times the pixels.
        self.assertGreater(dense.sum() / plain.sum(), 2.6)
        self.assertLess(dense.sum() / plain.sum(), 3.4)

    # --- the page as a tool: one program, the box, the controls --------------

    def test_300_texts_load_into_the_one_program(self):
        self.open("?from=%d&pause" % SPECIAL_TICK)
        self.wait_until(lambda: loads(self.engine) >= 1, "the first text")
        self.engine.run(WATCH_WHAT_IS_MADE)
        # Links, dropped files and typing in turn. Chromium lets a page change
        # its address at most 200 times in 10 s, and a text that follows a
        # link takes the link out of the address: a link every fifth text.
        for k in range(300):
            data = b"Text number %d\nof three hundred\n" % k
            before = loads(self.engine)
            if k % 20 == 19:
                type_into_box(self.engine, data.decode())
            elif k % 5 == 0:
                self.engine.run("location.hash = arguments[0]", "#c=" + link_code(data))
            else:
                drop_file(self.engine, data, "text-%d.txt" % k)
            self.wait_until(lambda: loads(self.engine) > before, "text %d loaded" % k)
        self.assertEqual(self.engine.run("return window.testMade"), {"instances": 0, "contexts": 0, "listeners": 0})
        self.expect_like_desktop(self.frame(), scratch_file("last.txt", data), SPECIAL_TICK)

    def test_typed_letters_crawl_as_the_snapshot_tool_draws_them_and_the_rest_are_named(self):
        cases = {  # query: (the snapshot tool's --letters, the pane's line on the letters it lacks)
            "": ("letters", "not in the crawl's letters: \u6f22 \u5b57"),
            "&letters=bytes": ("bytes", None),
        }
        text = "\u6f22\u5b57 x\nCalle Ma\u00f1ana"
        for query, (letters, named) in cases.items():
            with self.subTest(query=query):
                self.open("?from=%d&pause%s" % (SPECIAL_TICK, query))
                self.wait_until(lambda: loads(self.engine) >= 1, "the sample")
                before = loads(self.engine)
                type_into_box(self.engine, text)
                self.wait_until(lambda: loads(self.engine) > before, "the typed text loaded")
                self.assertEqual(box_text(self.engine)[0], text)
                self.expect_text_crawls("typed-letters.txt", text.encode(), letters)
                said = [n for n in notes(self.engine) if "not in the crawl's letters" in n]
                self.assertEqual(said, [named] if named else [])

    def test_a_long_line_is_shown_cut_and_wrapped_at_spaces_for_the_crawl_and_the_link(self):
        self.open("?from=%d&pause" % SPECIAL_TICK)
        self.wait_until(lambda: loads(self.engine) >= 1, "the sample")
        self.assertTrue(self.engine.run("return document.getElementById('text-cut').hidden"), "a cut in the sample")
        line = "Se\u00f1or M\u00fcller's caf\u00e9 " + "opens early on market days " * 3 + "and late"
        wrapped = ("Se\u00f1or M\u00fcller's caf\u00e9 opens early on market days opens early on market days\n"
                   "opens early on market days and late")
        before = loads(self.engine)
        self.engine.run("const box = document.getElementById('text'); box.value = arguments[0];"
                        "box.dispatchEvent(new Event('input'))", "first\n" + line)
        cut = "return document.getElementById('text-cut').hidden ? null : document.getElementById('text-cut').innerText"
        self.wait_until(lambda: self.engine.run(cut) is not None, "the cut shown")
        self.assertIn("line 2 at \u201c early on ma\u2026\u201d", self.engine.run(cut))
        self.wait_until(lambda: loads(self.engine) > before, "the long line loaded")
        before = loads(self.engine)
        self.engine.click("#wrap")
        self.engine.run("window.scrollTo(0, 0)")  # Firefox brings the button into view: the canvas back
        self.wait_until(lambda: loads(self.engine) > before, "the wrapped text loaded")
        self.assertEqual(box_text(self.engine)[0], "first\n" + wrapped)
        self.assertIsNone(self.engine.run(cut))
        self.expect_text_crawls("wrapped.txt", ("first\n" + wrapped).encode())
        self.engine.click(COPY_LINK_BUTTON)
        self.wait_for_note(r"^(Link copied|The browser did not let)")
        code = self.engine.url().split("#c=", 1)[1]
        packed = base64.urlsafe_b64decode(code + "=" * (-len(code) % 4))
        self.assertEqual(zlib.decompress(packed, -15).decode(), "first\n" + wrapped)

    def test_typing_changes_the_crawl_where_it_is(self):
        self.open("?from=%d&pause" % SPECIAL_TICK)
        self.wait_until(lambda: loads(self.engine) >= 1, "the sample")
        self.assertEqual(box_text(self.engine), (open(SAMPLE).read(), None))
        before = loads(self.engine)
        type_into_box(self.engine, "Typed here\nand here")
        self.wait_until(lambda: loads(self.engine) > before, "the typed text loaded")
        self.assertEqual(tick(self.engine), SPECIAL_TICK)
        self.expect_like_desktop(self.frame(), scratch_file("typed.txt", b"Typed here\nand here"), SPECIAL_TICK)

    def test_the_box_shows_a_picked_file_and_says_when_only_approximately(self):
        self.open("?from=%d&pause" % SPECIAL_TICK)
        self.wait_until(lambda: loads(self.engine) >= 1, "the sample")
        for name, data in (("folder/captions.txt", FOLDER_BYTES), ("special.txt", SPECIAL_BYTES)):
            with self.subTest(name):
                before = loads(self.engine)
                pick_file(self.engine, served(name))
                self.wait_until(lambda: loads(self.engine) > before, "the picked file loaded")
                text, note = box_text(self.engine)
                if data == FOLDER_BYTES:
                    self.assertEqual((text, note), (data.decode(), None))
                else:
                    self.assertRegex(note, "only approximately")
                    self.assertTrue(text.startswith("Line ends\n"))
                    # The crawl has the bytes as they are, not the box's text.
                    self.expect_like_desktop(self.frame(), served(name), SPECIAL_TICK)
        # An edit crawls the box's text and the note goes.
        before = loads(self.engine)
        type_into_box(self.engine, "edited")
        self.wait_until(lambda: loads(self.engine) > before, "the edit loaded")
        self.assertEqual(box_text(self.engine), ("edited", None))

    def test_pace_is_the_recorders_1x_and_the_rate_and_speed_change_it(self):
        cases = {  # what: (query, speed, ticks a second)
            "the default, the recorder's 1x": ("", "1", RATE),
            "twice the speed": ("", "2", 2 * RATE),
            "?rate=600": ("?rate=600", "1", 600),
            "?rate=30 at half the speed": ("?rate=30", "0.5", 15),
        }
        # Where the engine runs a script before the page's own, the screen is
        # the test's own (page_pace.OWN_SCREEN): two seconds of the page's
        # time at 60 Hz, exactly, however loaded the machine is. Elsewhere,
        # the browser's own frames, each counted as the page's clock counts
        # it; near the page's longest frame the two counts part by the
        # frames' jitter, so that holds only to a few per cent.
        own = engines.EVERY_PAGE not in self.engine.cannot
        engine = self.other_engine() if own else self.engine
        if own:
            engine.every_page(page_pace.OWN_SCREEN)
        for what, (query, speed, want) in cases.items():
            with self.subTest(what):
                engine.get(BASE + "index.html" + query)
                self.wait_until(lambda: loads(engine) >= 1, "the sample", engine=engine)
                choose_speed(engine, speed)
                if own:
                    ticks, frames = page_pace.own_screen_pace(engine.run, 60, 120)
                    self.assertEqual(frames, 60, "a frame drawn for each of the screen's")
                    self.assertLessEqual(abs(ticks - want), 1, "%.1f ticks a second" % ticks)
                else:
                    self.wait_for_frames()
                    ticks, frames = pace(engine)
                    self.assertLess(abs(ticks - want), max(2, want * 0.03), "%.1f ticks a second" % ticks)

    def test_fit_sets_the_pace_that_has_the_text_read_at_the_time(self):
        # The sample's read end, tick 27013, comes 1013 ticks after a start at
        # 26000. On the test's own screen (page_pace.OWN_SCREEN) the page's
        # time passes only as the test gives it frames: two seconds of them
        # bring the crawl to the read end, as the fit said.
        own = engines.EVERY_PAGE not in self.engine.cannot
        engine = self.other_engine() if own else self.engine
        if own:
            engine.every_page(page_pace.OWN_SCREEN)
        engine.get(BASE + "index.html?from=26000")
        self.wait_until(lambda: loads(engine) >= 1, "the sample", engine=engine)
        choose_speed(engine, "4")
        fit = lambda to: engine.run(  # noqa: E731
            "try { return window.tolvaren.fit(arguments[0]); } catch (e) { return e.message; }", to)
        for to, want in ((2, 1013 / 2), ("0:04", 1013 / 4)):
            with self.subTest(fit=to):
                self.assertAlmostEqual(fit(to), want, places=9)
                self.assertAlmostEqual(engine.run("return window.tolvaren.rate()"), want, places=9)
                self.assertEqual(engine.run("return document.getElementById('speed').value"), "1")
        if own:
            fit(2)
            engine.run("window.testScreen.frames(1, 60)")
            start = tick(engine)
            engine.run("window.testScreen.frames(120, 60)")
            self.assertLessEqual(abs(tick(engine) - 27013), 1, "two seconds from tick %d" % start)
        # The control: a length, and none (back to 1x); the music only with music.
        control = "const f = document.getElementById('fit'); f.value = arguments[0];" \
                  "f.dispatchEvent(new Event('change', {bubbles: true}));"
        engine.run(control, "15")
        self.assertAlmostEqual(engine.run("return window.tolvaren.rate()"), 1013 / 15, places=9)
        engine.run(control, "")
        self.assertEqual(engine.run("return window.tolvaren.rate()"), RATE)
        self.assertTrue(engine.run("return document.querySelector('#fit option[value=music]').disabled"))
        for to, message in (("music", "no music"), ("soon", 'not "soon"'), (0, "not \"0\""),
                            (0.001, "more than the 72000")):
            with self.subTest(fit=to):
                self.assertIn(message, fit(to))
                self.assertEqual(engine.run("return window.tolvaren.rate()"), RATE, "the pace changed")
        engine.get(BASE + "index.html?from=30000&pause")
        self.wait_until(lambda: loads(engine) >= 1, "the sample", engine=engine)
        self.assertIn("read by tick 27013, and the crawl starts at tick 30000", fit(10))

    def test_save_video_starts_from_the_pages_start_and_pace(self):
        self.needs(engines.VIDEO_ENCODERS)
        self.open("?from=26000&pause")
        self.wait_until(lambda: loads(self.engine) >= 1, "the sample")
        choose_speed(self.engine, "2")
        self.engine.click("#save-video")
        self.wait_until(lambda: self.engine.run("return document.getElementById('save-video-panel').childElementCount"),
                        "the Save video panel")
        field = lambda name, what: self.engine.run(  # noqa: E731
            "return document.getElementById('save-video-' + arguments[0])[arguments[1]]", name, what)
        # Twice 1x at 60 frames a second: 24 ticks a frame, from the start to the read end.
        self.assertEqual(field("from", "placeholder"), "26000 (the start)")
        self.assertEqual(field("rate", "placeholder"), "%d (the page's pace)" % (2 * RATE))
        self.assertEqual(field("summary", "textContent"), "43 frames, 0:01 of video (1440 ticks a second, 24 a frame).")
        # Fitted, the video is the recorder's --fit of the same length: its
        # last frame, 1/60 s before the two seconds are out, at the read end.
        self.engine.run("window.tolvaren.fit(2)")
        self.wait_until(lambda: field("fit", "placeholder") == "0:02 (the page's)", "the fit in the panel")
        self.assertEqual(field("summary", "textContent"),
                         "120 frames, 0:02 of video (510.756 ticks a second, 8.51261 a frame).")

    def test_space_holds_the_crawl_and_lets_it_go(self):
        self.open()
        self.wait_for_frames()
        self.assertTrue(playing(self.engine))
        self.engine.type(" ")
        self.wait_until(lambda: not playing(self.engine), "the crawl held")
        held = counts(self.engine)[0]
        self.let_frames_pass(20)
        self.assertEqual(counts(self.engine)[0], held)
        self.engine.type(" ")
        self.wait_until(lambda: counts(self.engine)[0] > held + 5, "the crawl going on")
        # In the box a Space is a letter.
        type_into_box(self.engine, "a b")
        self.assertTrue(playing(self.engine))

    def test_the_seek_bar_and_its_keys_move_the_crawl(self):
        self.open("?pause")
        self.wait_until(lambda: loads(self.engine) >= 1, "the sample")
        self.assertEqual(self.engine.run("return Number(document.getElementById('seek').max)"), end_tick(self.engine))
        self.assertGreater(end_tick(self.engine), 200000)
        seek(self.engine, 18000)
        self.assertEqual(tick(self.engine), 18000)
        self.expect_like_desktop(self.frame(), SAMPLE, 18000)
        # At 720 ticks a second: 25 s in, and the text gone at 4:58.
        self.assertRegex(self.engine.run("return document.getElementById('time').textContent"), r"^0:25 / 4:58$")
        step = 5 * RATE
        for key, want in (("\ue014", 18000 + step), ("\ue012", 18000), ("\ue012", 18000 - step), ("\ue011", 0)):  # right, left, left, home
            self.engine.type(key)
            self.wait_until(lambda: tick(self.engine) == want, "tick %d" % want)

    def expect_ends_of_the_recorder(self, what_end, page_end, size, until_gone):
        """For each of END_TEXTS dropped on the page, `page_end()` is where
        the recorder's video of `size` ends, with --until-gone or with no
        length option: from two ticks before it, the recorder ends there too
        (its own end, or its first tick if that is later)."""
        loaded = loads(self.engine)
        for k, (what, data) in enumerate(END_TEXTS.items()):
            with self.subTest(what):
                drop_file(self.engine, data, "end.txt")
                loaded += 1
                self.wait_until(lambda: loads(self.engine) >= loaded, "the text loaded")
                captions = scratch_file("end-%d.txt" % k, data)
                end = page_end()
                self.assertEqual(recorder_last_tick(captions, *size, max(0, end - 2), until_gone), end, what_end)

    def test_the_seek_bar_ends_where_the_recorder_does(self):
        # The stage as large as a video the recorder makes, in even device pixels.
        self.open("?pause")
        self.wait_until(lambda: loads(self.engine) >= 1, "the sample")
        set_stage_size(self.engine, 640, 360)
        ratio = self.engine.run("return devicePixelRatio")
        stage = (round(640 * ratio), round(360 * ratio))
        self.wait_until(lambda: canvas_size(self.engine) == stage, "the stage's new size")

        def seek_bar_end():
            self.assertEqual(self.engine.run("return Number(document.getElementById('seek').max)"),
                             end_tick(self.engine))
            return end_tick(self.engine)

        self.expect_ends_of_the_recorder("the seek bar's end", seek_bar_end, stage, until_gone=True)

    def test_save_video_ends_where_the_recorder_does(self):
        self.needs(engines.VIDEO_ENCODERS)
        self.open("?pause")
        self.wait_until(lambda: loads(self.engine) >= 1, "the sample")
        self.engine.click("#save-video")
        self.wait_until(lambda: self.engine.run("return document.getElementById('save-video-panel').childElementCount"),
                        "the Save video panel")

        def default_end():
            """The end the panel's last-tick box offers, for its default size."""
            hint = self.engine.run("return document.getElementById('save-video-to').placeholder")
            return int(re.match(r"([0-9]+) \(the end\)$", hint).group(1))

        # The recorder's default, the read end (or the text's end, where that comes first).
        self.expect_ends_of_the_recorder("Save video's end", default_end, (1280, 720), until_gone=False)

    def test_a_phone_shows_the_whole_stage_legibly(self):
        self.needs(engines.DEVICE_PIXEL_RATIO)
        for width, height in ((390, 844), (844, 390)):
            with self.subTest("%dx%d" % (width, height)):
                self.engine.set_viewport(width, height, ratio=3)
                self.open("?from=18000&pause")
                self.wait_for_frames()
                stage, controls, page_width = self.engine.run(
                    "const r = (id) => { const b = document.getElementById(id).getBoundingClientRect();"
                    "  return [b.left, b.top, b.right, b.bottom]; };"
                    "return [r('stage'), r('controls'), document.documentElement.scrollWidth]")
                left, top, right, bottom = stage
                self.assertAlmostEqual((right - left) / (bottom - top), 2, delta=0.02)
                self.assertGreaterEqual(left, 0)
                self.assertLessEqual(max(right, controls[2], page_width), width, "wider than the screen")
                self.assertLessEqual(controls[3] - top, height, "the stage and its controls taller than the screen")
                self.assertEqual(canvas_size(self.engine), (round((right - left) * 3), round((bottom - top) * 3)))
                # Legible: the letters where the desktop's are, their strokes
                # as wide as a video's of the canvas's size (2 pixels at 1074
                # wide, not 9).
                self.expect_like_desktop(self.frame(), SAMPLE, 18000, align=True)

    def test_the_page_opened_from_the_disk(self):
        page = "file://" + served("index.html")
        self.engine.get(page + "?from=18000&pause")
        self.wait_until(lambda: loads(self.engine) >= 1, "the first text")
        self.expect_like_desktop(self.frame(), SAMPLE, 18000)
        self.assertEqual(box_text(self.engine)[0], open(SAMPLE).read())
        # Where the browser reads nothing beside the page, one line says so.
        for line in notes(self.engine):
            self.assertRegex(line, "^A file beside the page cannot be read from the disk")
        self.assertLessEqual(len(notes(self.engine)), 1)
        before = loads(self.engine)
        type_into_box(self.engine, "Typed on the disk")
        self.wait_until(lambda: loads(self.engine) > before, "the typed text loaded")
        self.engine.get(page + "?from=%d&pause#c=%s" % (SPECIAL_TICK, link_code(SPECIAL_BYTES)))
        self.wait_until(lambda: loads(self.engine) >= 1, "the link's text")
        self.expect_like_desktop(self.frame(), served("special.txt"), SPECIAL_TICK)

    def test_a_fast_or_slow_screen_keeps_the_pace(self):
        # The screen is the test's own (page_pace.OWN_SCREEN): its frames come
        # at 144 or 360 a second of the page's time, however fast this
        # machine draws them; or at 4 a second, each of which counts for no
        # more than the page's longest frame, so the crawl slows.
        self.needs(engines.EVERY_PAGE)
        fast = self.other_engine()
        fast.every_page(page_pace.OWN_SCREEN)
        slowed = RATE * page_pace.MAX_FRAME_SECONDS * 4
        cases = {  # (?rate, frames a second): ticks a second, or None for one a frame
            ("", 144): RATE, ("", 360): RATE, ("?rate=600", 144): 600, ("?rate=frame", 144): None, ("", 4): slowed,
        }
        for (query, hz), want in cases.items():
            with self.subTest("%s at %d Hz" % (query or "the default", hz)):
                fast.get(BASE + "index.html" + query)
                self.wait_until(lambda: loads(fast) >= 1, "the sample", engine=fast)
                ticks, frames = page_pace.own_screen_pace(fast.run, hz, hz)
                self.assertEqual(frames, hz, "a frame drawn for each of the screen's")
                if want is None:
                    self.assertEqual(ticks, frames)
                else:
                    self.assertLessEqual(abs(ticks - want), 1, "%.1f ticks a second" % ticks)

    def test_reduced_motion_starts_held_and_play_starts_it(self):
        calm = self.other_engine(reduced_motion=True)
        calm.get(BASE + "index.html")
        self.wait_until(lambda: loads(calm) >= 1, "the sample", engine=calm)
        self.assertFalse(playing(calm))
        self.assertTrue(any("reduced motion" in n for n in notes(calm)), notes(calm))
        self.wait_until(lambda: counts(calm)[1] > 20, "frames drawn", engine=calm)
        self.assertEqual(counts(calm)[0], 0)
        calm.click("#play")
        self.wait_until(lambda: counts(calm)[0] > 5, "the crawl going", engine=calm)

    def test_the_overlay_is_the_crawl_alone_with_the_recorders_alpha(self):
        self.needs(engines.TRANSPARENT)
        self.engine.set_viewport(800, 400)
        tick_ = 199500  # row 0 half faded: alpha between 0 and 1
        self.open("?overlay&from=%d&pause" % tick_)
        self.wait_for_frames()
        self.assertEqual(canvas_size(self.engine), (800, 400), "the canvas fills the viewport")
        got = self.engine.transparent_canvas()
        want = recorder_frame(SAMPLE, tick_, 800, 400)
        self.assertEqual(got.shape, want.shape)
        # Alpha c where the letters are, 0 everywhere else: nothing else drawn.
        got_alpha, want_alpha = (np.repeat(f[..., 3:], 3, axis=2) for f in (got, want))
        self.assertEqual(judge(got_alpha, want_alpha), [])
        faded = set(np.unique(want[..., 3]).tolist()) - {0, 255}
        self.assertTrue(faded, "no faded row at tick %d: the frame tells nothing of alpha" % tick_)
        self.assertTrue(faded <= set(np.unique(got[..., 3]).tolist()), "the faded row's alpha %s" % sorted(faded))
        # Straight yellow, not darkened by its alpha.
        shown = got[got[..., 3] >= 32][:, :3].astype(int)
        self.assertTrue(np.all(np.abs(shown - [255, 255, 0]) <= 8), np.unique(shown, axis=0)[:5].tolist())

    def test_copy_link_where_there_is_no_clipboard_offers_the_link(self):
        host = "tolvaren-test.invalid"
        plain = self.other_engine(host=host)
        plain.get(BASE.replace("127.0.0.1", host) + "index.html?captions=special.txt")
        self.wait_until(lambda: loads(plain) >= 1, "the text", engine=plain)
        self.assertFalse(plain.run("return isSecureContext"))
        plain.click(COPY_LINK_BUTTON)
        self.wait_until(lambda: not plain.run("return document.getElementById('link-box').hidden"),
                        "the link offered", engine=plain)
        link, focused, selected = plain.run(
            "const f = document.getElementById('link');"
            "return [f.value, document.activeElement === f, f.selectionEnd - f.selectionStart === f.value.length]")
        self.assertTrue(focused and selected, "the link is not selected to copy")
        code = link.split("#c=", 1)[1]
        self.assertEqual(zlib.decompress(base64.urlsafe_b64decode(code + "=" * (-len(code) % 4)), -15), SPECIAL_BYTES)
        self.assertTrue(any("copy by hand" in n for n in notes(plain)))

    def test_the_page_runs_under_the_strict_content_policy(self):
        with open(os.path.join(SITE, "index.html")) as f:
            page = f.read()
        self.assertNotRegex(page, r"<style|\sstyle=|<script(?![^>]*\ssrc=)", "inline style or script in the page")
        self.needs(engines.EVERY_PAGE)
        self.engine.every_page("window.testViolations = [];"
                               "document.addEventListener('securitypolicyviolation',"
                               "  (e) => testViolations.push(e.violatedDirective + ' ' + e.blockedURI));")
        self.open("?from=18000&pause")
        self.expect_like_desktop(self.frame(), SAMPLE, 18000)
        # Save video's code too, loaded when it is opened.
        self.engine.click("#save-video")
        self.wait_until(lambda: self.engine.run("return document.getElementById('save-video-panel').childElementCount"),
                        "the Save video panel")
        self.assertEqual(self.engine.run("return window.testViolations"), [])

    # --- bad input -----------------------------------------------------------

    def test_a_from_that_is_no_whole_number_starts_at_zero(self):
        # Read some other way, each would start at tick 18000 (or 12), which
        # shows rows; tick 0 shows none yet.
        at_zero, at_18000 = (desktop_frame(SAMPLE, tick, 800, 400) for tick in (0, 18000))
        self.assertFalse(lit(at_zero).any())
        values = ("12abc", "18000abc", "-18000", "18e3", "0x4650", "18000.0", "%2018000", "")
        for value in values:
            with self.subTest(value=value):
                self.open("?from=%s&pause" % value)
                self.wait_for_note("not a whole number")
                got = self.frame()
                self.assertFalse(lit(got).any(), "rows in view: not started at tick 0")
                self.assertNotEqual(judge(got, at_18000), [])

    def test_texts_over_16_mib_are_refused(self):
        sources = {  # what: (query, the name in the note)
            "served": ("?captions=big.txt", "big.txt"),
            "served with no length": ("?captions=streamed/big.txt", "big.txt"),
            "a link that inflates beyond": ("#c=" + link_code(b"\0" * (LIMIT + 1)), "The text of this link"),
        }
        for what, (query, name) in sources.items():
            with self.subTest(what):
                self.open(query)
                self.wait_for_note(re.escape(name) + " is larger than 16 MiB")
                self.expect_no_crawl()
        with self.subTest("picked"):
            # Refused, and the crawl on the screen goes on.
            self.open()
            self.wait_for_frames()
            pick_file(self.engine, served("big.txt"))
            self.wait_for_note("big.txt is larger than 16 MiB")
            self.wait_for_frames()
        with self.subTest("16 MiB exactly, with no length"):
            self.open("?captions=streamed/limit.txt")
            self.wait_for_frames()
            self.assertNotIn("16 MiB", pane(self.engine))

    def test_a_link_that_does_not_decode_crawls_nothing(self):
        for what, code in {"not base64url": "%%%", "not deflate": "aGVsbG8", "cut short": link_code(SPECIAL_BYTES)[:-6]}.items():
            with self.subTest(what):
                self.open("#c=" + code)
                self.wait_for_note("cannot be read")
                self.expect_no_crawl()

    def test_a_link_over_32_kb_is_not_made(self):
        self.open("?captions=noise.txt")
        self.wait_for_frames()
        self.engine.click(COPY_LINK_BUTTON)
        self.wait_for_note("more than the 32 KB")
        self.assertNotIn("#", self.engine.url())

    def test_a_utf16_file_crawls_with_the_programs_line_about_it(self):
        self.open("?captions=utf16.txt")
        self.wait_for_frames()
        self.wait_until(lambda: UTF16_LINE in pane(self.engine), "the program's line about UTF-16")
        self.assertEqual(program_output(self.engine), UTF16_LINE)

    def test_a_browser_without_webgl_is_told_so(self):
        browser = engines.start(self.kind, *VIEWPORT, webgl=False)
        try:
            browser.get(BASE + "index.html")
            # The program finds no context and says so; a browser with no
            # WebGL at all is told so by the page.
            self.wait_until(lambda: "no crawl" in pane(browser) or "could not start" in pane(browser),
                            "the word that there is no crawl", engine=browser)
            self.assertRegex(pane(browser), "this browser (draws|has) no WebGL")
        finally:
            browser.quit()


def made_once(function):
    """`function`'s value for each set of arguments, made once a run: the
    engines' cases run side by side, and one that asks for a picture another
    is making waits for it rather than making it again."""
    values, making, guard = {}, {}, threading.Lock()

    @functools.wraps(function)
    def once(*args):
        with guard:
            lock = making.setdefault(args, threading.Lock())
        with lock:
            if args not in values:
                values[args] = function(*args)
            return values[args]
    return once


# Texts whose end the page and the recorder must agree on: rows that draw
# nothing (spaces, bytes the font has no strokes for) hold no end back.
END_TEXTS = {
    "the sample": open(SAMPLE, "rb").read(),
    "Hello, 130 empty lines, then a letter beyond ASCII": b"Hello\n" + b"\n" * 130 + "\u00e9\n".encode(),
    "rows of spaces only": b"   \n\n \n" + b" " * 79 + b"\n",
    "bytes without glyphs": b"\x80\x9f\xa0\xe9\xff\n\x01\t\x1b\x1f\nA\n\x80 \xff\n",
    "137 rows": b"".join(b"Row %d of the text\n" % i for i in range(137)),
    "200 rows": b"".join(b"Row %d of the text\n" % i for i in range(200)),
    "an empty file": b"",
}


@made_once
def recorder_last_tick(captions, width, height, start, until_gone):
    """The last tick of the recorder's video of width x height from tick
    `start`, one tick a frame, as it reports it, with --until-gone or with
    no length option: its end, or `start` itself when that lies past the
    end."""
    with tempfile.TemporaryDirectory() as out:
        done = subprocess.run([RECORD, "--captions", captions, "--size", "%dx%d" % (width, height),
                               "--ticks-per-frame", "1", "--from", str(start), *(["--until-gone"] * until_gone),
                               "-o", os.path.join(out, "sequence", "f%06d.png")],
                              capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise RuntimeError("the recorder failed: " + done.stderr)
    return int(re.search(r"ticks [0-9]+ to ([0-9]+)", done.stderr).group(1))


@made_once
def recorder_frame(captions, tick, width, height):
    """The recorder's --transparent picture of `tick`, RGBA."""
    with tempfile.TemporaryDirectory() as out:
        done = subprocess.run([RECORD, "--captions", captions, "--size", "%dx%d" % (width, height),
                               "--from", str(tick), "--to", str(tick), "--transparent",
                               "-o", os.path.join(out, "sequence", "f%06d.png")], capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError("the recorder failed: " + done.stderr)
        return np.asarray(Image.open(os.path.join(out, "sequence", "f000000.png")).convert("RGBA"))


def scratch_file(name, data):
    """A file of the test's own, outside the served site."""
    path = os.path.join(SCRATCH, name)
    # Written whole under another name, then put in place: a case of another
    # engine may be reading the same file (of the same bytes) meanwhile.
    part = "%s.%d" % (path, threading.get_ident())
    with open(part, "wb") as f:
        f.write(data)
    os.replace(part, path)
    return path


def link_code(data):
    """The fragment's code as documented: deflate-raw, then base64url without padding."""
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    return base64.urlsafe_b64encode(packer.compress(data) + packer.flush()).decode().rstrip("=")


@made_once
def desktop_frame(captions, tick, width, height, letters="letters"):
    """The desktop's drawing of `tick`, by the snapshot tool, its strokes
    as wide as the tool draws them at that size (the recorder's), the text
    read as `letters` ("bytes": as the desktop program reads it)."""
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([SNAPSHOT, "--captions", captions, "--size", "%dx%d" % (width, height),
                        "--ticks", str(tick), "--out", out, "--letters", letters],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return np.asarray(Image.open(os.path.join(out, "tick-%d.png" % tick)).convert("RGB"))


# Faults of the page that a case finds in an engine and that are not mended
# yet: the case runs there and is listed as a known fault while it fails;
# once it passes it fails, until its line here goes.
KNOWN_FAULTS = {
}


def run_in(kind, stream):
    """Runs the cases in one engine, their report written to `stream`;
    returns its closing lines and its failures."""
    known = {name: why for (engine, name), why in KNOWN_FAULTS.items() if engine == kind}
    members = {"kind": kind}
    members.update({name: unittest.expectedFailure(getattr(PageCases, name)) for name in known})
    case = type("PageIn" + kind.capitalize(), (PageCases, unittest.TestCase), members)
    result = case_times.runner("web page " + kind, stream).run(unittest.defaultTestLoader.loadTestsFromTestCase(case))
    # A test with failed subtests is listed once per subtest: count the test once.
    failed = {getattr(test, "test_case", test).id() for test, _ in result.failures + result.errors}
    failed |= {test.id() for test in result.unexpectedSuccesses}
    skipped = ["%s (%s)" % (test.id().rsplit(".", 1)[1], reason) for test, reason in result.skipped]
    faults = ["%s (%s)" % (name, known[name]) for name in sorted(known)]
    # A failed set-up runs no test but fails one.
    passed = max(result.testsRun - len(failed) - len(skipped) - len(result.expectedFailures), 0)
    return ["web page %s: %d passed, %d failed%s" % (kind, passed, len(failed),
                                                       ", %d skipped" % len(skipped) if skipped else ""),
            "web page %s skipped %d: %s" % (kind, len(skipped), "; ".join(skipped) or "none"),
            "web page %s known faults %d: %s" % (kind, len(faults), "; ".join(faults) or "none")], len(failed)


def main(kinds):
    """Runs the cases in each engine of `kinds`, the engines side by side
    where there are two cores or more (a held page costs next to nothing, so
    they mostly wait on each other's drivers, not on the cores), with one
    server and one set of the desktop's frames for all; each engine's report
    is written whole once it ends."""
    for kind in kinds:
        if kind not in engines.KINDS:
            sys.exit("page_test: no engine %r (%s)" % (kind, ", ".join(engines.KINDS)))
    start_serving()
    side_by_side = len(os.sched_getaffinity(0)) >= 2
    streams = {kind: io.StringIO() if side_by_side else sys.stderr for kind in kinds}
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=len(kinds) if side_by_side else 1) as pool:
            runs = {kind: pool.submit(run_in, kind, streams[kind]) for kind in kinds}
            outcomes = {}
            for kind in kinds:
                outcomes[kind] = runs[kind].result()
                if side_by_side:
                    sys.stderr.write(streams[kind].getvalue())
    finally:
        stop_serving()
    print("\n".join(line for kind in kinds for line in outcomes[kind][0]))
    return 1 if any(outcomes[kind][1] for kind in kinds) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:] or list(engines.KINDS)))
