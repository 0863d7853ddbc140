// stroke-legibility: how far up the plane the crawl's rows stay legible
// after an upload's H.264, for candidate stroke widths.
//
//   stroke-legibility [--sizes WxH[@MBITS],...] [--widths W,...] [--ticks FROM:TO:STEP] [--frames N]
//
// The text is 30 rows of one sentence. For each size and width it makes
// clips of N frames [30], 12 ticks apart at 60 a second (the recorder's
// default pace), ending at ticks FROM, FROM + STEP, ... up to TO [a minute
// into the video, every 20 s, up to 4:40, where the first rows meet the far
// cut]. Each is encoded with the ffmpeg program (libx264, preset medium, one
// pass at MBITS megabits a second with a buffer of two seconds' worth: an
// upload site's recommended rate [720 high: 8, 1080: 12, 2160: 35]),
// decoded again, and its last five frames held against the drawn ones.
//
// A row is a band of pixel rows lit in the drawing. It is legible when it
// stands apart from the rows beside it and at least half of its letters'
// counters (the closed holes of o, e, a, d, b) are open: wide strokes close
// them up as the rows shrink, thin strokes break up in the encoding. A
// frame is legible when half its rows are. Printed: the drawing's lit
// pixels and the decoded frames' luma PSNR a minute in, and how long the
// rows stay legible as the plane recedes, drawn and after the encoding,
// with the rows' height in pixels at that moment (later and smaller: the
// text is read further up the plane).
// Needs $DISPLAY for GL and ffmpeg on the PATH.
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "captions/captions.h"
#include "crawl/capture.h"
#include "crawl/clock.h"

namespace {

constexpr int kRows = 30;
constexpr const char* kRow = "Bold heralds read the old decree aloud";  // no descenders: rows stand apart
constexpr int kTicksPerFrame = 12;
constexpr int kFps = 60;
constexpr int kJudged = 5;  // the last frames of a clip held against the drawing
constexpr double kOpenCounters = 0.5;

struct Size {
    int width, height;
    double megabits;
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "stroke-legibility: %s\n", message.c_str());
    std::exit(1);
}

std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> items;
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        items.push_back(list.substr(at, comma - at));
        at = comma + 1;
    }
    return items;
}

double defaultRate(int height) { return height <= 720 ? 8 : height <= 1080 ? 12 : 35; }

// A picture's luma, one byte a pixel: BT.601, as ffmpeg's conversions take it both ways.
std::vector<unsigned char> luma(const std::vector<unsigned char>& rgb) {
    std::vector<unsigned char> y(rgb.size() / 3);
    for (std::size_t k = 0; k < y.size(); ++k)
        y[k] = static_cast<unsigned char>(std::lround(0.299 * rgb[3 * k] + 0.587 * rgb[3 * k + 1] + 0.114 * rgb[3 * k + 2]));
    return y;
}

double psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    double sum = 0;
    for (std::size_t k = 0; k < a.size(); ++k) sum += (double(a[k]) - b[k]) * (double(a[k]) - b[k]);
    const double mse = sum / static_cast<double>(a.size());
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The closed holes of the lit pixels (luma at least half) in pixel rows
// [top, bottom) of a picture `width` wide: dark regions, 4-connected, that
// touch no edge of the band.
int holes(const std::vector<unsigned char>& y, int width, int top, int bottom) {
    const int h = bottom - top;
    std::vector<int> seen(static_cast<std::size_t>(width) * h, 0);
    const auto dark = [&](int u, int v) { return y[static_cast<std::size_t>(top + v) * width + u] < 128; };
    int count = 0;
    std::vector<std::pair<int, int>> stack;
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < width; ++u) {
            if (!dark(u, v) || seen[static_cast<std::size_t>(v) * width + u]) continue;
            bool edge = false;
            stack.assign(1, {u, v});
            seen[static_cast<std::size_t>(v) * width + u] = 1;
            while (!stack.empty()) {
                const auto [x, z] = stack.back();
                stack.pop_back();
                if (x == 0 || z == 0 || x == width - 1 || z == h - 1) edge = true;
                const int next[4][2] = {{x + 1, z}, {x - 1, z}, {x, z + 1}, {x, z - 1}};
                for (const auto& n : next) {
                    if (n[0] < 0 || n[1] < 0 || n[0] >= width || n[1] >= h) continue;
                    int& s = seen[static_cast<std::size_t>(n[1]) * width + n[0]];
                    if (s || !dark(n[0], n[1])) continue;
                    s = 1;
                    stack.push_back({n[0], n[1]});
                }
            }
            if (!edge) ++count;
        }
    return count;
}

struct Band {
    int top, bottom;
};

