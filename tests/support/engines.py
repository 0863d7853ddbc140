"""The three browser engines the page is tested in, behind one adapter each:
Chromium (Blink), Firefox (Gecko) and WebKit, as the visitors' browsers are.

  chromium  headless, through chromedriver (tests/support/browser.py)
  firefox   Firefox ESR with a window on a private Xvfb display (headless
            Firefox draws no WebGL here), driven over WebDriver BiDi by
            puppeteer-core through a small node process (firefox_bridge.js)
  webkit    WebKitGTK's MiniBrowser with a window on a private Xvfb
            display, through WebKitWebDriver

Each adapter navigates, runs a script (a function body, as WebDriver's
Execute Script takes it; a promise it returns is awaited), takes the
canvas as shown, clicks, types, picks a file for a file input and
sets the viewport. `cannot` tells what an engine cannot do, and why.
Everything talks over 127.0.0.1, by address.

Settings: TOLVAREN_FIREFOX [/usr/bin/firefox-esr], TOLVAREN_NODE_MODULES
(where puppeteer-core is installed; scripts/test-web.sh installs it),
TOLVAREN_WEBKIT_DRIVER [WebKitWebDriver on PATH], TOLVAREN_MINIBROWSER
[WebKitGTK 4.1's MiniBrowser], and those of browser.py for Chromium.
"""
import base64
import io
import json
import os
import select
import shutil
import subprocess
import time

import numpy as np
from PIL import Image
from selenium import webdriver
from selenium.webdriver.common import utils
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.remote.remote_connection import RemoteConnection
from selenium.webdriver.webkitgtk.options import Options as WebKitOptions

from browser import start_browser

HERE = os.path.dirname(os.path.abspath(__file__))
# A driver that stops answering fails the case instead of holding the stage.
RemoteConnection.set_timeout(60)
KINDS = ("chromium", "firefox", "webkit")

# What an engine cannot do here, by the name a test asks for it.
DEVICE_PIXEL_RATIO = "device pixel ratio"
FULL_SCREEN = "full screen"
FAST_SCREEN = "a screen faster than 60 Hz"
REDUCED_MOTION = "reduced motion"
HOST_NAME = "a host name of the test's own"
TRANSPARENT = "a screenshot with the page's transparency"
EVERY_PAGE = "a script run before each page's own"
VIDEO_ENCODERS = "asking for its video encoders (Save video's panel does)"

# How a browser may be started, beside its viewport: `fast_screen`, drawing
# as fast as it can (no vertical sync) or at 144 Hz; `reduced_motion`, the
# system asking for reduced motion; `host`, a name of the test's own for
# 127.0.0.1, which the browser does not take for the machine itself (a page
# served there is not in a secure context).
START_OPTIONS = {"fast_screen": FAST_SCREEN, "reduced_motion": REDUCED_MOTION, "host": HOST_NAME}


def start(kind, width, height, webgl=True, **options):
    """A new browser of `kind` with a `width` x `height` viewport, started
    with `options` (START_OPTIONS); NotImplementedError, with the reason,
    where the engine cannot be started so."""
    engine = {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}[kind]
    for name, value in options.items():
        if value and START_OPTIONS[name] in engine.cannot:
            raise NotImplementedError(engine.cannot[START_OPTIONS[name]])
    return engine(width, height, webgl, **options)


def png_to_rgb(png):
    return np.asarray(Image.open(io.BytesIO(png)).convert("RGB"))


class PrivateDisplay:
    """An Xvfb server of its own, so that no other window shares its screen."""

    def __init__(self, width=1280, height=1024):
        ready, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (width, height),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        try:
            number = read_line(ready, 20)
        finally:
            os.close(ready)
        if not number:
            self.close()
            raise RuntimeError("Xvfb named no display within 20 s")
        self.name = ":" + number

    def environment(self):
        return dict(os.environ, DISPLAY=self.name)

    def close(self):
        end_process(self.process)


def read_line(fd, timeout):
    """A line from `fd`, without its end; '' at its end or past `timeout`.
    Xvfb writes the display number, then the line end, once it accepts
    connections; a pipe closed before the line end kills it."""
    line = b""
    deadline = time.monotonic() + timeout
    while not line.endswith(b"\n"):
        if not select.select([fd], [], [], max(deadline - time.monotonic(), 0))[0]:
            return ""
        part = os.read(fd, 64)
        if not part:
            return ""
        line += part
    return line.decode().strip()


