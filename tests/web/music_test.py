#!/usr/bin/python3
"""Music in the page, in headless Chromium: the sound stays with the crawl
through play, pause, seeks and speed changes (window.tolvaren.musicTime()
against the tick), starts only where the browser lets it, and goes into
Save video's files, which FFmpeg reads back.

The sound files are made by FFmpeg's own generator: a quiet tone with a
loud 2 ms click at a known time, so that where the click is found tells
where the sound was put. The site is served from a scratch copy on
127.0.0.1 under its content policy.

Settings, from the environment:
  TOLVAREN_WEB_SITE   the built site (build-web/site)
  TOLVAREN_RECORD     the recorder (build-dev/src/record/tolvaren-record), for its defaults
  TOLVAREN_NODE_MODULES   puppeteer-core, for Firefox (without it Firefox's cases are skipped)
  TOLVAREN_CHROMIUM, TOLVAREN_CHROMEDRIVER   see tests/support/browser.py

Closes with "web music: N passed, N failed".
"""
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import numpy as np
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import case_times  # noqa: E402
import engines  # noqa: E402
from browser import QuietHandler, serve, start_browser  # noqa: E402

SITE = os.environ["TOLVAREN_WEB_SITE"]
RECORD = os.environ["TOLVAREN_RECORD"]
CONTENT_POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'"  # as the README gives it
RATE = 600              # the page's ticks a second at 1x, given by ?rate
TOGETHER = 0.05         # seconds the music and the crawl may be apart
SOUNDING = 0.03         # seconds the test waits, inside one script, to see the music's clock move
CLICK = 1.0             # seconds into each test sound
MUSIC = 30              # seconds of the page's music: the arrows' 5 s stay inside it, and
                        # a loaded machine's pauses between a case's steps never carry the
                        # crawl past its end
SONG = 2.5              # seconds of the sounds put into videos
FPS = 30
SOUND_RATE = 48000      # samples a second of every video's sound
# Samples an encoded packet holds, by codec: a sound's length is good to one.
PACKET = {"opus": 960, "aac": 1024}
VIDEO = {"size": "160x80", "fps": FPS, "ticksPerFrame": 20}
# The sounds, by file name: how FFmpeg encodes each (its own codec, and the
# container's codec it may be copied into).
SOUNDS = {"click.wav": [], "click.opus": ["-c:a", "libopus", "-b:a", "96k"], "click.m4a": ["-c:a", "aac"]}


class PolicyHandler(QuietHandler):
    """Every answer under the site's content policy."""

    def end_headers(self):
        self.send_header("Content-Security-Policy", CONTENT_POLICY)
        super().end_headers()
LOUD = 0.6              # a sample louder than the tone can be is the click's


def make_sound(path, seconds, extra=(), rate=44100, click=CLICK):
    """A 440 Hz tone of amplitude 0.2 in two channels with a 2 ms pulse of
    0.7 on it at `click`, encoded as `extra` says (by the name's suffix
    otherwise)."""
    wave = "0.2*sin(2*PI*440*t)+0.7*between(t,%g,%g)" % (click, click + 0.002)
    subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                    "aevalsrc='%s|%s':s=%d:d=%g" % (wave, wave, rate, seconds), *extra, path], check=True)
    return path


def served_sounds(cls):
    """A scratch copy of the site with the test's sound files, served under
    the site's content policy: cls.scratch, cls.served, cls.base."""
    cls.scratch = tempfile.mkdtemp(prefix="tolvaren-music-")
    cls.addClassCleanup(shutil.rmtree, cls.scratch, ignore_errors=True)
    cls.served = os.path.join(cls.scratch, "served")
    shutil.copytree(SITE, cls.served)
    make_sound(os.path.join(cls.served, "music.wav"), MUSIC)
    for name, encode in SOUNDS.items():
        make_sound(os.path.join(cls.served, name), SONG, encode)
    with open(os.path.join(cls.served, "not-a-sound.mp3"), "wb") as f:
        f.write(b"These are words, not a sound.\n" * 40)
    cls.server, cls.base = serve(cls.served, PolicyHandler)
    cls.addClassCleanup(cls.server.server_close)
    cls.addClassCleanup(cls.server.shutdown)