// The rows of the drawing: runs of pixel rows with a lit pixel, nearest
// (lowest) first, without one cut by the frame's bottom edge.
std::vector<Band> bands(const std::vector<unsigned char>& y, int width, int height) {
    std::vector<Band> found;
    int start = -1;
    for (int v = 0; v <= height; ++v) {
        bool any = false;
        for (int u = 0; v < height && u < width && !any; ++u) any = y[static_cast<std::size_t>(v) * width + u] >= 128;
        if (any && start < 0) start = v;
        if (!any && start >= 0) {
            found.push_back({start, v});
            start = -1;
        }
    }
    if (start >= 0) found.push_back({start, height});
    std::reverse(found.begin(), found.end());
    if (!found.empty() && found.front().bottom >= height) found.erase(found.begin());
    return found;
}

// How many of the rows of one frame are legible in `y` (the drawing's
// rows `rows`, the text's `counters` a row): a row run together with the
// next (a band much higher than the median) is not.
double legibleShare(const std::vector<unsigned char>& y, int width, const std::vector<Band>& rows, int counters) {
    if (rows.empty()) return 0;
    std::vector<int> heights;
    for (const Band& b : rows) heights.push_back(b.bottom - b.top);
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    const int median = heights[heights.size() / 2];
    int legible = 0;
    for (const Band& b : rows)
        if (b.bottom - b.top <= median * 3 / 2 &&
            holes(y, width, std::max(0, b.top - 1), b.bottom + 1) >= kOpenCounters * counters)
            ++legible;
    return static_cast<double>(legible) / static_cast<double>(rows.size());
}

