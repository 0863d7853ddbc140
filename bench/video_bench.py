#!/usr/bin/python3
"""What Save video costs in the page, beside the recorder, on one machine.

Frames a second made, for the sample captions, at 1280x720 and 1920x1080:
- the page's export in headless Chromium (software GL and software
  encoders), through the test page that tests/web/video_test.py drives:
  drawing and reading back alone, then whole videos (WebM VP9, WebM VP9
  with alpha, MP4 H.264, and at 1280x720 each with music, encoded from a
  WAV file or copied from one of the container's codec), from the call to
  the finished file;
- tolvaren-record with the same settings under the same Xvfb, from its
  start to its end, at each --quality;
and for every video its size and its frames' PSNR and SSIM against the
recorder's own PNGs of them (video_quality.py).

Figures only: nothing here passes or fails on time. Needs $DISPLAY.
  TOLVAREN_WEB_SITE  the built site     TOLVAREN_RECORD  the recorder
  --smoke            each kind of video once, briefly: the first size, the recorder at good
  --qualities Q,...  the recorder's --quality values [draft,good,best]; "-" runs it without --quality
"""
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import serve, start_browser  # noqa: E402
from video_quality import record_pngs, rgb_quality  # noqa: E402

SITE = os.path.abspath(os.environ["TOLVAREN_WEB_SITE"])
RECORD = os.path.abspath(os.environ["TOLVAREN_RECORD"])
SMOKE = "--smoke" in sys.argv[1:]
# Briefly, each kind of video once: the page's, and the recorder's at its
# default quality, at the first size (the others are the same code).
QUALITIES = (sys.argv[sys.argv.index("--qualities") + 1] if "--qualities" in sys.argv
             else "good" if SMOKE else "draft,good,best").split(",")
SAMPLE = os.path.join(ROOT, "captions.txt")
PAGE = [os.path.join(ROOT, "tests", "web", name) for name in ("video_page.html", "video_page.js")]
FRAMES = 10 if SMOKE else 600     # a video's frames: 10 s at 60 frames a second
FROM = 6000                       # rows of the sample in view throughout
TICKS_PER_FRAME = 12
SIZES = ("1280x720",) if SMOKE else ("1280x720", "1920x1080")
KINDS = (  # name, settings, recorder's output suffix, whether the page makes it, sound file (None: none)
    ("WebM (VP9)", {"format": "webm"}, ".webm", True, None),
    ("WebM with alpha", {"format": "webm", "transparent": True}, ".webm", True, None),
    ("MP4 (H.264)", {"format": "mp4"}, ".mp4", True, None),
    ("MOV with alpha (ProRes 4444)", {"format": "mov", "transparent": True}, ".mov", False, None),
    ("WebM, music from WAV (Opus)", {"format": "webm"}, ".webm", True, "music.wav"),
    ("WebM, music from Opus (copied)", {"format": "webm"}, ".webm", True, "music.opus"),
    ("MP4, music from WAV (AAC)", {"format": "mp4"}, ".mp4", True, "music.wav"),
    ("MP4, music from M4A (copied)", {"format": "mp4"}, ".mp4", True, "music.m4a"),
)
# The music: a tone as long as the video, in each file FFmpeg makes.
SOUNDS = {"music.wav": [], "music.opus": ["-c:a", "libopus", "-b:a", "128k"], "music.m4a": ["-c:a", "aac"]}


def settings(size, extra):
    to = FROM + (FRAMES - 1) * TICKS_PER_FRAME
    return {"size": size, "fps": 60, "ticksPerFrame": TICKS_PER_FRAME, "from": FROM, "to": to, **extra}


def open_page(browser, base):
    with open(SAMPLE, "rb") as f:
        data = base64.b64encode(f.read()).decode()
    browser.get(base + "video_page.html")
    failure = browser.execute_async_script("""
        const [bytes, done] = arguments;
        window.videoTest.start(Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0)), 0, 0)
          .then(() => window.videoTest.load()).then(() => done(null), (e) => done(String(e)));
        """, data)
    if failure:
        raise RuntimeError(failure)


def drawing_rate(browser, size):
    """Frames drawn and read back a second, nothing encoded."""
    width, height = map(int, size.split("x"))
    return browser.execute_script("""
        const [w, h, from, per, frames] = arguments;
        const program = window.videoTest.program;
        const text = program.text();
        const start = performance.now();
        for (let k = 0; k < frames; ++k) program.renderAt(text, from + k * per, w, h, false);
        return frames / ((performance.now() - start) / 1000);
        """, width, height, FROM, TICKS_PER_FRAME, FRAMES)


