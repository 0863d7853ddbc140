"""The web page's pace, as its own clock measures it: ticks and frames a
second over a stretch of performance.now(). The page tests and the page's
benchmark both read it here.
"""

# window.tolvaren's counters before and after `arguments[0]` seconds.
_PACE = """
    return new Promise((done) => {
      const t = window.tolvaren, t0 = t.ticks(), f0 = t.frames(), m0 = performance.now();
      setTimeout(() => {
        const s = (performance.now() - m0) / 1000;
        done([(t.ticks() - t0) / s, (t.frames() - f0) / s]);
      }, arguments[0] * 1000);
    })"""


def pace(run, seconds):
    """[ticks, frames] a second over `seconds`; `run` runs a script in the
    page and awaits the promise it returns (an engine's run, or a Selenium
    driver's execute_script)."""
    return run(_PACE, seconds)


# The most a frame counts for on the page's clock: a slower frame moves the
# crawl this far and no further, so a slow machine slows the crawl rather
# than jumping it (docs/web.md, "the pace"). The program's kMaxFrameSeconds.
MAX_FRAME_SECONDS = 0.1

# window.tolvaren's ticks over at least `arguments[0]` seconds and ten of the
# browser's animation frames, and the seconds the page's clock counts over
# them: each frame's time since the one before, at most arguments[1]. This
# script's frames are the page's (one time stamp a frame for every callback),
# each run after the page's own, which asked first.
_CLOCK_PACE = """
    return new Promise((done) => {
      const t = window.tolvaren, least = arguments[0] * 1000, most = arguments[1] * 1000;
      let first = null, last = 0, counted = 0, frames = 0, t0 = 0;
      const frame = (now) => {
        if (first === null) {
          first = last = now;
          t0 = t.ticks();
        } else {
          counted += Math.min(now - last, most);
          last = now;
          ++frames;
        }
        if (now - first < least || frames < 10) requestAnimationFrame(frame);
        else done([t.ticks() - t0, counted / 1000, frames, (now - first) / 1000]);
      };
      requestAnimationFrame(frame);
    })"""


def clock_pace(run, seconds):
    """Ticks a second of the page's own clock (each animation frame counted
    for its time, at most MAX_FRAME_SECONDS), over at least `seconds` and ten
    frames, at whatever rate the machine draws: [ticks a second, frames a
    second of real time]."""
    ticks, counted, frames, real = run(_CLOCK_PACE, seconds, MAX_FRAME_SECONDS)
    return [ticks / counted, frames / real]


# A screen of the test's own, at any refresh rate, whatever the machine can
# draw: run before the page's own scripts, it takes the page's animation
# frames and its clock (performance.now) from the browser, and gives them
# only when window.testScreen.frames(N, HZ) is called, each frame 1/HZ of a
# second of the page's time after the one before. The page draws each one
# as it would on such a screen; nothing of the page knows the difference.
OWN_SCREEN = """
    (() => {
      let now = performance.now();
      let waiting = new Map(), next = 1;
      performance.now = () => now;
      window.requestAnimationFrame = (callback) => { waiting.set(next, callback); return next++; };
      window.cancelAnimationFrame = (id) => { waiting.delete(id); };
      window.testScreen = {
        // N frames at HZ, each given to what asked for it before it, one
        // after another at once; then the page's [ticks done, frames drawn].
        frames: (count, hz) => {
          for (; count > 0; --count) {
            now += 1000 / hz;
            const due = waiting;
            waiting = new Map();
            for (const callback of due.values()) callback(now);
          }
          return [window.tolvaren.ticks(), window.tolvaren.frames()];
        },
      };
    })();"""


def own_screen_pace(run, hz, frames):
    """[ticks, frames] a second of the page's time over `frames` frames of a
    screen at `hz` (OWN_SCREEN, run before the page's scripts)."""
    ticks0, frames0 = run("return window.testScreen.frames(1, arguments[0])", hz)
    ticks1, frames1 = run("return window.testScreen.frames(arguments[0], arguments[1])", frames, hz)
    seconds = frames / hz
    return [(ticks1 - ticks0) / seconds, (frames1 - frames0) / seconds]
