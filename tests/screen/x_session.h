// Test support: the real program as a child process, and its window on the
// X display that DISPLAY names (a private Xvfb in the tests).
//
// Two independent parts:
//
//  - Child starts an executable (optionally behind a wrapper command such as
//    valgrind) in a working directory of your choice, with stdout and stderr
//    going to files of its own, and waits for its exit with a timeout.
//
//  - XDisplay talks to the X server as a window manager and a user would:
//    finds a top-level window by its title and owning process, reads its
//    pixels, resizes it, sends it keys and clicks, and asks it to close with
//    WM_DELETE_WINDOW.
//
// Many tests share one X server and run in parallel, so nothing here relies
// on window stacking or screen position: windows are found by the process
// that owns them (X-Resource extension), pixels are read from the window's
// own off-screen copy (Composite extension), and keys and clicks go to the
// window itself. While an XDisplay is open every top-level window is kept
// off-screen that way, so one covering another does not stop its drawing.
//
// Typical use:
//
//   xsession::Launch launch;
//   launch.program = TOLVAREN_EXECUTABLE;
//   launch.workingDir = dir;                      // holds captions.txt
//   xsession::Child app(launch);
//   xsession::XDisplay x;
//   Window w = x.waitForWindow("Tolvaren scroller", app.pid(), 20s);
//   xsession::Image shot = x.waitForPicture(w, xsession::anyLit, 20s);
//   x.close(w);
//   xsession::ExitStatus s = app.waitExit(20s);   // s.exited, s.code
//
// Every wait takes a timeout that only catches a hang: waits poll their
// condition and return as soon as it holds. Failures throw xsession::Error.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <sys/types.h>

#include "scratch_dir.h"

namespace xsession {

using std::chrono::milliseconds;

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------- process

struct Launch {
    std::string program;                 // path of the executable
    std::vector<std::string> args;       // its arguments, argv[1..]
    std::vector<std::string> wrapper;    // command put in front, e.g. {"valgrind", "-q"}; searched in PATH
    std::filesystem::path workingDir;    // the child's working directory; empty: ours
    std::vector<std::string> env;        // "NAME=value" set in the child's environment (after any inherited)
    bool inheritEnv = true;              // start from our environment (DISPLAY among it); false: from env alone
};

struct ExitStatus {
    bool exited = false;  // ended through exit or a return from main
    int code = -1;        // exit status when exited
    int signal = 0;       // the signal that ended it, when not exited
};

// A started child process. Its stdout and stderr go to files in a temporary
// directory of its own, readable at any time. The destructor kills a child
// that is still running (SIGKILL, this child only) and removes the files.
class Child {
public:
    explicit Child(const Launch& launch);  // throws Error when fork fails; exec failure is exit code 127
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }

    // True until the child has ended (reaps it when it has).
    bool running();

    // Waits until the child ends or the timeout passes (nullopt then; the
    // child goes on running).
    std::optional<ExitStatus> waitExit(milliseconds timeout);

    // Sends `sig` to the child and waits for its end.
    ExitStatus stop(int sig, milliseconds timeout = milliseconds(20000));

    std::string out() const;  // all it wrote to stdout so far
    std::string err() const;  // all it wrote to stderr so far

private:
    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
    ScratchDir files_;  // holds the stdout and stderr files
};

// ---------------------------------------------------------------- pixels

struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0;
    bool lit() const { return r != 0 || g != 0 || b != 0; }
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Pixel& o) const { return !(*this == o); }
};

// An RGB picture, rows from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;  // width * height, row after row from the top
    // Pixels of a grabbed window that still show the colour XDisplay paints
    // it with before the program's drawing (see XDisplay::grab).
    int undrawn = 0;
    bool complete() const { return undrawn == 0; }

    Image() = default;
    Image(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}
    Pixel& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
    const Pixel& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
    bool operator==(const Image& o) const { return width == o.width && height == o.height && pixels == o.pixels; }
};

// The smallest rectangle holding every lit pixel; empty when none is lit.
struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive, from the top left
    bool empty() const { return right < left; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};
Box litBox(const Image& image);
bool anyLit(const Image& image);

// ---------------------------------------------------------------- X

struct Geometry {
    int x = 0, y = 0;           // relative to the parent (the root without a window manager)
    int width = 0, height = 0;
};

// A connection to the X server. Not thread-safe; one per test is fine.
// X errors (say, a window that has gone) do not end the test program: the
// call that caused one throws Error instead.
class XDisplay {
public:
    explicit XDisplay(const char* name = nullptr);  // nullptr: $DISPLAY
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    ::Display* raw() { return dpy_; }

    // Every window in the tree whose WM_NAME is `title` and whose X client
    // is the process `owner` or one of its descendants (0: any process).
    std::vector<Window> windowsTitled(const std::string& title, pid_t owner = 0);

    // Every top-level window (child of the root) of the process `owner`.
    std::vector<Window> topLevelWindows(pid_t owner);

    // Waits for exactly one such window to be viewable and returns it.
    Window waitForWindow(const std::string& title, pid_t owner, milliseconds timeout);

    Geometry geometry(Window w);
    bool viewable(Window w);

    // The window's current picture, all of it, wherever it sits on the
    // screen and whatever covers it.
    //
    // A window's off-screen copy starts with whatever the screen showed
    // beneath it (often another program's window), and a resize fills the
    // parts it adds the same way. So the first grab of a window, and every
    // resize, paints the whole window in a colour the crawl never draws
    // (full blue): a picture is the program's own drawing only where it
    // shows none of it (Image::complete).
    Image grab(Window w);

    // Grabs until a complete picture for which `ready` holds comes, and
    // returns it; throws on timeout.
    Image waitForPicture(Window w, const std::function<bool(const Image&)>& ready, milliseconds timeout);

    // Waits until the program has drawn `frames` complete pictures that
    // differ from the one before, and returns the last. For a program that
    // keeps moving.
    Image waitForNewFrames(Window w, int frames, milliseconds timeout);

    // Both paint the window over at its new size (see grab): what shows
    // afterwards the program drew after the resize.
    void resize(Window w, int width, int height);
    void moveResize(Window w, int x, int y, int width, int height);
    // Waits for the server to report that size.
    void waitForSize(Window w, int width, int height, milliseconds timeout);

    // Key and button events sent to the window itself (XSendEvent), as a
    // user's typing would arrive with the window focused.
    void sendKey(Window w, KeySym key);
    void sendClick(Window w, int x, int y, unsigned int button);

    // The same through the XTest extension, as real input devices: raises
    // and focuses the window and moves the pointer into it first.
    void fakeKey(Window w, KeySym key);
    void fakeClick(Window w, int x, int y, unsigned int button);

    // What a window manager sends when the user closes the window.
    void close(Window w);

    void sync();

private:
    void check(const char* what);  // throws when an X error came in since the last check
    void redirect(Window w);       // keeps an off-screen copy of the window from now on
    void paintUndrawn(Window w);   // fills all of the window with the colour the crawl never draws
    bool ownedBy(Window w, pid_t owner);

    ::Display* dpy_ = nullptr;
    std::set<Window> redirected_;  // windows whose pictures we keep off-screen copies of
};

}  // namespace xsession
