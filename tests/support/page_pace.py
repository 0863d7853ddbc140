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