int medianHeight(const std::vector<Band>& rows) {
    std::vector<int> heights;
    for (const Band& b : rows) heights.push_back(b.bottom - b.top);
    if (heights.empty()) return 0;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

void run(const std::string& command, const std::vector<unsigned char>* in, std::vector<unsigned char>* out) {
    FILE* pipe = popen(command.c_str(), in != nullptr ? "w" : "r");
    if (pipe == nullptr) fail("cannot run " + command);
    if (in != nullptr) {
        if (std::fwrite(in->data(), 1, in->size(), pipe) != in->size()) fail("ffmpeg took not all the frames");
    } else {
        unsigned char buffer[1 << 16];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out->insert(out->end(), buffer, buffer + n);
    }
    if (pclose(pipe) != 0) fail("ffmpeg failed: " + command);
}

// One clip's figures: its last frames drawn and as the upload's H.264 gives them back.
struct Clip {
    long lit = 0;          // lit pixels of the drawing, the frames' mean
    double psnr = 0;       // of the decoded frames' luma, their mean
    double drawn = 0;      // share of legible rows in the drawing, the worst frame's
    double encoded = 0;    // and in the decoded frames
    int rowHeight = 0;     // the rows' median height, pixels
};

Clip clip(const CaptionTable& table, const Size& size, float width, long lastTick, int frames, int counters,
          const std::string& scratch) {
    std::vector<unsigned char> raw;
    std::vector<RgbFrame> drawn;
    const long first = lastTick - static_cast<long>(frames - 1) * kTicksPerFrame;
    CrawlState crawl = crawlStateAfter(static_cast<std::uint64_t>(first));
    for (int k = 0; k < frames; ++k) {
        if (k > 0)
            for (int t = 0; t < kTicksPerFrame; ++t) advanceCrawl(crawl);
        RgbFrame f = captureCrawlFrame(table, crawl, size.width, size.height, Strokes{width, 1}, CaptureRows::mayLight);
        raw.insert(raw.end(), f.rgb.begin(), f.rgb.end());
        if (k >= frames - kJudged) drawn.push_back(std::move(f));
    }
    const std::string video = scratch + "/legibility.mp4";
    const std::string dims = std::to_string(size.width) + "x" + std::to_string(size.height);
    const long bits = std::lround(size.megabits * 1e6);
    run("ffmpeg -v error -y -f rawvideo -pix_fmt rgb24 -s " + dims + " -r " + std::to_string(kFps) +
            " -i - -c:v libx264 -preset medium -b:v " + std::to_string(bits) + " -maxrate " + std::to_string(bits) +
            " -bufsize " + std::to_string(2 * bits) + " -pix_fmt yuv420p " + video,
        &raw, nullptr);
    std::vector<unsigned char> decoded;
    run("ffmpeg -v error -i " + video + " -f rawvideo -pix_fmt rgb24 -", nullptr, &decoded);
    const std::size_t frameBytes = static_cast<std::size_t>(size.width) * size.height * 3;
    if (decoded.size() != frameBytes * frames) fail("ffmpeg gave back another number of frames");
    Clip c{0, 0, 1, 1, 0};
    for (int j = 0; j < kJudged; ++j) {
        const std::vector<unsigned char> a = luma(drawn[static_cast<std::size_t>(j)].rgb);
        const std::size_t at = frameBytes * static_cast<std::size_t>(frames - kJudged + j);
        const std::vector<unsigned char> b =
            luma(std::vector<unsigned char>(decoded.begin() + static_cast<long>(at),
                                            decoded.begin() + static_cast<long>(at + frameBytes)));
        const std::vector<Band> rows = bands(a, size.width, size.height);
        c.lit += std::count_if(a.begin(), a.end(), [](unsigned char v) { return v >= 128; }) / kJudged;
        c.psnr += psnr(a, b) / kJudged;
        c.drawn = std::min(c.drawn, legibleShare(a, size.width, rows, counters));
        c.encoded = std::min(c.encoded, legibleShare(b, size.width, rows, counters));
        c.rowHeight = medianHeight(rows);
    }
    return c;
}

// The counters of one row of the text: the most in a row of a frame where
// the nearest rows are large and drawn thin.
int countersOfARow(const CaptionTable& table) {
    const RgbFrame f = captureCrawlFrame(table, crawlStateAfter(4000), 1920, 1080, Strokes{2, 1});
    const std::vector<unsigned char> y = luma(f.rgb);
    int counters = 0;
    for (const Band& b : bands(y, f.width, f.height))
        counters = std::max(counters, holes(y, f.width, std::max(0, b.top - 1), b.bottom + 1));
    return counters;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Size> sizes = {{1280, 720, 8}, {1920, 1080, 12}, {3840, 2160, 35}};
    std::vector<float> widths = {2, 3, 4, 5, 6, 8, 10};
    long from = 43200, step = 14400, to = 201600;  // 60 s into the video, every 20 s, up to 4:40
    int frames = 30;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--sizes") {
            sizes.clear();
            for (const std::string& item : split(value)) {
                Size s{0, 0, 0};
                if (std::sscanf(item.c_str(), "%dx%d@%lf", &s.width, &s.height, &s.megabits) < 2) fail("bad size " + item);
                if (s.megabits <= 0) s.megabits = defaultRate(s.height);
                sizes.push_back(s);
            }
        } else if (name == "--widths") {
            widths.clear();
            for (const std::string& item : split(value)) widths.push_back(std::strtof(item.c_str(), nullptr));
        } else if (name == "--ticks") {
            if (std::sscanf(value.c_str(), "%ld:%ld:%ld", &from, &to, &step) != 3 || step <= 0) fail("bad --ticks");
        } else if (name == "--frames") {
            frames = std::max(kJudged, std::atoi(value.c_str()));
        } else {
            fail("usage: stroke-legibility [--sizes WxH[@MBITS],...] [--widths W,...] [--ticks FROM:TO:STEP] "
                 "[--frames N]");
        }
    }
    CaptionTable table;
    std::string text;
    for (int r = 0; r < kRows; ++r) text += std::string(kRow) + "\n";
    CaptionReader reader;
    beginCaptions(reader, table);
    feedCaptions(reader, table, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    endCaptions(reader, table);
    char scratch[] = "/tmp/stroke-legibility-XXXXXX";
    if (mkdtemp(scratch) == nullptr) fail("cannot make a scratch folder");
    openCrawlWindow("stroke-legibility", 64, 64);
    const int counters = countersOfARow(table);
    std::printf("%d counters a row; legible to: the last moment (seconds at 12 ticks a frame, 60 a second) from\n"
                "%.0f s on, every %.0f s, at which at least half the rows are legible, and the rows' height then\n\n",
                counters, from / 720.0, step / 720.0);
    std::printf("%-10s %6s %6s %10s %8s %21s %21s\n", "size", "Mbit/s", "width", "lit px", "PSNR dB",
                "drawn: legible to", "encoded: legible to");
    for (const Size& s : sizes)
        for (const float w : widths) {
            Clip first{};
            long drawnTo = from - step, encodedTo = from - step;  // before `from`: never legible
            int drawnHeight = 0, encodedHeight = 0;
            for (long t = from; t <= to; t += step) {
                const Clip c = clip(table, s, w, t, frames, counters, scratch);
                if (t == from) first = c;
                if (c.drawn >= 0.5 && drawnTo == t - step) {
                    drawnTo = t;
                    drawnHeight = c.rowHeight;
                }
                if (c.encoded >= 0.5 && encodedTo == t - step) {
                    encodedTo = t;
                    encodedHeight = c.rowHeight;
                }
                if (drawnTo != t && encodedTo != t) break;
            }
            const auto when = [from](long t) { return t < from ? std::string("never") : std::to_string(t / 720) + " s"; };
            std::printf("%4dx%-5d %6.0f %6.1f %10ld %8.2f %12s (%3d px) %12s (%3d px)\n", s.width, s.height,
                        s.megabits, static_cast<double>(w), first.lit, first.psnr, when(drawnTo).c_str(), drawnHeight,
                        when(encodedTo).c_str(), encodedHeight);
            std::fflush(stdout);
        }
    unlink((std::string(scratch) + "/legibility.mp4").c_str());
    rmdir(scratch);
    return 0;
}
