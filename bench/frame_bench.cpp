// What one frame of the crawl costs: the program's own drawing, in a real
// 800 x 400 window, shown with a buffer swap and waited for with glFinish so
// the rasteriser's work is counted. Needs a display (scripts/with-xvfb.sh).
//
// GL feedback mode tells what the picture needs: the stroke font's vertices
// per character, and which rows leave anything on screen at a position. A
// table that keeps only those rows shows what the rows out of view cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#define GL_GLEXT_PROTOTYPES
#include <GL/freeglut.h>
#include <GL/glext.h>
#include <time.h>
#include <unistd.h>

#include "bench_display.h"
#include "bench_main.h"
#include "captions/captions.h"
#include "crawl/clock.h"
#include "crawl/view.h"
#include "crawl/window.h"
#include "process_state.h"
#include "sample_rows.h"

namespace {

using support::sampleRow;
constexpr std::size_t kRowWidth = support::kSampleRowWidth;  // characters a row

// Crawl positions: rows rising into view, far rows receding, and the plane
// at rest beyond the far plane, where nothing is left to see.
struct Place {
    const char* name;
    float position;
};
constexpr Place kPlaces[] = {{"rising", -100.0f}, {"receding", -2000.0f}, {"gone", -262144.0f}};
constexpr int kTableSizes[] = {3, 40, 200};

// ---------------------------------------------------------------- feedback

// Lines that GL would rasterise, after clipping, in window coordinates.
// Mesa marks no strip starts (GL_LINE_RESET_TOKEN): every segment comes as
// a GL_LINE_TOKEN, so strips are not told apart here.
struct LineTally {
    long segments = 0;    // line segments that survived clipping
    double length = 0.0;  // their total length in pixels
};

// Runs `draw` in feedback mode and tallies the lines it would rasterise.
template <typename Draw>
LineTally feedbackLines(Draw draw) {
    // Left uninitialised: only the pages GL writes count in resident memory.
    constexpr GLsizei kSize = 1 << 23;  // floats; a full table takes under half
    static const std::unique_ptr<GLfloat[]> buffer(new GLfloat[kSize]);
    glFeedbackBuffer(kSize, GL_2D, buffer.get());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    LineTally t;
    for (GLint k = 0; k + 4 < used;) {
        const auto token = static_cast<GLenum>(buffer[k]);
        if (token != GL_LINE_TOKEN && token != GL_LINE_RESET_TOKEN) {
            std::fprintf(stderr, "frame_bench: unexpected feedback token %u\n", token);
            break;
        }
        const GLfloat* v = &buffer[k + 1];
        t.segments += 1;
        t.length += std::hypot(v[2] - v[0], v[3] - v[1]);
        k += 5;
    }
    if (used < 0) std::fprintf(stderr, "frame_bench: feedback buffer too small\n");
    return t;
}

bool hasExtension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint k = 0; k < count; ++k)
        if (std::strcmp(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(k))), name) == 0)
            return true;
    return false;
}

// The vertices GL counts as sent while `draw` runs, or -1 when it cannot count.
template <typename Draw>
long submittedVertices(Draw draw) {
    static const bool counts = hasExtension("GL_ARB_pipeline_statistics_query");
    if (!counts) return -1;
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_VERTICES_SUBMITTED_ARB, query);
    draw();
    glEndQuery(GL_VERTICES_SUBMITTED_ARB);
    GLuint64 vertices = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &vertices);
    glDeleteQueries(1, &query);
    return static_cast<long>(vertices);
}

struct GlyphCount {
    long segments = 0;  // line segments, from feedback
    long vertices = 0;  // vertices GL counted as sent, or -1; a strip of k has k - 1 segments
};

// What the font sends for one character, drawn in a box that holds every
// glyph so that nothing is clipped.
GlyphCount glyphVertices(int code) {
    const auto draw = [code] { glutStrokeCharacter(GLUT_STROKE_ROMAN, code); };
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-100.0, 300.0, -100.0, 300.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const LineTally t = feedbackLines(draw);
    GlyphCount count{t.segments, 0};
    glLoadIdentity();
    count.vertices = submittedVertices(draw);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    return count;
}

// ---------------------------------------------------------------- tables

void setRow(int index, const std::string& text) {
    std::memset(captionTable.lines[index], 0, kCaptionLineSize);
    std::memcpy(captionTable.lines[index], text.data(), std::min(text.size(), std::size_t{kMaxCaptionChars}));
}

void fillTable(int rows) {
    std::memset(&captionTable, 0, sizeof captionTable);
    for (int i = 0; i < rows; ++i) setRow(i, sampleRow(i));
    captionTable.lineCount = rows;
}

// Whether row `index` alone, at its own place in the table, leaves any line
// on screen at the crawl's current position.
bool rowInView(int index) {
    fillTable(0);
    setRow(index, sampleRow(index));
    captionTable.lineCount = index + 1;
    return feedbackLines(renderFrame).segments > 0;
}

struct Frame {
    int rows;            // rows in the table
    float position;      // crawl position
    bool visibleOnly;    // rows out of view emptied, places kept
    bool swap;           // show the frame, as the display callback does
    std::vector<int> shown;  // rows that leave lines on screen
};

