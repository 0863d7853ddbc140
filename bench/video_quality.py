"""How near a video's decoded frames are to the recorder's own PNGs of them,
measured with FFmpeg's psnr and ssim filters, for the benchmarks that set
encoders against one another (encoder_settings.py, video_bench.py).

The decoded frames are turned into RGB by the BT.709 matrix of limited
range, which the recorder and the page write and say; an overlay with alpha
is laid over black first, which gives back the opaque frame. Both are then
compared in RGB with the opaque PNGs: what a viewer sees, the colour that
4:2:0 halves at the letters' edges included.
"""
import os
import re
import subprocess
import tempfile

TO_RGB = "scale=in_color_matrix=bt709:in_range=tv:flags=bicubic+accurate_rnd+full_chroma_int"


def ffmpeg(*args):
    return ["ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", *args]


def run(command):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def record_pngs(record, captions, folder, size, fps, first, ticks_per_frame, frames, transparent=False):
    """The recorder's PNGs of `frames` frames; their pattern."""
    pattern = os.path.join(folder, "f%06d.png")
    run([record, "--captions", captions, "--size", size, "--fps", str(fps), "--ticks-per-frame",
         str(ticks_per_frame), "--from", str(first), "--to", str(first + (frames - 1) * ticks_per_frame), "-y",
         "-o", pattern] + (["--transparent"] if transparent else []))
    return pattern


def mean_psnr(stats):
    """The mean of the frames' PSNR in a psnr stats file; frames equal to
    their PNG (infinite) left out, inf when all are."""
    values = [float(v) for v in re.findall(r"psnr_avg:(\S+)", stats)]
    finite = [v for v in values if v != float("inf")]
    return sum(finite) / len(finite) if finite else float("inf")


def mean_ssim(stats):
    values = [float(v) for v in re.findall(r"All:(\S+)", stats)]
    return sum(values) / len(values) if values else float("nan")


def rgb_quality(video, pngs, size, fps, alpha):
    """(PSNR in dB, SSIM) of the video's frames against the PNGs, in RGB."""
    decoder = ["-c:v", "libvpx-vp9"] if video.endswith(".webm") and alpha else []  # it reads VP9's alpha
    to_rgb = TO_RGB
    if alpha:
        to_rgb += ",format=rgba[fg];color=black:s=%s:r=%d[bg];[bg][fg]overlay=shortest=1" % (size, fps)
    with tempfile.TemporaryDirectory(prefix="tolvaren-quality-") as scratch:
        psnr_file = os.path.join(scratch, "psnr.log")
        ssim_file = os.path.join(scratch, "ssim.log")
        graph = ("[0:v]%s,format=rgb24,split[a1][a2];[1:v]format=rgb24,split[b1][b2];"
                 "[a1][b1]psnr=stats_file=%s;[a2][b2]ssim=stats_file=%s" % (to_rgb, psnr_file, ssim_file))
        run(ffmpeg(*decoder, "-i", video, "-framerate", str(fps), "-i", pngs, "-lavfi", graph, "-f", "null", "-"))
        with open(psnr_file) as f:
            psnr = mean_psnr(f.read())
        with open(ssim_file) as f:
            ssim = mean_ssim(f.read())
    return psnr, ssim
