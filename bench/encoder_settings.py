#!/usr/bin/python3
"""The video encoders' settings against one another, on the recorder's frames.

For each size, the recorder writes a few seconds of the sample as PNGs
(opaque, and as an overlay with alpha); they are converted once into what
each encoder is given (BT.709 of limited range, as the recorder converts),
held in memory, and each candidate's settings encode them with FFmpeg's own
command-line tool, which sets the same libavcodec options the recorder sets.
Reported per candidate: the encoder's frames a second (its wall time, the
input already converted), the file's size, and the decoded frames' PSNR and
SSIM against the PNGs in RGB (what a viewer sees: the halved colour of
4:2:0 included; an overlay laid over black, which gives back the opaque
frame), and the luma's PSNR (with alpha: the alpha plane's) against what
the encoder was given: the encoder's own loss.

Figures only: nothing here passes or fails. Needs $DISPLAY (the recorder).
  TOLVAREN_RECORD   the recorder
  --smoke           a few frames of one size, two candidates a codec
  --sizes WxH,...   [1280x720,1920x1080]   --only NAME,...  candidates whose names start so
  --frames N        [300]
"""
import json
import os
import shutil
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from video_quality import ffmpeg, mean_psnr, record_pngs, rgb_quality, run  # noqa: E402
RECORD = os.path.abspath(os.environ["TOLVAREN_RECORD"])
SAMPLE = os.path.join(ROOT, "captions.txt")
FROM = 6000          # rows of the sample in view throughout
TICKS_PER_FRAME = 12
FPS = 60


def arg(name, default):
    args = sys.argv[1:]
    return args[args.index(name) + 1] if name in args else default


SMOKE = "--smoke" in sys.argv[1:]
SIZES = arg("--sizes", "1280x720" if SMOKE else "1280x720,1920x1080").split(",")
FRAMES = int(arg("--frames", "10" if SMOKE else "300"))
ONLY = [o for o in arg("--only", "").split(",") if o]

# The converted input each kind of video takes: pixel format, from which PNGs.
TO_VIDEO = "scale=out_color_matrix=bt709:out_range=tv:flags=bicubic+accurate_rnd+full_chroma_int"
INPUTS = {
    "yuv420p": ("opaque", TO_VIDEO + ",format=yuv420p"),
    "yuva420p": ("alpha", TO_VIDEO + ",format=yuva420p"),
    "yuva444p10le": ("alpha", TO_VIDEO + ",format=yuva444p10le"),
}

VP9 = ["-c:v", "libvpx-vp9", "-b:v", "0", "-row-mt", "1"]
X264 = ["-c:v", "libx264"]
PRORES = ["-c:v", "prores_ks", "-profile:v", "4444"]