def end_process(process, timeout=10):
    process.terminate()
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Selenium:
    """What Chromium and WebKit do alike, both driven through Selenium."""

    cannot = {}

    def get(self, url):
        self.driver.get(url)

    def run(self, body, *args):
        return self.driver.execute_script(body, *args)

    def click(self, selector):
        self.driver.find_element(By.CSS_SELECTOR, selector).click()

    def type(self, text, selector="body"):
        # As key actions, to whatever has the focus: WebKitWebDriver never
        # answers keys sent to the page's body in full screen.
        # A line end as the Enter key: WebKitWebDriver types nothing for "\n".
        self.run("document.querySelector(arguments[0]).focus()", selector)
        ActionChains(self.driver).send_keys(text.replace("\n", Keys.ENTER)).perform()

    def pick_file(self, selector, path):
        self.driver.find_element(By.CSS_SELECTOR, selector).send_keys(path)

    def url(self):
        return self.driver.current_url


class Chromium(Selenium):
    name = "chromium"

    def __init__(self, width, height, webgl, fast_screen=False, reduced_motion=False, host=None):
        flags = [] if webgl else ["--disable-webgl"]
        if fast_screen:
            flags += ["--disable-gpu-vsync", "--disable-frame-rate-limit"]
        if host:
            flags.append("--host-resolver-rules=MAP %s 127.0.0.1" % host)
        self.driver = start_browser(*flags, width=width, height=height)
        if reduced_motion:
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                "features": [{"name": "prefers-reduced-motion", "value": "reduce"}]})

    def every_page(self, script):
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": script})

    def transparent_canvas(self, selector="#canvas"):
        """The canvas as the page shows it over nothing: RGBA."""
        self.driver.execute_cdp_cmd("Emulation.setDefaultBackgroundColorOverride",
                                    {"color": {"r": 0, "g": 0, "b": 0, "a": 0}})
        try:
            shot = self.driver.execute_cdp_cmd("Page.captureScreenshot", {
                "format": "png", "clip": dict(zip(("x", "y", "width", "height"), box(self, selector)), scale=1)})
        finally:
            self.driver.execute_cdp_cmd("Emulation.setDefaultBackgroundColorOverride", {})
        return np.asarray(Image.open(io.BytesIO(base64.b64decode(shot["data"]))).convert("RGBA"))

    def set_viewport(self, width, height, ratio=1):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": False})

    def canvas(self, selector="#canvas"):
        # Cut by where the page says the element is, in the one call: the page
        # may put a new canvas in the old one's place at any moment.
        shot = self.driver.execute_cdp_cmd("Page.captureScreenshot", {
            "format": "png", "clip": dict(zip(("x", "y", "width", "height"), box(self, selector)), scale=1)})
        return png_to_rgb(base64.b64decode(shot["data"]))

    def quit(self):
        self.driver.quit()


