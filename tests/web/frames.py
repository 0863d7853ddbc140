"""Frames of the page judged against the desktop's drawing of the same tick.

Two measures, since neither alone tells a broken frame: PSNR over the whole
frame, and the lit pixels found within one pixel both ways (each lit pixel
of the desktop's frame has a lit pixel at most one pixel away in the
page's, and the other way round). The engines draw the strokes with their
own rasterisers (SwiftShader in Chromium, llvmpipe in Firefox and WebKit),
so a few pixels at a stroke's end land further off: of the sample's frames
at ticks 4000 to 199200, at most 0.8 % of the desktop's lit pixels and
0.3 % of the page's had no match, in all three engines.

PSNR alone passes broken frames: a black canvas scores 26.1 dB at tick
199200, where little is lit (both share the black field), and frames
shifted by 3 pixels score 14.8-27.8 dB, against 26.6-36.0 dB for faithful
ones. The same shifted frames leave 5-33 % of the lit pixels unmatched the
worse way (5 % for the small far rows at tick 199200, shifted sideways), a
black one 100 %: the limit below sits between.
"""
import numpy as np

MIN_PSNR = 25.0       # dB
MAX_UNMATCHED = 0.02  # of the lit pixels, either way, with no lit pixel within one pixel


def psnr(a, b):
    mse = np.mean((a.astype(float) - b.astype(float)) ** 2)
    return float("inf") if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def lit(frame):
    # Neither the desktop nor the page smooths its strokes: a pixel is drawn or black.
    return frame.max(axis=2) > 0


def near(mask):
    """Pixels at most one pixel (a king's move) from a set one."""
    padded = np.pad(mask, 1)
    h, w = mask.shape
    out = np.zeros_like(mask)
    for dy in range(3):
        for dx in range(3):
            out |= padded[dy:dy + h, dx:dx + w]
    return out


def unmatched(a, b):
    """The fraction of a's lit pixels with no lit pixel of b within one pixel
    (1 when a has lit pixels and b none; 0 when a has none)."""
    lit_a = lit(a)
    count = lit_a.sum()
    return float((lit_a & ~near(lit(b))).sum() / count) if count else 0.0


def judge(got, want):
    """What is wrong with `got` as a drawing of `want`: a list of faults,
    empty when none."""
    faults = []
    score = psnr(got, want)
    if score < MIN_PSNR:
        faults.append("PSNR %.1f dB, below %.1f" % (score, MIN_PSNR))
    for what, a, b in (("the desktop's", want, got), ("the page's", got, want)):
        fraction = unmatched(a, b)
        if fraction > MAX_UNMATCHED:
            faults.append("%.1f %% of %s lit pixels with no lit pixel within one pixel in the other frame"
                          % (100 * fraction, what))
    return faults


def shifted(frame, dx, dy):
    """The frame moved by (dx, dy) pixels, black coming in at the edges."""
    out = np.zeros_like(frame)
    h, w = frame.shape[:2]
    out[max(dy, 0):h + min(dy, 0), max(dx, 0):w + min(dx, 0)] = \
        frame[max(-dy, 0):h + min(-dy, 0), max(-dx, 0):w + min(-dx, 0)]
    return out


# Frames that must fail as drawings of the desktop's, made from the page's
# own: the checks are checked on each real pair of frames.
def broken_variants(got):
    return {"a black frame": np.zeros_like(got),
            "shifted 3 pixels right": shifted(got, 3, 0),
            "shifted 3 pixels down": shifted(got, 0, 3)}


def colours(frame):
    """The set of RGB colours in `frame`, as (r, g, b) tuples."""
    # Each pixel packed into one number: np.unique over rows of three took
    # sixty times as long (255 ms against 4 for an 800 x 400 frame).
    rgb = frame.reshape(-1, 3).astype(np.uint32)
    packed = np.unique((rgb[:, 0] << 16) | (rgb[:, 1] << 8) | rgb[:, 2])
    return {(int(v) >> 16, (int(v) >> 8) & 255, int(v) & 255) for v in packed}