# name, input pixel format, file suffix, encoder options. The first of each
# codec is the recorder's 1.0.
CANDIDATES = [
    ("h264 crf18 medium (1.0)", "yuv420p", ".mp4", X264 + ["-crf", "18", "-preset", "medium"]),
    ("h264 crf18 fast", "yuv420p", ".mp4", X264 + ["-crf", "18", "-preset", "fast"]),
    ("h264 crf18 faster", "yuv420p", ".mp4", X264 + ["-crf", "18", "-preset", "faster"]),
    ("h264 crf18 veryfast", "yuv420p", ".mp4", X264 + ["-crf", "18", "-preset", "veryfast"]),
    ("h264 crf18 superfast", "yuv420p", ".mp4", X264 + ["-crf", "18", "-preset", "superfast"]),
    ("h264 crf18 ultrafast", "yuv420p", ".mp4", X264 + ["-crf", "18", "-preset", "ultrafast"]),
    ("h264 crf20 veryfast", "yuv420p", ".mp4", X264 + ["-crf", "20", "-preset", "veryfast"]),
    ("h264 crf16 veryfast", "yuv420p", ".mp4", X264 + ["-crf", "16", "-preset", "veryfast"]),
    ("h264 crf18 slow", "yuv420p", ".mp4", X264 + ["-crf", "18", "-preset", "slow"]),
    ("vp9 crf24 good cpu4 (1.0)", "yuv420p", ".webm", VP9 + ["-crf", "24", "-cpu-used", "4"]),
    ("vp9 crf24 good cpu4 tiles2", "yuv420p", ".webm", VP9 + ["-crf", "24", "-cpu-used", "4", "-tile-columns", "2"]),
    ("vp9 crf24 good cpu5", "yuv420p", ".webm", VP9 + ["-crf", "24", "-cpu-used", "5"]),
    ("vp9 crf24 rt cpu8", "yuv420p", ".webm", VP9 + ["-crf", "24", "-deadline", "realtime", "-cpu-used", "8"]),
    ("vp9 crf24 rt cpu7", "yuv420p", ".webm", VP9 + ["-crf", "24", "-deadline", "realtime", "-cpu-used", "7"]),
    ("vp9 crf24 rt cpu6", "yuv420p", ".webm", VP9 + ["-crf", "24", "-deadline", "realtime", "-cpu-used", "6"]),
    ("vp9 crf24 rt cpu5", "yuv420p", ".webm", VP9 + ["-crf", "24", "-deadline", "realtime", "-cpu-used", "5"]),
    ("vp9 crf30 rt cpu8", "yuv420p", ".webm", VP9 + ["-crf", "30", "-deadline", "realtime", "-cpu-used", "8"]),
    ("vp9 crf30 rt cpu7", "yuv420p", ".webm", VP9 + ["-crf", "30", "-deadline", "realtime", "-cpu-used", "7"]),
    ("vp9 crf30 rt cpu6", "yuv420p", ".webm", VP9 + ["-crf", "30", "-deadline", "realtime", "-cpu-used", "6"]),
    ("vp9 crf30 rt cpu5", "yuv420p", ".webm", VP9 + ["-crf", "30", "-deadline", "realtime", "-cpu-used", "5"]),
    ("vp9 crf34 rt cpu8", "yuv420p", ".webm", VP9 + ["-crf", "34", "-deadline", "realtime", "-cpu-used", "8"]),
    ("vp9 crf34 rt cpu6", "yuv420p", ".webm", VP9 + ["-crf", "34", "-deadline", "realtime", "-cpu-used", "6"]),
    ("vp9 crf30 rt cpu6 tiles2", "yuv420p", ".webm",
     VP9 + ["-crf", "30", "-deadline", "realtime", "-cpu-used", "6", "-tile-columns", "2"]),
    ("vp9 crf30 rt cpu6 tiles0", "yuv420p", ".webm",
     VP9 + ["-crf", "30", "-deadline", "realtime", "-cpu-used", "6", "-tile-columns", "0"]),
    ("vp9 crf30 rt cpu6 no-row-mt", "yuv420p", ".webm",
     ["-c:v", "libvpx-vp9", "-b:v", "0", "-row-mt", "0", "-crf", "30", "-deadline", "realtime", "-cpu-used", "6"]),
    ("vp9 crf30 good cpu4", "yuv420p", ".webm", VP9 + ["-crf", "30", "-cpu-used", "4"]),
    ("vp9 crf36 good cpu4", "yuv420p", ".webm", VP9 + ["-crf", "36", "-cpu-used", "4"]),
    ("vp9 crf24 good cpu4 screen", "yuv420p", ".webm", VP9 + ["-crf", "24", "-cpu-used", "4", "-tune-content", "1"]),
    ("vp9 crf24 good cpu4 lag0", "yuv420p", ".webm", VP9 + ["-crf", "24", "-cpu-used", "4", "-lag-in-frames", "0"]),
    ("vp9 crf24 good cpu4 aq0", "yuv420p", ".webm", VP9 + ["-crf", "24", "-cpu-used", "4", "-aq-mode", "0"]),
    ("vp9 crf24 rt cpu8 screen", "yuv420p", ".webm",
     VP9 + ["-crf", "24", "-deadline", "realtime", "-cpu-used", "8", "-tune-content", "1"]),
    ("vp9 crf30 rt cpu8 screen", "yuv420p", ".webm",
     VP9 + ["-crf", "30", "-deadline", "realtime", "-cpu-used", "8", "-tune-content", "1"]),
    ("vp9 crf24 rt cpu8 aq0", "yuv420p", ".webm",
     VP9 + ["-crf", "24", "-deadline", "realtime", "-cpu-used", "8", "-aq-mode", "0"]),
    ("vp9 crf30 rt cpu8 aq0", "yuv420p", ".webm",
     VP9 + ["-crf", "30", "-deadline", "realtime", "-cpu-used", "8", "-aq-mode", "0"]),
    ("vp9 crf20 rt cpu8", "yuv420p", ".webm", VP9 + ["-crf", "20", "-deadline", "realtime", "-cpu-used", "8"]),
    ("vp9 crf40 rt cpu8", "yuv420p", ".webm", VP9 + ["-crf", "40", "-deadline", "realtime", "-cpu-used", "8"]),
    ("vp9 4Mbit rt cpu8", "yuv420p", ".webm",
     ["-c:v", "libvpx-vp9", "-b:v", "4M", "-row-mt", "1", "-deadline", "realtime", "-cpu-used", "8"]),
    ("vp9 3Mbit rt cpu8", "yuv420p", ".webm",
     ["-c:v", "libvpx-vp9", "-b:v", "3M", "-row-mt", "1", "-deadline", "realtime", "-cpu-used", "8"]),
    ("vp9 3Mbit rt cpu6", "yuv420p", ".webm",
     ["-c:v", "libvpx-vp9", "-b:v", "3M", "-row-mt", "1", "-deadline", "realtime", "-cpu-used", "6"]),
    ("vp9 3Mbit good cpu4", "yuv420p", ".webm",
     ["-c:v", "libvpx-vp9", "-b:v", "3M", "-row-mt", "1", "-cpu-used", "4"]),
    ("vp9 crf24 3Mbit rt cpu8", "yuv420p", ".webm",
     ["-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "3M", "-row-mt", "1", "-deadline", "realtime", "-cpu-used", "8"]),
    ("vp9 crf22 rt cpu8 screen", "yuv420p", ".webm",
     VP9 + ["-crf", "22", "-deadline", "realtime", "-cpu-used", "8", "-tune-content", "1"]),
    ("vp9 crf24 rt cpu7 screen", "yuv420p", ".webm",
     VP9 + ["-crf", "24", "-deadline", "realtime", "-cpu-used", "7", "-tune-content", "1"]),
    ("vp9 crf24 good cpu2", "yuv420p", ".webm", VP9 + ["-crf", "24", "-cpu-used", "2"]),
    ("vp9a crf24 good cpu4 (1.0)", "yuva420p", ".webm", VP9 + ["-crf", "24", "-cpu-used", "4"]),
    ("vp9a crf24 rt cpu8", "yuva420p", ".webm", VP9 + ["-crf", "24", "-deadline", "realtime", "-cpu-used", "8"]),
    ("vp9a crf30 rt cpu8", "yuva420p", ".webm", VP9 + ["-crf", "30", "-deadline", "realtime", "-cpu-used", "8"]),
    ("vp9a crf30 rt cpu6", "yuva420p", ".webm", VP9 + ["-crf", "30", "-deadline", "realtime", "-cpu-used", "6"]),
    ("vp9a crf34 rt cpu6", "yuva420p", ".webm", VP9 + ["-crf", "34", "-deadline", "realtime", "-cpu-used", "6"]),
    ("vp9a crf24 rt cpu6", "yuva420p", ".webm", VP9 + ["-crf", "24", "-deadline", "realtime", "-cpu-used", "6"]),
    ("vp9a crf24 rt cpu8 screen", "yuva420p", ".webm",
     VP9 + ["-crf", "24", "-deadline", "realtime", "-cpu-used", "8", "-tune-content", "1"]),
    ("vp9a crf30 rt cpu8 screen", "yuva420p", ".webm",
     VP9 + ["-crf", "30", "-deadline", "realtime", "-cpu-used", "8", "-tune-content", "1"]),
    ("vp9a crf24 rt cpu7 screen", "yuva420p", ".webm",
     VP9 + ["-crf", "24", "-deadline", "realtime", "-cpu-used", "7", "-tune-content", "1"]),
    ("prores 4444 (1.0)", "yuva444p10le", ".mov", PRORES),
    ("prores 4444 mbs4", "yuva444p10le", ".mov", PRORES + ["-mbs_per_slice", "4"]),
    ("prores 4444 alpha8", "yuva444p10le", ".mov", PRORES + ["-alpha_bits", "8"]),
    ("prores 4444 q-lt", "yuva444p10le", ".mov", PRORES + ["-quant_mat", "lt"]),
]


def record(scratch, size, transparent):
    folder = os.path.join(scratch, "alpha" if transparent else "opaque")
    return record_pngs(RECORD, SAMPLE, folder, size, FPS, FROM, TICKS_PER_FRAME, FRAMES, transparent)


def raw_input(size, pixels):
    return ["-f", "rawvideo", "-pix_fmt", pixels, "-s", size, "-r", str(FPS)]


def quality(size, out, pngs, raw, pixels, alpha):
    """PSNR and SSIM in RGB against the opaque PNGs, and the luma's PSNR
    (with alpha: the alpha plane's) against what the encoder was given."""
    psnr, ssim = rgb_quality(out, pngs, size, FPS, alpha)
    decoder = ["-c:v", "libvpx-vp9"] if out.endswith(".webm") and alpha else []
    plane = "extractplanes=a" if alpha else "extractplanes=y"
    with tempfile.TemporaryDirectory(prefix="tolvaren-plane-") as scratch:
        stats = os.path.join(scratch, "plane.log")
        graph = "[0:v]format=%s,%s[a];[1:v]%s[b];[a][b]psnr=stats_file=%s" % (pixels, plane, plane, stats)
        run(ffmpeg(*decoder, "-i", out, *raw_input(size, pixels), "-i", raw, "-lavfi", graph, "-f", "null", "-"))
        with open(stats) as f:
            plane_psnr = mean_psnr(f.read())
    return psnr, ssim, plane_psnr


def main():
    scratch = tempfile.mkdtemp(prefix="tolvaren-encoder-settings-")
    held = tempfile.mkdtemp(prefix="tolvaren-encoder-settings-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    results = []
    try:
        print("%d frames of the sample from tick %d, %d ticks a frame, %d frames a second; %d cores (affinity)" %
              (FRAMES, FROM, TICKS_PER_FRAME, FPS, len(os.sched_getaffinity(0))))
        print("| size | settings | encoder fps | file | PSNR RGB | SSIM RGB | PSNR luma | PSNR alpha |")
        print("|---|---|---|---|---|---|---|---|")
        for size in SIZES:
            pngs = {kind: record(scratch, size, kind == "alpha") for kind in ("opaque", "alpha")}
            raws = {}
            taken = {}  # candidates taken a codec, for --smoke
            for name, pixels, suffix, options in CANDIDATES:
                codec = name.split()[0]
                if ONLY and not any(name.startswith(o) for o in ONLY):
                    continue
                if SMOKE and taken.get(codec, 0) >= 2:
                    continue
                taken[codec] = taken.get(codec, 0) + 1
                if pixels not in raws:
                    kind, graph = INPUTS[pixels]
                    raws[pixels] = os.path.join(held, "%s-%s.raw" % (size, pixels))
                    run(ffmpeg("-framerate", str(FPS), "-i", pngs[kind], "-vf", graph, "-f", "rawvideo", "-y",
                               raws[pixels]))
                out = os.path.join(held, "out" + suffix)
                start = time.monotonic()
                run(ffmpeg(*raw_input(size, pixels), "-i", raws[pixels], *options, "-y", out))
                fps = FRAMES / (time.monotonic() - start)
                alpha = pixels != "yuv420p"
                psnr, ssim, plane = quality(size, out, pngs["opaque"], raws[pixels], pixels, alpha)
                megabytes = os.path.getsize(out) / 1e6
                results.append({"size": size, "settings": name, "fps": fps, "MB": megabytes, "psnr": psnr,
                                "ssim": ssim, "luma": None if alpha else plane, "alpha": plane if alpha else None})
                print("| %s | %s | %.0f | %.2f MB | %.2f dB | %.4f | %s | %s |" %
                      (size, name, fps, megabytes, psnr, ssim, "" if alpha else "%.2f dB" % plane,
                       "%.2f dB" % plane if alpha else ""), flush=True)
                os.remove(out)
            for raw in raws.values():
                os.remove(raw)
        if "--json" in sys.argv[1:]:
            with open(arg("--json", ""), "w") as f:
                json.dump(results, f, indent=1)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
        shutil.rmtree(held, ignore_errors=True)


if __name__ == "__main__":
    main()
