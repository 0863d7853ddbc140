// Test support: the X display that DISPLAY names (a private Xvfb in the
// tests), as a window manager and a user see it: finds a program's
// top-level window by its title and owning process, reads its pixels,
// resizes it, sends it keys and clicks, and asks it to close with
// WM_DELETE_WINDOW.
//
// Many tests share one X server and run in parallel, so nothing here relies
// on window stacking or screen position: windows are found by the process
// that owns them (X-Resource extension), pixels are read from the window's
// own off-screen copy (Composite extension), and keys and clicks go to the
// window itself. While an XDisplay is open every top-level window is kept
// off-screen that way, so one covering another does not stop its drawing.
//
// Typical use, with the program started by support::Child (process.h):
//
//   support::XDisplay x;
//   Window w = x.waitForWindow(support::kProgramTitle, app.pid(), support::kHang);
//   support::Image shot = x.waitForPicture(w, support::anyLit, support::kHang);
//   x.close(w);
//
// Every wait takes a timeout that only catches a hang: waits poll their
// condition and return as soon as it holds. Failures throw support::Error.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <sys/types.h>

#include "picture.h"
#include "process.h"

namespace support {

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

    // Paints the window over at its new size (see grab): what shows
    // afterwards the program drew after the resize.
    void resize(Window w, int width, int height);
    // Waits for the server to report that size.
    void waitForSize(Window w, int width, int height, milliseconds timeout);

    // Key and button events sent to the window itself (XSendEvent), as a
    // user's typing would arrive with the window focused.
    void sendKey(Window w, KeySym key);
    void sendClick(Window w, int x, int y, unsigned int button);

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

}  // namespace support