def make_sounds(folder):
    seconds = FRAMES / 60
    for name, encode in SOUNDS.items():
        subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                        "aevalsrc='0.2*sin(2*PI*440*t)|0.2*sin(2*PI*660*t)':s=44100:d=%g" % seconds, *encode,
                        os.path.join(folder, name)], check=True)


def page_rate(browser, video, out, sound):
    """Frames a second of a whole video, written to `out` once timed; with
    the served `sound` as its music, where given (fetched before the clock
    starts)."""
    if sound:
        browser.execute_async_script("""
            const [sound, done] = arguments;
            fetch(sound).then((r) => r.blob()).then((blob) => { window.benchSound = blob; done(); });
            """, sound)
    start = time.monotonic()
    result = browser.execute_async_script("""
        const [settings, sound, done] = arguments;
        window.tolvarenVideo.saveVideo(window.videoTest.program, sound ? {...settings, audio: window.benchSound} : settings)
          .then((blob) => { window.videoBenchBlob = blob; done({bytes: blob.size}); },
                (e) => done({error: e.message}));
        """, video, sound)
    seconds = time.monotonic() - start
    if "error" in result:
        raise RuntimeError(result["error"])
    data = browser.execute_async_script("""
        const done = arguments[0];
        const reader = new FileReader();
        // After the type, which may hold commas of its own (codecs="vp09...,opus").
        reader.onload = () => done(reader.result.slice(reader.result.indexOf(";base64,") + 8));
        reader.readAsDataURL(window.videoBenchBlob);
        """)
    with open(out, "wb") as f:
        f.write(base64.b64decode(data))
    return FRAMES / seconds


def recorder_rate(video, quality, out, sound):
    """Frames a second of the recorder's run, with the sound file `sound`, where given."""
    command = [RECORD, "--captions", SAMPLE, "--size", video["size"], "--fps", "60",
               "--ticks-per-frame", str(TICKS_PER_FRAME), "--from", str(video["from"]), "--to", str(video["to"]),
               "-y", "-o", out] + (["--transparent"] if video.get("transparent") else []) + \
              ([] if quality == "-" else ["--quality", quality]) + (["--audio", sound] if sound else [])
    start = time.monotonic()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return FRAMES / (time.monotonic() - start)


def main():
    scratch = tempfile.mkdtemp(prefix="tolvaren-video-bench-")
    served = os.path.join(scratch, "site")
    shutil.copytree(SITE, served)
    for path in PAGE:
        shutil.copy(path, served)
    make_sounds(served)
    server, base = serve(served)
    browser = start_browser()
    try:
        browser.set_script_timeout(900)
        open_page(browser, base)
        print("%d frames of the sample from tick %d, %d ticks a frame, 60 frames a second; %d cores (affinity)" %
              (FRAMES, FROM, TICKS_PER_FRAME, len(os.sched_getaffinity(0))))
        print("| size | video | made by | frames a second | file | PSNR | SSIM |")
        print("|---|---|---|---|---|---|---|")
        for size in SIZES:
            print("| %s | drawn and read back only | page | %.0f | | | |" % (size, drawing_rate(browser, size)),
                  flush=True)
            pngs = record_pngs(RECORD, SAMPLE, os.path.join(scratch, "pngs-" + size), size, 60, FROM,
                               TICKS_PER_FRAME, FRAMES)
            for name, extra, suffix, in_page, sound in KINDS:
                if sound and size != SIZES[0]:
                    continue  # the music costs the same at any size
                video = settings(size, extra)
                makers = (["page"] if in_page else []) + ["recorder" + ("" if q == "-" else ", " + q)
                                                          for q in QUALITIES]
                for maker, quality in zip(makers, ([None] if in_page else []) + QUALITIES):
                    out = os.path.join(scratch, "video" + suffix)
                    rate = (page_rate(browser, video, out, sound) if quality is None else
                            recorder_rate(video, quality, out, sound and os.path.join(served, sound)))
                    psnr, ssim = rgb_quality(out, pngs, size, 60, bool(extra.get("transparent")))
                    print("| %s | %s | %s | %.0f | %.2f MB | %.2f dB | %.4f |" %
                          (size, name, maker, rate, os.path.getsize(out) / 1e6, psnr, ssim), flush=True)
                    os.remove(out)
    finally:
        browser.quit()
        server.shutdown()
        server.server_close()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
