// How long the real program takes from its start to its first frame on the
// screen, seen from outside as another X client would see it.
//
// Before each start a backdrop of a colour the crawl never draws (blue)
// covers the screen. The program's window is mapped on top of it; until the
// program shows a frame the window's area still shows the backdrop, and the
// first swap paints it all over. So: start -> window mapped -> no backdrop
// left in the window (first frame) -> first yellow pixel (first text).
// Then the window is asked to close (WM_DELETE_WINDOW) and the time to the
// process's end is taken too.
// Needs a display (scripts/with-xvfb.sh); TOLVAREN_BENCH_STARTS sets how
// many starts the median is taken over; TOLVAREN_PROGRAM and
// TOLVAREN_PROGRAM_WRAPPER start another build (the Windows one under Wine).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <X11/Xutil.h>
#include <time.h>
#include <unistd.h>

#include "bench_display.h"
#include "bench_main.h"
#include "process_state.h"
#include "program.h"
#include "sample_rows.h"
#include "settings.h"
#include "x_close.h"

namespace {

namespace fs = std::filesystem;

constexpr double kGiveUpSeconds = std::chrono::duration<double>(support::kHang).count();  // a start that shows nothing by then has hung
constexpr unsigned long kBackdropPixel = 0x0000ff;  // blue: the crawl draws only (c, c, 0)

double now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

void writeCaptions(const fs::path& dir, int rows) {
    std::ofstream(dir / "captions.txt", std::ios::binary) << support::sampleRowsText(rows, true);
}

struct Start {
    bool backdropSeen = false;  // the mapped window showed the backdrop before its first frame
    int looks = 0;              // pixel reads of the window
    double lookTime = 0;        // seconds they took together
    double mapped = -1;      // seconds from fork to the window's MapNotify
    double firstFrame = -1;  // ... to no backdrop left in the window
    double firstText = -1;   // ... to the first yellow pixel
    double closed = -1;      // seconds from WM_DELETE_WINDOW to the process's end
    bool cleanExit = false;  // it then ended with status 0
};

// What the window's area shows right now.
struct Look {
    bool backdrop = false;  // some pixel still shows the backdrop
    bool text = false;      // some pixel is lit red and green
};

// Read from the root window: a window that is not wholly on screen (an
// unplaced one sits at -1, -1) cannot be read itself.
Look lookAt(Display* dpy, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable) return {true, false};
    const Window root = a.root;
    int left = 0, top = 0;
    Window child;
    XTranslateCoordinates(dpy, w, root, 0, 0, &left, &top, &child);
    const int x0 = std::max(left, 0), y0 = std::max(top, 0);
    const int x1 = std::min(left + a.width, WidthOfScreen(a.screen));
    const int y1 = std::min(top + a.height, HeightOfScreen(a.screen));
    if (x1 <= x0 || y1 <= y0) return {true, false};
    XImage* image = XGetImage(dpy, root, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0),
                              AllPlanes, ZPixmap);
    if (!image) return {true, false};
    Look look;
    for (int y = 0; y < y1 - y0 && !(look.backdrop && look.text); ++y) {
        for (int x = 0; x < x1 - x0; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            if (p == kBackdropPixel) look.backdrop = true;
            if ((p & 0xff0000) > 0x400000 && (p & 0x00ff00) > 0x004000) look.text = true;
        }
    }
    XDestroyImage(image);
    return look;
}

class Harness {
public:
    explicit Harness(Display* dpy) : dpy_(dpy) {
        const int screen = DefaultScreen(dpy_);
        root_ = RootWindow(dpy_, screen);
        XSetWindowAttributes attrs;
        attrs.override_redirect = True;
        attrs.background_pixel = kBackdropPixel;
        backdrop_ = XCreateWindow(dpy_, root_, 0, 0, static_cast<unsigned>(DisplayWidth(dpy_, screen)),
                                  static_cast<unsigned>(DisplayHeight(dpy_, screen)), 0, CopyFromParent,
                                  InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attrs);
        XSelectInput(dpy_, root_, SubstructureNotifyMask);
        XMapWindow(dpy_, backdrop_);
        XSync(dpy_, False);
        writeCaptions(dir_.path(), 3);
    }
    ~Harness() {
        XDestroyWindow(dpy_, backdrop_);
        XSync(dpy_, False);
    }

    // Starts the program once and watches its window until text shows.
    Start run() {
        XRaiseWindow(dpy_, backdrop_);
        XSync(dpy_, True);  // drop the events of earlier starts
        Start s;
        const double t0 = now();
        support::Child app(support::programIn(dir_.path()));
        Window w = 0;
        while (now() - t0 < kGiveUpSeconds) {
            if (!w) {
                w = mappedWindow();
                if (w) s.mapped = now() - t0;
                continue;
            }
            const double before = now();
            const Look look = lookAt(dpy_, w);
            const double t = now() - t0;
            ++s.looks;
            s.lookTime += now() - before;
            if (s.firstFrame < 0 && look.backdrop) s.backdropSeen = true;
            if (s.firstFrame < 0 && !look.backdrop) s.firstFrame = t;
            if (look.text) {
                if (s.firstFrame < 0) s.firstFrame = t;
                s.firstText = t;
                break;
            }
        }
        if (s.firstText >= 0) closeAndWait(w, app, s);
        app.stop(SIGTERM);  // a program that did not end in time
        return s;
    }

private:
    // The top-level window mapped since the start, if one is, without blocking.
    // Windows of one pixel are not the program's own: Wine keeps helpers of
    // that size beside it.
    Window mappedWindow() {
        while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
            if (e.type != MapNotify || e.xmap.window == backdrop_) continue;
            XWindowAttributes a;
            if (XGetWindowAttributes(dpy_, e.xmap.window, &a) && a.width > 1 && a.height > 1)
                return e.xmap.window;
        }
        usleep(200);
        return 0;
    }

    // Asks the window to close, as a window manager does, and waits for the
    // process's end.
    void closeAndWait(Window w, support::Child& app, Start& s) {
        support::sendDeleteWindow(dpy_, w);
        XSync(dpy_, False);
        const double t0 = now();
        const std::optional<support::ExitStatus> end = app.waitExit(support::kHang);
        if (!end) return;
        s.closed = now() - t0;
        s.cleanExit = end->exited && end->code == 0;
    }

    Display* dpy_;
    Window root_ = 0;
    Window backdrop_ = 0;
    ScratchDir dir_;  // the program's working folder
};

