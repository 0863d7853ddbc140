#!/usr/bin/python3
"""The web page as a visitor first sees it, for the documents: the built site
opened in headless Chromium at 1000 x 860 CSS pixels, the crawl held at a
tick where the sample's text is well in view, saved as a PNG.

  page_picture.py SITE OUT.png [TICK]
"""
import os
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "tests", "support"))
from browser import serve, start_browser  # noqa: E402


def main():
    site, out = sys.argv[1], sys.argv[2]
    tick = int(sys.argv[3]) if len(sys.argv) > 3 else 18000
    server, base = serve(site)
    browser = start_browser(width=1000, height=860)
    try:
        browser.get(base + "index.html?from=%d&pause" % tick)
        deadline = time.monotonic() + 20
        while browser.execute_script("return window.tolvaren.frames()") < 5:
            if time.monotonic() > deadline:
                raise RuntimeError("the page drew no frame")
            time.sleep(0.05)
        browser.save_screenshot(out)
    finally:
        browser.quit()
        server.shutdown()
        server.server_close()


if __name__ == "__main__":
    main()
