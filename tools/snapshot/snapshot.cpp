// snapshot: renders moments of the crawl to PNG files and animated GIFs.
//
//   snapshot --captions FILE --ticks LIST [--size WxH] [--line-width W]
//            [--out DIR] [--strip FILE] [--gif FILE [--delay CS]]
//            [--letters letters|bytes]
//
// Loads the caption file as the program does, takes the crawl's own clock
// to each chosen tick (tick 0 is the first frame, before any
// idle call) and draws that frame with the crawl's own code, as a window of
// the given size (800x400 by default) shows it; needs $DISPLAY for GL.
// LIST is ticks T[,T...] or a range FROM:TO:STEP (every STEP-th tick from
// FROM up to TO). --out writes DIR/tick-T.png for each tick; --strip writes
// all the frames one below the other into FILE; --gif writes them as a
// looping animation, each frame shown for CS hundredths of a second [4].
// The strokes are as wide as the recorder and the web page draw them in a
// frame of that size (crawl/stroke_width.h); --line-width draws them W
// pixels wide instead (the desktop window's are 3). The text is read as
// UTF-8 and drawn in the crawl's letters, as the recorder and the page
// draw it, and the letters it has no glyph for are named on standard
// error; --letters bytes draws its bytes, as the desktop program does.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <png.h>

#include "captions/captions.h"
#include "captions/letters.h"
#include "crawl/capture.h"
#include "crawl/clock.h"
#include "crawl/letter_view.h"
#include "crawl/stroke_width.h"
#include "gif_writer.h"

namespace {

constexpr int kGap = 4;                    // pixels between the frames of a strip
constexpr unsigned char kGapGrey = 0x40;   // their colour, so the frames stand apart

LetterTable table;  // the caption file's letters, or its bytes as the program reads them

struct Options {
    std::string captions;
    std::vector<long> ticks;  // ascending
    std::string outDir;       // empty: no PNG of each frame
    std::string strip;        // empty: no strip
    std::string gif;          // empty: no animation
    int delay = 4;            // hundredths of a second a GIF frame [1..]
    int width = 800;
    int height = 400;
    float lineWidth = 0;      // pixels; 0: the frame size's own
    bool bytes = false;       // --letters bytes
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "snapshot: %s\n", message.c_str());
    std::exit(1);
}

[[noreturn]] void usage() {
    std::fputs("usage: snapshot --captions FILE --ticks T[,T...]|FROM:TO:STEP [--size WxH] [--line-width W]\n"
               "                [--out DIR] [--strip FILE] [--gif FILE [--delay CS]] [--letters letters|bytes]\n",
               stderr);
    std::exit(2);
}

long parseTick(const std::string& item) {
    char* end = nullptr;
    const long t = std::strtol(item.c_str(), &end, 10);
    if (item.empty() || *end != '\0' || t < 0) usage();
    return t;
}

std::vector<long> parseTicks(const std::string& list) {
    std::vector<long> ticks;
    const std::size_t colon = list.find(':');
    if (colon != std::string::npos) {
        const std::size_t second = list.find(':', colon + 1);
        if (second == std::string::npos) usage();
        const long from = parseTick(list.substr(0, colon));
        const long to = parseTick(list.substr(colon + 1, second - colon - 1));
        const long step = parseTick(list.substr(second + 1));
        if (step == 0 || to < from) usage();
        for (long t = from; t <= to; t += step) ticks.push_back(t);
        return ticks;
    }
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        ticks.push_back(parseTick(list.substr(at, comma - at)));
        at = comma + 1;
    }
    std::sort(ticks.begin(), ticks.end());
    return ticks;
}

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc) usage();
        const std::string value = argv[++i];
        if (name == "--captions") {
            o.captions = value;
        } else if (name == "--ticks") {
            o.ticks = parseTicks(value);
        } else if (name == "--out") {
            o.outDir = value;
        } else if (name == "--strip") {
            o.strip = value;
        } else if (name == "--gif") {
            o.gif = value;
        } else if (name == "--delay") {
            o.delay = static_cast<int>(parseTick(value));
            if (o.delay < 1) usage();
        } else if (name == "--line-width") {
            char* end = nullptr;
            o.lineWidth = std::strtof(value.c_str(), &end);
            if (value.empty() || *end != '\0' || !(o.lineWidth > 0.0f && o.lineWidth <= 64.0f)) usage();
        } else if (name == "--letters") {
            if (value != "letters" && value != "bytes") usage();
            o.bytes = value == "bytes";
        } else if (name == "--size") {
            if (std::sscanf(value.c_str(), "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 || o.height <= 0)
                usage();
        } else {
            usage();
        }
    }
    if (o.captions.empty() || o.ticks.empty() || (o.outDir.empty() && o.strip.empty() && o.gif.empty())) usage();
    return o;
}

