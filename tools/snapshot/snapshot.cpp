// snapshot: renders moments of the crawl to PNG files.
//
//   snapshot --captions FILE --ticks T[,T...] --out DIR [--size WxH] [--strip FILE]
//
// Loads the caption file as the program does, runs the crawl's own clock
// from the start to each chosen tick (tick 0 is the first frame, before any
// idle call), draws that frame with the crawl's own code in a window of the
// given size (800x400 by default) on $DISPLAY, and writes DIR/tick-T.png.
// --strip also writes all the frames one below the other into FILE.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <png.h>

#include "captions/captions.h"
#include "crawl/capture.h"
#include "crawl/clock.h"

namespace {

constexpr int kGap = 4;                    // pixels between the frames of a strip
constexpr unsigned char kGapGrey = 0x40;   // their colour, so the frames stand apart

struct Options {
    std::string captions;
    std::vector<long> ticks;  // ascending
    std::string outDir;
    std::string strip;        // empty: no strip
    int width = 800;
    int height = 400;
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "snapshot: %s\n", message.c_str());
    std::exit(1);
}

[[noreturn]] void usage() {
    std::fputs("usage: snapshot --captions FILE --ticks T[,T...] --out DIR [--size WxH] [--strip FILE]\n", stderr);
    std::exit(2);
}

std::vector<long> parseTicks(const std::string& list) {
    std::vector<long> ticks;
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const std::string item = list.substr(at, comma - at);
        char* end = nullptr;
        const long t = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || t < 0) usage();
        ticks.push_back(t);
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
        } else if (name == "--size") {
            if (std::sscanf(value.c_str(), "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 || o.height <= 0)
                usage();
        } else {
            usage();
        }
    }
    if (o.captions.empty() || o.ticks.empty() || o.outDir.empty()) usage();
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
    if (!readCaptionFile(o.captions.c_str(), captionTable)) fail("cannot open " + o.captions);
    openCrawlWindow("snapshot", o.width, o.height);

    std::vector<RgbFrame> frames;
    long tick = 0;
    for (long target : o.ticks) {
        for (; tick < target; ++tick) advanceCrawl(crawlState);
        frames.push_back(captureCrawlFrame(o.width, o.height));
        writePng(o.outDir + "/tick-" + std::to_string(target) + ".png", frames.back());
        std::printf("tick %ld: position %.3f\n", target, static_cast<double>(crawlState.position));
    }
    if (!o.strip.empty()) writePng(o.strip, stack(frames));
    return 0;
}