void setUpTable(const Frame& f) {
    fillTable(f.rows);
    if (!f.visibleOnly) return;
    for (int i = 0; i < f.rows; ++i)
        if (std::find(f.shown.begin(), f.shown.end(), i) == f.shown.end()) setRow(i, "");
}

// ---------------------------------------------------------------- timing

double threadCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

void drawFrames(benchmark::State& state, Frame f) {
    crawlState.position = f.position;
    setUpTable(f);
    const LineTally lines = feedbackLines(renderFrame);
    const long vertices = submittedVertices(renderFrame);
    long characters = 0;
    for (int i = 0; i < captionTable.lineCount; ++i)
        characters += static_cast<long>(std::strlen(reinterpret_cast<const char*>(captionTable.lines[i])));

    const double cpuBefore = threadCpuSeconds();
    for (auto _ : state) {
        if (f.swap) {
            displayFrame();
        } else {
            renderFrame();
        }
        glFinish();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["main_cpu_ms"] = 1e3 * (threadCpuSeconds() - cpuBefore) / frames;
    state.counters["chars"] = static_cast<double>(characters);
    state.counters["vertices_sent"] = static_cast<double>(vertices);
    state.counters["rows_shown"] = static_cast<double>(f.shown.size());
    state.counters["segments_shown"] = static_cast<double>(lines.segments);
    state.counters["line_px"] = lines.length * 3.0;  // 3-pixel lines
    state.counters["peak_rss_KiB"] = static_cast<double>(support::peakResidentKiB(getpid()));
}

// The same number of colour calls as a frame of `rows` full rows makes,
// with nothing drawn: what setting the colour before every byte costs.
void colourCalls(benchmark::State& state) {
    const long calls = state.range(0) * static_cast<long>(kRowWidth);
    for (auto _ : state) {
        for (long k = 0; k < calls; ++k) {
            const float c = rowColour(-100.0f, static_cast<int>(k % 200));
            glColor3f(c, c, 0.0f);
        }
        glFinish();
    }
    state.counters["calls"] = static_cast<double>(calls);
    state.counters["s_per_call"] = benchmark::Counter(
        static_cast<double>(calls) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// ---------------------------------------------------------------- set-up

bool shownFlag = false;
void markShown() { shownFlag = true; }

// Opens the window as the program does, at its size, and waits until it is
// on screen.
bool openWindow() {
    if (!openBenchWindow("frame_bench", kWindowWidth, kWindowHeight)) return false;
    glutDisplayFunc(markShown);
    while (!shownFlag) glutMainLoopEvent();
    reshapeView(kWindowWidth, kWindowHeight);
    return true;
}

void describeFont() {
    long vertices = 0, segments = 0, least = 1 << 30, most = 0;
    for (int code = 32; code < 127; ++code) {
        const GlyphCount g = glyphVertices(code);
        vertices += g.vertices;
        segments += g.segments;
        least = std::min(least, g.vertices);
        most = std::max(most, g.vertices);
    }
    GlyphCount row;
    const std::string text = sampleRow(0);
    for (const char c : text) {
        const GlyphCount g = glyphVertices(c);
        row.vertices += g.vertices;
        row.segments += g.segments;
    }
    const GlyphCount none = glyphVertices(-1);
    char line[320];
    std::snprintf(line, sizeof line,
                  "codes 32..126: vertices mean %.1f (min %ld, max %ld), segments mean %.1f, strips mean %.1f; "
                  "sample row of %zu chars: %ld vertices, %ld segments; code -1: %ld vertices",
                  static_cast<double>(vertices) / 95.0, least, most, static_cast<double>(segments) / 95.0,
                  static_cast<double>(vertices - segments) / 95.0, text.size(), row.vertices, row.segments,
                  none.vertices);
    benchmark::AddCustomContext("roman_font", line);
}

void addFrame(const std::string& name, const Frame& f) {
    benchmark::RegisterBenchmark(name.c_str(), drawFrames, f)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond);
}

void registerFrames() {
    for (const Place& place : kPlaces) {
        for (const int rows : kTableSizes) {
            crawlState.position = place.position;
            Frame f{rows, place.position, false, true, {}};
            for (int i = 0; i < rows; ++i)
                if (rowInView(i)) f.shown.push_back(i);
            const std::string name = "frame/" + std::string(place.name) + "/rows:" + std::to_string(rows);
            addFrame(name + "/all", f);
            if (rows == kTableSizes[2] && place.position == kPlaces[0].position) {
                f.swap = false;
                addFrame(name + "/all_no_swap", f);
                f.swap = true;
            }
            if (static_cast<int>(f.shown.size()) < rows) {
                f.visibleOnly = true;
                addFrame(name + "/shown_only", f);
            }
        }
    }
    // Clearing and showing an empty picture: what every frame costs at least.
    addFrame("frame/empty_table", Frame{0, kStartPosition, false, true, {}});
    addFrame("frame/empty_table_no_swap", Frame{0, kStartPosition, false, false, {}});
    benchmark::RegisterBenchmark("colour_calls", colourCalls)
        ->Arg(3)
        ->Arg(40)
        ->Arg(200)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, [] {
        if (!openWindow()) return false;
        benchmark::AddCustomContext("gl_renderer", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        benchmark::AddCustomContext("gl_version", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
        describeFont();
        registerFrames();
        return true;
    });
}