int startsWanted() { return static_cast<int>(std::max<std::uint64_t>(1, numberSetting("TOLVAREN_BENCH_STARTS", 9))); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void startToFirstFrame(benchmark::State& state, Display* dpy) {
    Harness harness(dpy);
    std::vector<double> mapped, firstFrame, firstText, closed;
    int backdropSeen = 0, looks = 0, cleanExits = 0;
    double lookTime = 0;
    for (auto _ : state) {
        const Start s = harness.run();
        if (s.firstText < 0) {
            state.SkipWithError("the window showed no text in time");
            return;
        }
        backdropSeen += s.backdropSeen;
        looks += s.looks;
        lookTime += s.lookTime;
        mapped.push_back(s.mapped);
        firstFrame.push_back(s.firstFrame);
        firstText.push_back(s.firstText);
        if (s.closed >= 0) closed.push_back(s.closed);
        cleanExits += s.cleanExit;
        state.SetIterationTime(s.firstFrame);
    }
    state.counters["starts"] = static_cast<double>(firstFrame.size());
    // Starts in which the window was seen unpainted: where it never is, the
    // first frame cannot be told from the mapping and its figure means little.
    state.counters["backdrop_seen"] = backdropSeen;
    state.counters["look_ms"] = 1e3 * lookTime / looks;
    state.counters["mapped_ms_median"] = 1e3 * median(mapped);
    state.counters["first_frame_ms_median"] = 1e3 * median(firstFrame);
    state.counters["first_frame_ms_min"] = 1e3 * *std::min_element(firstFrame.begin(), firstFrame.end());
    state.counters["first_frame_ms_max"] = 1e3 * *std::max_element(firstFrame.begin(), firstFrame.end());
    state.counters["first_text_ms_median"] = 1e3 * median(firstText);
    // Closing: the starts that ended with status 0 after WM_DELETE_WINDOW.
    state.counters["clean_exits"] = cleanExits;
    if (!closed.empty()) state.counters["close_to_exit_ms_median"] = 1e3 * median(closed);
}

// Frames a second of the real program, as the toolkit itself counts them
// (GLUT_FPS), in its first seconds, with `rows` rows of 60 characters; rows
// 0 stands for the sample captions.txt that comes with the program.
void realProgramFps(benchmark::State& state) {
    constexpr int kReportMs = 250;  // one toolkit report each
    ScratchDir dir;
    if (state.range(0) == 0)
        fs::copy_file(support::sampleCaptions(), dir.path() / "captions.txt");
    else
        writeCaptions(dir.path(), static_cast<int>(state.range(0)));
    std::vector<double> fps;
    double peakKiB = 0;
    for (auto _ : state) {
        support::Launch launch = support::programIn(dir.path());
        launch.env.push_back("GLUT_FPS=" + std::to_string(kReportMs));
        support::Child app(launch);
        // The first report includes start-up; the next ones are steady frames.
        std::vector<double> rates;
        support::pollUntil(support::kHang, [&] {
            rates.clear();
            std::istringstream lines(app.err());
            for (std::string line; std::getline(lines, line);) {
                double rate = 0;
                if (std::sscanf(line.c_str(), "freeglut: %*d frames in %*f seconds = %lf FPS", &rate) == 1)
                    rates.push_back(rate);
            }
            return static_cast<int>(rates.size()) > startsWanted() || !app.running();
        });
        peakKiB = std::max(peakKiB, static_cast<double>(support::peakResidentKiB(app.pid())));
        app.stop(SIGTERM);
        if (!rates.empty()) fps.insert(fps.end(), rates.begin() + 1, rates.end());
    }
    if (fps.empty()) return state.SkipWithError("the toolkit reported no frame rate");
    state.counters["report_ms"] = kReportMs;
    state.counters["peak_rss_KiB"] = peakKiB;
    state.counters["fps_median"] = median(fps);
    state.counters["fps_min"] = *std::min_element(fps.begin(), fps.end());
    state.counters["fps_max"] = *std::max_element(fps.begin(), fps.end());
}

void registerStarts(Display* dpy) {
    benchmark::RegisterBenchmark("start_to_first_frame", startToFirstFrame, dpy)
        ->Iterations(startsWanted())
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("real_program_fps", realProgramFps)
        ->ArgName("rows")
        ->Arg(0)
        ->Arg(3)
        ->Arg(200)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    // A window that goes while we look at it is no reason to end.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* dpy = nullptr;
    const int status = runBenchmarks(argc, argv, [&dpy] {
        dpy = openBenchDisplay("startup_bench");
        if (dpy) registerStarts(dpy);
        return dpy != nullptr;
    });
    if (dpy) XCloseDisplay(dpy);
    return status;
}