class WebKit(Selenium):
    name = "webkit"
    cannot = {DEVICE_PIXEL_RATIO: "WebKitWebDriver cannot set the device pixel ratio",
              FAST_SCREEN: "the MiniBrowser draws at its own pace, with no setting for it",
              REDUCED_MOTION: "WebKitWebDriver cannot ask for reduced motion",
              HOST_NAME: "the MiniBrowser resolves names by the system alone",
              TRANSPARENT: "WebKitWebDriver's screenshots have no alpha",
              EVERY_PAGE: "WebKitWebDriver runs no script before a page's own",
              VIDEO_ENCODERS: "the MiniBrowser's page crashes here when asked VideoEncoder.isConfigSupported"}

    def __init__(self, width, height, webgl, **options):
        self.display = PrivateDisplay()
        self.service = None
        try:
            port = utils.free_port()
            driver = os.environ.get("TOLVAREN_WEBKIT_DRIVER") or shutil.which("WebKitWebDriver")
            self.service = subprocess.Popen([driver, "--host=127.0.0.1", "--port=%d" % port],
                                            env=self.display.environment(),
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for_port(port, self.service, "WebKitWebDriver")
            options = WebKitOptions()
            options.binary_location = os.environ.get("TOLVAREN_MINIBROWSER") or \
                "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
            options.add_argument("--automation")
            # Only what changed is put together anew each frame: llvmpipe
            # otherwise fills the whole window every frame, near two cores
            # for a crawl at 35 frames a second; so, one and a quarter at 50.
            options.add_argument("--features=+UseDamagingInformationForCompositing")
            if not webgl:
                options.add_argument("--enable-webgl=false")
            self.driver = webdriver.Remote(command_executor="http://127.0.0.1:%d" % port, options=options)
            self.driver._is_remote = False  # files to pick are on this machine: no upload
        except BaseException:
            self.quit()
            raise
        self.set_viewport(width, height)

    def set_viewport(self, width, height, ratio=1):
        if ratio != 1:
            raise NotImplementedError(self.cannot[DEVICE_PIXEL_RATIO])
        # The window holds the page and the browser's own frame: size the
        # window by what the page is then given.
        self.driver.set_window_rect(0, 0, width, height)
        got = self.run("return [innerWidth, innerHeight]")
        self.driver.set_window_rect(0, 0, 2 * width - got[0], 2 * height - got[1])

    def canvas(self, selector="#canvas"):
        # Its element screenshots are offset: the element is cut out of the
        # page's screenshot by where the page says it is.
        left, top, width, height = box(self, selector)
        return png_to_rgb(self.driver.get_screenshot_as_png())[top:top + height, left:left + width]

    def quit(self):
        try:
            if getattr(self, "driver", None) is not None:
                self.driver.quit()
        finally:
            if self.service is not None:
                end_process(self.service)
            self.display.close()


def box(engine, selector):
    """Where the element is in the viewport, in CSS pixels: left, top, width, height."""
    return engine.run("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                      "return [r.left, r.top, r.width, r.height].map(Math.round)", selector)


def wait_for_port(port, process, what, timeout=30):
    deadline = time.monotonic() + timeout
    while not utils.is_connectable(port, "127.0.0.1"):
        if process.poll() is not None:
            raise RuntimeError("%s ended at start with status %d" % (what, process.returncode))
        if time.monotonic() > deadline:
            raise RuntimeError("%s did not listen within %d s" % (what, timeout))
        time.sleep(0.05)


class Firefox:
    name = "firefox"
    cannot = {FULL_SCREEN: "Firefox refuses full screen to a page driven over WebDriver BiDi",
              TRANSPARENT: "puppeteer takes no screenshot over nothing (omitBackground) through WebDriver BiDi"}

    def __init__(self, width, height, webgl, fast_screen=False, reduced_motion=False, host=None):
        self.display = PrivateDisplay()
        modules = os.environ.get("TOLVAREN_NODE_MODULES", "")
        prefs = {} if webgl else {"webgl.disabled": True}
        if fast_screen:
            prefs["layout.frame_rate"] = 144
        if reduced_motion:
            prefs["ui.prefersReducedMotion"] = 1
        if host:
            prefs["network.dns.forceResolve"] = "127.0.0.1"  # every name, the test's own among them
        self.bridge = None
        try:
            self.bridge = subprocess.Popen(
                ["node", os.path.join(HERE, "firefox_bridge.js"),
                 os.environ.get("TOLVAREN_FIREFOX") or "/usr/bin/firefox-esr",
                 str(width), str(height), json.dumps(prefs)],
                env=dict(self.display.environment(), NODE_PATH=modules),
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            if not self.bridge.stdout.readline():  # {"ready": ...} once Firefox is up
                raise RuntimeError("the Firefox bridge ended at start (puppeteer-core in %r?)" % modules)
        except BaseException:
            if self.bridge is not None:
                end_process(self.bridge)
            self.display.close()
            raise

    def call(self, op, *args):
        self.bridge.stdin.write(json.dumps({"op": op, "args": list(args)}) + "\n")
        self.bridge.stdin.flush()
        line = self.bridge.stdout.readline()
        if not line:
            raise RuntimeError("the Firefox bridge ended")
        answer = json.loads(line)
        if "error" in answer:
            raise RuntimeError("Firefox, %s: %s" % (op, answer["error"]))
        return answer["value"]

    def get(self, url):
        self.call("goto", url)

    def run(self, body, *args):
        return self.call("run", body, list(args))

    def click(self, selector):
        self.call("click", selector)

    def type(self, text, selector="body"):
        self.call("type", selector, text)

    def pick_file(self, selector, path):
        self.call("upload", selector, path)

    def set_viewport(self, width, height, ratio=1):
        self.call("viewport", width, height, ratio)

    def canvas(self, selector="#canvas"):
        return png_to_rgb(base64.b64decode(self.call("screenshot", *box(self, selector))))

    def url(self):
        return self.call("url")

    def every_page(self, script):
        self.call("everyPage", script)


    def quit(self):
        try:
            self.bridge.stdin.close()  # the bridge closes Firefox and ends
            self.bridge.wait(timeout=20)
        except subprocess.TimeoutExpired:
            end_process(self.bridge)
        finally:
            self.display.close()
