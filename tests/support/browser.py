"""Headless Chromium for the web page's tests and benchmark, and the local
web server they load the page from.

Everything talks over 127.0.0.1, by address, never by name: a minimal system
may have no /etc/hosts to say what "localhost" is, and chromedriver and
selenium would look it up. So Chromium is started here, its DevTools on
127.0.0.1, and chromedriver attaches to it there.

Settings: TOLVAREN_CHROMIUM and TOLVAREN_CHROMEDRIVER, the browser and its
driver [chromium and chromedriver on PATH].
"""
import functools
import http.server
import os
import shutil
import subprocess
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common import utils

FLAGS = ("--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
         # WebGL in SwiftShader, the page put together in software: the same
         # pixels, for a quarter of the CPU time of compositing it in
         # SwiftShader too (a crawl at 60 frames a second took one core and
         # a half that way, a third of one this way).
         "--disable-gpu-compositing",
         # Nothing of the browser's own reaches the network (there is none here).
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--no-first-run", "--no-default-browser-check")


class LoopbackService(Service):
    """chromedriver, reached at 127.0.0.1."""

    @property
    def service_url(self):
        return "http://127.0.0.1:%d" % self.port

    def is_connectable(self):
        return utils.is_connectable(self.port, "127.0.0.1")


def start_browser(*extra_flags, width=1000, height=800):
    """A new headless Chromium and its driver; quit() ends both."""
    profile = tempfile.mkdtemp(prefix="tolvaren-chromium-")
    flags = list(FLAGS) + ["--window-size=%d,%d" % (width, height), "--user-data-dir=" + profile,
                           "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium will not start as root with its sandbox
    chromium = os.environ.get("TOLVAREN_CHROMIUM") or shutil.which("chromium")
    browser = subprocess.Popen([chromium, *flags, *extra_flags, "about:blank"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        options = Options()
        options.debugger_address = "127.0.0.1:%d" % devtools_port(profile, browser)
        driver_path = os.environ.get("TOLVAREN_CHROMEDRIVER") or shutil.which("chromedriver")
        driver = webdriver.Chrome(service=LoopbackService(driver_path), options=options)
    except BaseException:
        end(browser, profile)
        raise
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
    quit_driver = driver.quit

    def quit():
        try:
            quit_driver()
        finally:
            end(browser, profile)

    driver.quit = quit
    return driver


def devtools_port(profile, browser, timeout=30):
    """The port Chromium chose for its DevTools, from the file it writes."""
    path = os.path.join(profile, "DevToolsActivePort")
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if browser.poll() is not None:
            raise RuntimeError("Chromium ended at start with status %d" % browser.returncode)
        try:
            with open(path) as f:
                first = f.readline().strip()
            if first:
                return int(first)
        except FileNotFoundError:
            pass
        time.sleep(0.05)
    raise RuntimeError("Chromium opened no DevTools port within %d s" % timeout)


def end(browser, profile):
    browser.terminate()
    try:
        browser.wait(timeout=10)
    except subprocess.TimeoutExpired:
        browser.kill()
        browser.wait()
    shutil.rmtree(profile, ignore_errors=True)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(directory, handler=QuietHandler):
    """Serves `directory` on 127.0.0.1 at a free port, from a thread of its
    own, by `handler` (a SimpleHTTPRequestHandler); returns the server
    (shutdown() and server_close() end it) and its address."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(handler, directory=directory))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/" % server.server_address[1]