void writePng(const std::string& path, const RgbFrame& p) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) fail("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) fail("cannot encode " + path);
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < p.height; ++y)
        png_write_row(png, &p.rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0) fail("cannot write " + path);
}

// The frames one below the other, a grey gap between each two.
RgbFrame stack(const std::vector<RgbFrame>& frames) {
    RgbFrame s{frames[0].width, 0, {}};
    for (const RgbFrame& f : frames) {
        if (!s.rgb.empty()) s.rgb.insert(s.rgb.end(), static_cast<std::size_t>(kGap * s.width * 3), kGapGrey);
        s.rgb.insert(s.rgb.end(), f.rgb.begin(), f.rgb.end());
    }
    s.height = static_cast<int>(s.rgb.size() / (static_cast<std::size_t>(s.width) * 3));
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parseOptions(argc, argv);
    if (o.bytes) {
        static CaptionTable bytes;
        if (!readCaptionFile(o.captions.c_str(), bytes)) fail("cannot open " + o.captions);
        lettersFromBytes(bytes, table);
    } else {
        if (!readLetterFile(o.captions.c_str(), table)) fail("cannot open " + o.captions);
        warnIfUncovered("snapshot", table);
    }
    if (!o.outDir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(o.outDir, error);
        if (error) fail("cannot make the folder " + o.outDir + ": " + error.message());
    }
    openCrawlWindow("snapshot", o.width, o.height);
    const Strokes strokes{o.lineWidth > 0 ? o.lineWidth : static_cast<float>(frameStrokeWidth(o.width, o.height)), 1};

    try {
        std::optional<GifWriter> gif;
        if (!o.gif.empty()) gif.emplace(o.gif, o.width, o.height, o.delay);
        std::vector<RgbFrame> strip;  // only the strip keeps every frame
        // The first tick reached at once, whatever its count; then step to each.
        long tick = o.ticks.front();
        CrawlState crawl = crawlStateAfter(static_cast<std::uint64_t>(tick));
        for (long target : o.ticks) {
            for (; tick < target; ++tick) advanceCrawl(crawl);
            // Only the rows that can light a pixel: the same picture, sooner.
            RgbFrame frame = captureCrawlFrame(table, crawl, o.width, o.height, strokes, CaptureRows::mayLight);
            if (!o.outDir.empty()) {
                writePng(o.outDir + "/tick-" + std::to_string(target) + ".png", frame);
                std::printf("tick %ld: position %.3f\n", target, static_cast<double>(crawl.position));
            }
            if (gif) gif->addFrame(frame);
            if (!o.strip.empty()) strip.push_back(std::move(frame));
        }
        if (!o.strip.empty()) writePng(o.strip, stack(strip));
        if (gif) {
            gif->close();
            std::printf("%s: %zu frames, ticks %ld to %ld\n", o.gif.c_str(), o.ticks.size(), o.ticks.front(), o.ticks.back());
        }
    } catch (const std::exception& e) {
        fail(e.what());
    }
    return 0;
}
