#!/usr/bin/python3
"""What the web page costs, beside the desktop program, measured in one run.

- the site's weight: each file, and the page's files gzipped;
- the time from the page's load to its first drawn frame on loopback
  (the program's "tolvaren-first-frame" mark), median of several loads;
- the page's pace: ticks and frames a second at the browser's own 60 Hz
  and uncapped (no vertical sync, no frame-rate limit: as a fast screen),
  at the default rate (1x, 720 ticks a second) and at ?rate=frame;
- frames a second uncapped (no vertical sync, no frame-rate limit) in
  headless Chromium with software GL, at 3, 40 and 200 rows of 60
  characters, from the start of the crawl, beside the desktop program's own
  report (GLUT_FPS) under the same Xvfb on the same captions.

Figures only: nothing here passes or fails on time. Needs $DISPLAY.
  TOLVAREN_WEB_SITE  the built site     TOLVAREN_PROGRAM  the desktop program
  --smoke            each figure once, briefly
"""
import gzip
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "support"))
from browser import serve, start_browser  # noqa: E402
import engines  # noqa: E402
import page_pace  # noqa: E402

SITE = os.path.abspath(os.environ["TOLVAREN_WEB_SITE"])
PROGRAM = os.path.abspath(os.environ["TOLVAREN_PROGRAM"])
SMOKE = "--smoke" in sys.argv[1:]
LOADS = 1 if SMOKE else 7          # page loads for the first-frame median
SECONDS = 0.5 if SMOKE else 4.0    # of frames counted per figure
ROWS = (3, 40, 200)
PAGE_FILES = ("index.html", "page.css", "page.js", "favicon.svg", "tolvaren-scroller.js", "tolvaren-scroller-wasm.js")

# The rows the C++ benchmarks draw too.
from sample_rows import sample_rows_text as captions  # noqa: E402


def browser(uncapped):
    return start_browser(*(["--disable-gpu-vsync", "--disable-frame-rate-limit"] if uncapped else []))


def weight():
    print("| file | bytes | gzipped (-9) |\n|---|---|---|")
    total = 0
    for name in sorted(os.listdir(SITE)):
        with open(os.path.join(SITE, name), "rb") as f:
            data = f.read()
        packed = len(gzip.compress(data, 9, mtime=0))
        if name in PAGE_FILES:
            total += packed
        print("| %s | %s | %s |" % (name, f"{len(data):,}", f"{packed:,}"))
    print("| the page's own files (%s) | | **%s** |" % (", ".join(PAGE_FILES), f"{total:,}"))


def first_frame(base):
    driver = browser(uncapped=False)
    driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
    times = []
    try:
        for _ in range(LOADS):
            driver.get("about:blank")
            driver.get(base + "index.html")
            deadline = time.monotonic() + 20
            mark = []
            while not mark and time.monotonic() < deadline:
                mark = driver.execute_script(
                    "return performance.getEntriesByName('tolvaren-first-frame').map(e => e.startTime)")
                time.sleep(0.02)
            if not mark:
                raise RuntimeError("the page drew no frame")
            times.append(mark[0])
    finally:
        driver.quit()
    print("\nfirst frame after the page's load (navigation start), no cache, %d loads: median %.0f ms (min %.0f, max %.0f)"
          % (LOADS, statistics.median(times), min(times), max(times)))


def page_rates(driver, address):
    """Ticks and frames a second of the page at `address`."""
    driver.get(address)
    frames = lambda: driver.execute_script("return window.tolvaren.frames()")
    deadline = time.monotonic() + 20
    while frames() < 5:
        if time.monotonic() > deadline:
            raise RuntimeError("the page drew no frame")
        time.sleep(0.05)
    time.sleep(0.5)
    return tuple(page_pace.pace(driver.execute_script, SECONDS))


def page_fps(driver, base, rows):
    return page_rates(driver, base + "index.html?captions=rows-%d.txt" % rows)[1]


def pace(base):
    print("\n| browser and screen | ?rate | ticks a second | frames a second |\n|---|---|---|---|")
    for uncapped, screen in ((False, "Chromium, 60 Hz (its own)"), (True, "Chromium, uncapped (a fast screen)")):
        driver = browser(uncapped)
        try:
            for query in ("", "?rate=frame"):
                ticks, frames = page_rates(driver, base + "index.html" + query)
                print("| %s | %s | %.1f | %.1f |" % (screen, query[6:] or "the default", ticks, frames))
        finally:
            driver.quit()
    # A 144 Hz screen: Firefox draws at the rate it is told, where its
    # driver's packages are installed (scripts/web-test-packages.sh).
    if not os.environ.get("TOLVAREN_NODE_MODULES"):
        print("| Firefox, 144 Hz | | not measured: no TOLVAREN_NODE_MODULES | |")
        return
    firefox = engines.start("firefox", 1000, 800, fast_screen=True)
    try:
        for query in ("", "?rate=frame"):
            firefox.get(base + "index.html" + query)
            time.sleep(0.5)
            ticks, frames = page_pace.pace(firefox.run, SECONDS)
            print("| Firefox, 144 Hz (layout.frame_rate) | %s | %.1f | %.1f |" % (query[6:] or "the default", ticks, frames))
    finally:
        firefox.quit()


def desktop_fps(folder):
    """The program's own reports, every 250 ms, less the first (start-up):
    as many as SECONDS holds, however long a loaded machine takes to give
    them (a minute at most)."""
    env = dict(os.environ, GLUT_FPS="250")
    child = subprocess.Popen([PROGRAM], cwd=folder, env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True)
    guard = threading.Timer(60, child.terminate)
    guard.start()
    wanted = 1 + max(1, round(SECONDS / 0.25))
    lines = []
    try:
        while sum("FPS" in line for line in lines) < wanted:
            line = child.stderr.readline()
            if not line:
                break
            lines.append(line)
    finally:
        guard.cancel()
        child.terminate()
        child.communicate(timeout=10)
    err = "".join(lines)
    rates = [float(m) for m in re.findall(r"= ([0-9.]+) FPS", err)][1:]
    if not rates:
        raise RuntimeError("the desktop program reported no frame rate: %r" % err[-300:])
    return statistics.median(rates)


def main():
    scratch = tempfile.mkdtemp(prefix="tolvaren-web-bench-")
    try:
        served = os.path.join(scratch, "site")
        shutil.copytree(SITE, served)
        for rows in ROWS:
            with open(os.path.join(served, "rows-%d.txt" % rows), "wb") as f:
                f.write(captions(rows))
            os.makedirs(os.path.join(scratch, "desktop-%d" % rows))
            with open(os.path.join(scratch, "desktop-%d" % rows, "captions.txt"), "wb") as f:
                f.write(captions(rows))
        server, base = serve(served)

        weight()
        first_frame(base)
        pace(base)
        driver = browser(uncapped=True)
        try:
            print("\n| rows | page in headless Chromium, frames a second | desktop program under Xvfb | page / desktop |\n|---|---|---|---|")
            for rows in ROWS:
                page = page_fps(driver, base, rows)
                desktop = desktop_fps(os.path.join(scratch, "desktop-%d" % rows))
                print("| %d | %.0f | %.0f | %.2f |" % (rows, page, desktop, page / desktop))
        finally:
            driver.quit()
        server.shutdown()
        server.server_close()
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