class Music(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        served_sounds(cls)
        # Sound without a gesture, as a visitor's click would allow it.
        cls.browser = start_browser("--autoplay-policy=no-user-gesture-required")
        cls.addClassCleanup(cls.browser.quit)
        cls.browser.set_script_timeout(120)
        cls.downloads = os.path.join(cls.scratch, "downloads")
        os.mkdir(cls.downloads)
        cls.browser.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": cls.downloads})

    # --- helpers ---------------------------------------------------------

    def open(self, query, browser=None):
        browser = browser or self.browser
        browser.get(self.base + "index.html?" + query)
        self.wait_for("return window.tolvaren.loads() >= 1", browser)

    def set_music(self, name, browser=None):
        """setMusic with the served file `name`: its length, or the error's message."""
        return (browser or self.browser).execute_async_script("""
            const [name, done] = arguments;
            fetch(name).then((r) => r.blob()).then((blob) => window.tolvaren.setMusic(blob))
              .then((seconds) => done({seconds}), (e) => done({error: String(e.message || e)}));
            """, name)

    def wait_for(self, script, browser=None, timeout=30):
        browser = browser or self.browser
        deadline = time.monotonic() + timeout
        while not browser.execute_script(script):
            if time.monotonic() > deadline:
                self.fail("waited in vain for the page's " + script)
            time.sleep(0.02)

    def moment(self, browser=None, pace=RATE, start=0):
        """The crawl's time from its start (tick - start) / pace, the
        music's, and how far the music's clock moves in SOUNDING seconds of
        the page's own (0 when it does not sound: a held music stands where
        the crawl is)."""
        return (browser or self.browser).execute_script("""
            const [pace, wait, from] = arguments;
            const music = window.tolvaren.musicTime();
            const crawl = (window.tolvaren.tick() - from) / pace;
            const start = performance.now();
            while (performance.now() - start < wait * 1000);
            return {crawl, music, moved: window.tolvaren.musicTime() - music};
            """, pace, SOUNDING, start)

    def expect_together(self, what, sounding, browser=None, pace=RATE, start=0):
        m = self.moment(browser, pace, start)
        self.assertIsNotNone(m["music"], what)
        self.assertAlmostEqual(m["music"], m["crawl"], delta=TOGETHER, msg="%s: %s" % (what, m))
        if sounding:
            # The sound device's clock moves on with the page's (a held one
            # stands still, exactly), if not quite as evenly on a loaded
            # machine, where the device falls behind now and then.
            self.assertTrue(0 < m["moved"] < SOUNDING * 2, msg="%s: the music is not sounding: %s" % (what, m))
        else:
            self.assertEqual(m["moved"], 0, "%s: the music sounds: %s" % (what, m))
        return m

    def frames(self, n=2, browser=None):
        """Waits `n` animation frames: the page's own follow what was done."""
        (browser or self.browser).execute_async_script("""
            let [n, done] = arguments;
            const next = () => (n-- > 0 ? requestAnimationFrame(next) : done());
            next();""", n)

    def keys(self, key):
        """A key pressed on the page, on none of its controls."""
        self.browser.execute_script("document.activeElement.blur()")
        ActionChains(self.browser).send_keys(key).perform()

    def play_for(self, seconds, browser=None, pace=RATE):
        """Lets the crawl run on `seconds` of its time."""
        browser = browser or self.browser
        start = browser.execute_script("return window.tolvaren.tick()")
        self.wait_for("return window.tolvaren.tick() >= %d" % (start + seconds * pace), browser)

    def pane(self, browser=None):
        return (browser or self.browser).find_element(By.ID, "console").text

    # --- the page ----------------------------------------------------------

    def test_the_music_moves_with_the_crawl(self):
        """Play, Pause, the seek bar, Home, the arrows and the speed move the
        music with the crawl; the speed does not hurry the music."""
        self.open("rate=%d&pause" % RATE)
        self.assertEqual(self.set_music("music.wav"), {"seconds": MUSIC})
        self.assertEqual(self.browser.find_element(By.ID, "music-name").text, "the music")
        play = self.browser.find_element(By.ID, "play")
        speed = Select(self.browser.find_element(By.ID, "speed"))

        def seek_bar(seconds):
            self.browser.execute_script("""
                const bar = document.getElementById('seek');
                bar.value = String(arguments[0]);
                bar.dispatchEvent(new Event('input'));""", round(seconds * RATE))

        steps = [
            # what is done, the speed after it, whether the music sounds, crawl seconds to let pass
            ("held at the start", lambda: None, 1, False, 0),
            ("Play", play.click, 1, True, 0.4),
            ("Pause", play.click, 1, False, 0),
            ("the seek bar, held", lambda: seek_bar(1.5), 1, False, 0),
            ("Play again", play.click, 1, True, 0.3),
            ("twice the speed", lambda: speed.select_by_value("2"), 2, True, 0.3),
            ("Home", lambda: self.keys(Keys.HOME), 2, True, 0.3),
            ("Right", lambda: self.keys(Keys.ARROW_RIGHT), 2, True, 0.2),
            ("Left", lambda: self.keys(Keys.ARROW_LEFT), 2, True, 0.2),
            ("half the speed", lambda: speed.select_by_value("0.5"), 0.5, True, 0.3),
        ]
        for what, action, times, sounding, run in steps:
            with self.subTest(what):
                action()
                pace = RATE * times
                self.frames()
                if run:
                    self.play_for(run, pace=pace)
                self.expect_together(what, sounding, pace=pace)
        # Past its end the music is silent and stands at its end.
        seek_bar(MUSIC * 0.5 - 0.1)
        self.play_for(0.3, pace=RATE / 2)
        self.frames()
        m = self.moment(pace=RATE / 2)
        self.assertEqual((m["music"], m["moved"]), (MUSIC, 0))
        # And with none it has no time.
        self.browser.execute_async_script("window.tolvaren.setMusic(null).then(arguments[0])")
        self.assertIsNone(self.browser.execute_script("return window.tolvaren.musicTime()"))
        self.assertFalse(self.browser.find_element(By.ID, "music-name").is_displayed())

    def test_the_music_begins_at_the_crawls_start(self):
        """With ?from the music begins at that tick, as a video saved from
        there begins its sound; before it, the music is silent at 0."""
        start = 3 * RATE
        self.open("rate=%d&from=%d&pause" % (RATE, start))
        self.set_music("music.wav")
        self.frames()
        self.expect_together("held at the start", False, start=start)
        self.assertEqual(self.browser.execute_script("return window.tolvaren.musicTime()"), 0)
        self.keys(Keys.HOME)  # tick 0, before the start
        self.browser.find_element(By.ID, "play").click()
        self.play_for(0.3)
        self.frames()
        m = self.moment(start=start)
        self.assertLess(m["crawl"], 0, m)
        self.assertEqual((m["music"], m["moved"]), (0, 0), "before the start the music is silent: %s" % m)
        self.browser.execute_script("""
            const bar = document.getElementById('seek');
            bar.value = String(arguments[0]);
            bar.dispatchEvent(new Event('input'));""", start + RATE)
        self.play_for(0.3)
        self.frames()
        self.expect_together("a second after the start, playing", True, start=start)

    def test_the_music_input_loads_a_file(self):
        self.open("rate=%d" % RATE)
        self.browser.find_element(By.ID, "music").send_keys(os.path.join(self.served, "music.wav"))
        self.wait_for("return window.tolvaren.musicTime() !== null")
        self.assertEqual(self.browser.find_element(By.ID, "music-name").text, "music.wav")
        self.play_for(0.2)
        self.expect_together("a file picked", True)
        # A link cannot carry it, and says so.
        self.browser.find_element(By.ID, "copy-link").click()
        self.assertIn("not the music", self.pane())

    def test_a_file_that_is_no_sound_is_said_and_the_crawl_goes_on(self):
        self.open("rate=%d" % RATE)
        result = self.set_music("not-a-sound.mp3")
        self.assertIn("could not be played", result.get("error", ""))
        self.assertIn("The crawl goes on without music.", self.pane())
        self.assertIsNone(self.browser.execute_script("return window.tolvaren.musicTime()"))
        self.play_for(0.2)  # the crawl goes on
        # The music loaded before stays when a later file fails.
        self.set_music("music.wav")
        self.set_music("not-a-sound.mp3")
        self.expect_together("the music before", True)

    def test_an_overlay_is_silent_until_its_source_goes_live(self):
        self.open("rate=%d&overlay" % RATE)
        self.set_music("music.wav")
        self.play_for(0.2)
        self.frames()
        self.expect_together("an overlay", False)
        self.browser.execute_script(
            "window.dispatchEvent(new CustomEvent('obsSourceActiveChanged', {detail: {active: true}}))")
        self.play_for(0.2)
        self.expect_together("an overlay gone live", True)

    def test_sound_starts_only_from_a_gesture(self):
        """Without the browser's leave (the default policy), the page says why
        the music is silent, and a click starts it; with reduced motion the
        crawl and the music wait for Play."""
        cases = [
            # what, how the browser starts, the press that starts the sound
            ("the browser's default", {}, "body"),
            ("reduced motion", {"reduced": True}, "#play"),
        ]
        for what, how, press in cases:
            with self.subTest(what):
                browser = start_browser() if not how else self.browser
                try:
                    if how.get("reduced"):
                        browser.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                            "features": [{"name": "prefers-reduced-motion", "value": "reduce"}]})
                    self.open("rate=%d" % RATE, browser)
                    self.set_music("music.wav", browser)
                    self.frames(browser=browser)
                    if not how:
                        self.wait_for("return document.getElementById('console').textContent"
                                      ".includes('The music waits for you')", browser)
                    self.expect_together(what, False, browser)
                    ActionChains(browser).click(browser.find_element(By.CSS_SELECTOR, press)).perform()
                    self.play_for(0.2, browser)
                    self.expect_together(what + ", then a click", True, browser)
                finally:
                    if how:
                        browser.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
                    else:
                        browser.quit()

    # --- Save video with the music -----------------------------------------

    def save(self, settings, sound=None, name="video"):
        """saveVideo on the page with `settings`, and the served `sound` as
        its audio where given: the file's path, or the error's message."""
        result = self.browser.execute_async_script("""
            const [settings, sound, done] = arguments;
            (sound === null ? Promise.resolve(settings)
                            : fetch(sound).then((r) => r.blob()).then((blob) => ({...settings, audio: blob})))
              .then((s) => window.tolvaren.saveVideo(s)).then(async (blob) => {
                const bytes = new Uint8Array(await blob.arrayBuffer());
                let text = '';
                for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
                done({video: btoa(text)});
              }, (e) => done({error: String(e.message || e)}));
            """, settings, sound)
        if "error" in result:
            return result["error"]
        path = os.path.join(self.scratch, "%s.%s" % (name, settings.get("format", "webm")))
        with open(path, "wb") as f:
            f.write(base64.b64decode(result["video"]))
        return path

    def test_save_video_puts_the_music_in(self):
        """Per format and sound file: the codec, whether the packets are the
        file's own, the video's length (the sound's, or the one given), the
        click where the offset puts it, and the fade where the video ends
        first."""
        self.open("rate=%d&pause" % RATE)
        fade = recorder_default("--audio-fade")  # the page's default is the recorder's
        length = lambda seconds: np.floor(seconds * FPS + 0.5) / FPS  # noqa: E731  (whole frames, halves up)
        cases = [
            # what, sound, settings beyond VIDEO, codec, copied, video seconds, click at, faded
            ("WebM from WAV", "click.wav", {}, "opus", False, SONG, CLICK, False),
            ("MP4 from WAV", "click.wav", {"format": "mp4"}, "aac", False, SONG, CLICK, False),
            ("WebM from Opus", "click.opus", {}, "opus", True, SONG, CLICK, False),
            ("MP4 from M4A", "click.m4a", {"format": "mp4"}, "aac", True, SONG, CLICK, False),
            ("WebM from M4A", "click.m4a", {}, "opus", False, SONG, CLICK, False),
            ("later by 0.25 s", "click.opus", {"audioOffset": 0.25}, "opus", False, SONG + 0.25, CLICK + 0.25, False),
            ("earlier by 0.5 s", "click.m4a", {"audioOffset": "-0.5", "format": "mp4"}, "aac", False, SONG - 0.5,
             CLICK - 0.5, False),
            ("a shorter video, faded", "click.wav", {"to": 60 * 20}, "opus", False, 61 / FPS, CLICK, True),
            ("a shorter video, cut", "click.opus", {"to": 60 * 20, "audioFade": 0}, "opus", True, 61 / FPS, CLICK,
             False),
        ]
        for what, sound, settings, codec, copied, seconds, click, faded in cases:
            with self.subTest(what):
                path = self.save({**VIDEO, **settings}, sound, name=what.replace(" ", "-"))
                self.assertTrue(os.path.exists(path), path)
                self.assertEqual(stream(path, "a")["codec_name"], codec)
                video = frame_count(path) / FPS
                self.assertAlmostEqual(video, length(seconds), delta=1e-6)
                samples = decoded_sound(path)
                self.assertAlmostEqual(len(samples) / SOUND_RATE, video, delta=PACKET[codec] / SOUND_RATE,
                                       msg="the sound's length against the video's")
                self.assertAlmostEqual(click_at(samples), click, delta=1 / FPS)
                self.assertEqual(packet_hashes(path) == packet_hashes(os.path.join(self.served, sound))[
                    :len(packet_hashes(path))], copied, "the file's own packets")
                # A fade leaves the last tenth of a second near silent; a cut, at full strength.
                start = max(0, click - CLICK)  # where the sound starts in the video
                tone = rms(samples, start + 0.1, start + 0.5)
                end = rms(samples, video - 0.1, video - 0.02)
                self.assertAlmostEqual(tone, 0.2 / np.sqrt(2), delta=0.02)
                if faded:
                    self.assertLess(end, tone * 0.15)
                    half = video - fade / 2
                    self.assertAlmostEqual(rms(samples, half - 0.05, half + 0.05), tone / 2, delta=tone * 0.1)
                else:
                    self.assertAlmostEqual(end, tone, delta=0.02)

    def test_the_music_loaded_goes_into_the_video(self):
        self.open("rate=%d&pause" % RATE)
        bad = [
            ({"audio": True}, "There is no music loaded"),
            ({"audioOffset": 1}, "give audio too"),
        ]
        for settings, message in bad:
            self.assertIn(message, self.save({**VIDEO, **settings}))
        self.set_music("click.opus")
        path = self.save({**VIDEO, "audio": True})
        self.assertEqual(packet_hashes(path), packet_hashes(os.path.join(self.served, "click.opus")))
        self.assertIn("before the first frame", self.save({**VIDEO, "audio": True, "audioOffset": -SONG - 1}))
        # Fitted to the music: as long as it, the text read by its end.
        path = self.save({"size": VIDEO["size"], "fps": FPS, "audio": True, "fit": "music"})
        self.assertEqual(frame_count(path), SONG * FPS)
        self.assertEqual(packet_hashes(path), packet_hashes(os.path.join(self.served, "click.opus")))
        # The panel offers it, ticked; without music, not.
        self.browser.find_element(By.ID, "save-video").click()
        self.wait_for("return document.getElementById('save-video-music') !== null")
        choice = self.browser.find_element(By.ID, "save-video-music")
        self.assertTrue(choice.is_enabled() and choice.is_selected())
        summary = self.browser.find_element(By.ID, "save-video-summary").text
        self.assertTrue(summary.startswith("%d frames" % (SONG * 60)) and "as long as the music" in summary, summary)
        # Made from the panel, the video has the music, copied.
        Select(self.browser.find_element(By.ID, "save-video-size")).select_by_value("custom")
        self.browser.find_element(By.ID, "save-video-custom-size").send_keys("160x80")
        Select(self.browser.find_element(By.ID, "save-video-fps")).select_by_value(str(FPS))
        self.browser.find_element(By.ID, "save-video-make").click()
        self.wait_for("return document.getElementById('save-video-download').hasAttribute('href')")
        self.browser.find_element(By.ID, "save-video-download").click()
        path = os.path.join(self.downloads, "crawl-160x80-%dfps.webm" % FPS)
        deadline = time.monotonic() + 30
        while not os.path.exists(path) or os.path.exists(path + ".crdownload"):
            if time.monotonic() > deadline:
                self.fail("waited in vain for the download " + path)
            time.sleep(0.05)
        self.assertEqual(frame_count(path), SONG * FPS)
        self.assertEqual(packet_hashes(path), packet_hashes(os.path.join(self.served, "click.opus")))
        self.browser.find_element(By.ID, "music-off").click()
        self.wait_for("return document.getElementById('save-video-music').disabled")
        self.assertFalse(choice.is_selected())


# --- FFmpeg ------------------------------------------------------------------


def recorder_default(option):
    """What the recorder's --help gives as `option`'s default, in seconds."""
    out = subprocess.run([RECORD, "--help"], check=True, capture_output=True, text=True).stdout
    match = re.search(re.escape(option) + r" [^\n]*(?:\n {20,}[^\n]*)*?\[([0-9.]+)\]", out)
    return float(match.group(1))


def stream(path, kind):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", kind + ":0", "-show_entries",
                          "stream=codec_name", "-of", "json", path], check=True, capture_output=True, text=True).stdout
    return json.loads(out)["streams"][0]


def frame_count(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                          "stream=nb_read_packets", "-of", "csv=p=0", path], check=True, capture_output=True,
                         text=True).stdout
    return int(out.strip())


def decoded_sound(path):
    """The first channel of the file's sound at 48 kHz, from the video's first frame."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:a:0", "-af", "pan=mono|c0=c0",
                          "-ar", str(SOUND_RATE), "-f", "f32le", "-"], check=True, capture_output=True).stdout
    return np.frombuffer(raw, np.float32)


def click_at(samples):
    loud = np.flatnonzero(np.abs(samples) > LOUD)
    return loud[0] / SOUND_RATE if len(loud) else -1.0


def rms(samples, start, end):
    part = samples[int(start * SOUND_RATE):int(end * SOUND_RATE)]
    return float(np.sqrt(np.mean(part.astype(np.float64) ** 2))) if len(part) else 0.0


def packet_hashes(path):
    """The sound's packets' bytes, one hash each (not what the container
    says beside them: Ogg's and WebM's trims of the first and last differ)."""
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_data_hash", "md5",
                          "-show_entries", "packet=data_hash", "-of", "csv=p=0", path],
                         check=True, capture_output=True, text=True).stdout
    return re.findall(r"MD5:([0-9a-f]{32})", out)


class FirefoxMusic(unittest.TestCase):
    """Save video with music in Firefox: Opus of its own, AAC from the
    page's worker, through WebDriver BiDi (tests/support/engines.py)."""

    @classmethod
    def setUpClass(cls):
        if not os.environ.get("TOLVAREN_NODE_MODULES"):
            raise unittest.SkipTest("no TOLVAREN_NODE_MODULES: puppeteer-core drives Firefox")
        served_sounds(cls)
        cls.engine = engines.start("firefox", 1000, 800)
        cls.addClassCleanup(cls.engine.quit)

    def run_page(self, body, *args):
        return self.engine.run(body, *args)

    def open(self, query):
        self.engine.get(self.base + "index.html?" + query)
        deadline = time.monotonic() + 30
        while not self.run_page("return window.tolvaren.loads() >= 1"):
            if time.monotonic() > deadline:
                self.fail("the page did not load its text")
            time.sleep(0.05)

    # The page's playing is not tried here: with no sound device on the
    # machine (no sound server, no sound card), Firefox holds every
    # AudioContext suspended, gesture or not. Save video needs none.
    def test_save_video_puts_the_music_in(self):
        self.open("rate=%d&pause" % RATE)
        cases = [
            # what, sound, settings beyond VIDEO, codec, copied
            ("WebM from WAV", "click.wav", {}, "opus", False),
            ("MP4 from WAV", "click.wav", {"format": "mp4"}, "aac", False),
            ("WebM from Opus", "click.opus", {}, "opus", True),
            ("MP4 from M4A", "click.m4a", {"format": "mp4"}, "aac", True),
        ]
        for what, sound, settings, codec, copied in cases:
            with self.subTest(what):
                result = self.run_page("""
                    const [settings, sound] = arguments;
                    return fetch(sound).then((r) => r.blob())
                      .then((blob) => window.tolvaren.saveVideo({...settings, audio: blob})).then(async (blob) => {
                        const bytes = new Uint8Array(await blob.arrayBuffer());
                        let text = '';
                        for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
                        return {video: btoa(text)};
                      }, (e) => ({error: String(e.message || e)}));""", {**VIDEO, **settings}, sound)
                self.assertNotIn("error", result)
                path = os.path.join(self.scratch, "firefox-%s.%s" % (what.replace(" ", "-"), settings.get("format", "webm")))
                with open(path, "wb") as f:
                    f.write(base64.b64decode(result["video"]))
                self.assertEqual(stream(path, "a")["codec_name"], codec)
                video = frame_count(path) / FPS
                self.assertAlmostEqual(video, SONG, delta=1e-6)
                samples = decoded_sound(path)
                self.assertAlmostEqual(len(samples) / SOUND_RATE, video, delta=PACKET[codec] / SOUND_RATE)
                self.assertAlmostEqual(click_at(samples), CLICK, delta=1 / FPS)
                self.assertEqual(packet_hashes(path) == packet_hashes(os.path.join(self.served, sound)), copied)


if __name__ == "__main__":
    suite = unittest.TestSuite([unittest.defaultTestLoader.loadTestsFromTestCase(Music),
                                unittest.defaultTestLoader.loadTestsFromTestCase(FirefoxMusic)])
    result = case_times.runner("web music").run(suite)
    failed = len({getattr(test, "test_case", test).id() for test, _ in result.failures + result.errors})
    print("web music: %d passed, %d failed" % (max(result.testsRun - failed, 0), failed))
    sys.exit(1 if failed else 0)
