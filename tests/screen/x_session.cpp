/*
 * Runs a program as a child process with its output kept in files, and finds, drives and
 * photographs its windows over an X connection. Child forks and execs; every later question about
 * it goes through running(), which reaps the process once and keeps its status. XDisplay sends
 * requests that fail asynchronously: a process-wide handler stores the error code in lastXError,
 * and check() syncs and turns it into an exception, while searches that race with vanishing
 * windows drop it. Pictures come from a window's redirected off-screen copy, painted blue
 * beforehand so that pixels the program has not drawn yet can be told apart.
 */
#include "x_session.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xcomposite.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace xsession {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr milliseconds kPollInterval(5);  // between two looks at a condition

// Polls `done` until it holds or `timeout` has passed; true when it held.
bool pollUntil(milliseconds timeout, const std::function<bool()>& done) {
    // The condition is tested before the clock, so a zero timeout still gets one look, and a sleep
    // that runs past the deadline is followed by a last one.
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Takes the status word of waitpid. The code is set only after a normal exit and the signal only
// after a death by signal.
ExitStatus decode(int raw) {
    ExitStatus s;
    if (WIFEXITED(raw)) {
        s.exited = true;
        s.code = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        s.signal = WTERMSIG(raw);
    }
    return s;
}

// The child's environment: ours (or none), then the overrides, later ones winning.
std::vector<std::string> childEnvironment(const Launch& launch) {
    std::vector<std::string> env;
    if (launch.inheritEnv)
        for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    for (const std::string& set : launch.env) {
        // The name keeps its '=', so an override "PATH=/bin" removes "PATH=..." but leaves
        // "PATHEXT=..." alone.
        const std::string name = set.substr(0, set.find('=') + 1);
        env.erase(std::remove_if(env.begin(), env.end(),
                                 [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; }),
                  env.end());
        env.push_back(set);
    }
    return env;
}

// Builds the null-terminated array that exec expects. Its entries point into `strings`, which must
// therefore outlive the result and stay unchanged while it is used.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Gives 0 for a process that has gone: its stat file does not open, the line stays empty and no
// ')' is found. The last ')' is the one that ends the name: in "12 (a) b) S 7" the parent is 7.
pid_t parentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // pid (comm) state ppid ...; comm may hold blanks and parentheses.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    return ppid;
}

// Climbs from `pid` through its parents, counting `pid` itself as a match. A wrapper may start the
// real program as its own child, so a window's owner need not be the process that was forked. The
// climb ends at process 1, at a vanished process (0) or after 64 steps.
bool isSelfOrDescendant(pid_t pid, pid_t ancestor) {
    for (int depth = 0; pid > 1 && depth < 64; ++depth, pid = parentOf(pid))
        if (pid == ancestor) return true;
    return false;
}

int lastXError = 0;  // error code of the last X error since it was cleared

// Xlib's default handler would end the whole test process. This one only notes the code, and a
// later error overwrites an earlier one, so whoever reads the code must sync first and clear it
// afterwards.
int recordXError(::Display*, XErrorEvent* e) {
    lastXError = e->error_code;
    return 0;
}

// Where the colour channels sit in a pixel value of the image.
int shiftOf(unsigned long mask) {
    // Counts the zero bits below the mask: 0xff00 gives 8. The test for zero keeps an empty mask
    // from looping for ever.
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

// ---------------------------------------------------------------- Child

Child::Child(const Launch& launch) {
    const std::string outPath = files_.path() / "stdout";
    const std::string errPath = files_.path() / "stderr";

    // Everything the child needs is built before fork.
    std::vector<std::string> argv = launch.wrapper;
    // With a wrapper, its first word becomes argv[0] and is what gets executed; the program and
    // its arguments follow as the wrapper's arguments.
    argv.push_back(launch.program);
    argv.insert(argv.end(), launch.args.begin(), launch.args.end());
    std::vector<std::string> env = childEnvironment(launch);
    // From here to the exec, argv and env must not change, or these pointers would dangle.
    std::vector<char*> argvp = pointers(argv);
    std::vector<char*> envp = pointers(env);
    const std::string workingDir = launch.workingDir.string();

    // The child holds a copy of this thread only. A lock that another thread held at this moment,
    // such as the allocator's, would stay locked in it, so the child's branch allocates no strings
    // or vectors.
    pid_ = fork();
    if (pid_ < 0) throw Error(std::string("fork: ") + std::strerror(errno));
    if (pid_ == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit skips the exit handlers and the stdio buffers copied from the parent, which would
        // otherwise run or be flushed a second time.
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(127);
        // Returns only on failure. The search for argvp[0] uses the PATH of this process, not one
        // set in envp.
        execvpe(argvp[0], argvp.data(), envp.data());
        // Standard error is already the capture file here, so err() shows this message. The size
        // less one leaves out the closing null byte.
        const char message[] = "x_session: exec failed\n";
        if (write(2, message, sizeof message - 1) < 0) {}
        _exit(127);
    }
}

// The child is killed and reaped before the members, the output files among them, are destroyed.
// The exception is held back because one that leaves a destructor ends the process.
Child::~Child() {
    try {
        if (running()) stop(SIGKILL);
    } catch (const Error&) {
        // A child that outlives SIGKILL is the kernel's affair; the files still go.
    }
}

// A successful waitpid reaps the child, after which the system may give its pid to another
// process. The stored status therefore answers all later calls, and pid_ is not waited for again.
bool Child::running() {
    if (status_) return false;
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) status_ = decode(raw);
    return !status_;
}

// The poll's own result is not needed: running() fills status_ when the child ends, and after a
// timeout status_ is still empty.
std::optional<ExitStatus> Child::waitExit(milliseconds timeout) {
    pollUntil(timeout, [&] { return !running(); });
    return status_;
}

// A child that has already ended gets no signal, and its earlier status is returned.
ExitStatus Child::stop(int sig, milliseconds timeout) {
    if (running()) kill(pid_, sig);
    if (!waitExit(timeout)) throw Error("child " + std::to_string(pid_) + " did not end after signal " + std::to_string(sig));
    return *status_;
}

std::string Child::out() const { return readFile(files_.path() / "stdout"); }
std::string Child::err() const { return readFile(files_.path() / "stderr"); }

// ---------------------------------------------------------------- pixels

Box litBox(const Image& image) {
    // The box starts inside out, so the first lit pixel sets all four edges. The edges are
    // inclusive: a single pixel at (5, 7) gives left = right = 5 and top = bottom = 7. If nothing
    // is lit, right stays -1 and a default Box is returned.
    Box box{image.width, image.height, -1, -1};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y).lit()) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box.right < 0 ? Box{} : box;
}

bool anyLit(const Image& image) {
    return std::any_of(image.pixels.begin(), image.pixels.end(), [](const Pixel& p) { return p.lit(); });
}

// ---------------------------------------------------------------- XDisplay

XDisplay::XDisplay(const char* name) {
    dpy_ = XOpenDisplay(name);
    if (dpy_ == nullptr) throw Error(std::string("cannot open display ") + (name ? name : "$DISPLAY"));
    // The handler belongs to the process, not to this connection, so all XDisplay objects share
    // lastXError.
    XSetErrorHandler(recordXError);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XCompositeQueryExtension(dpy_, &event, &error)) throw Error("the X server has no Composite extension");
    if (!XResQueryExtension(dpy_, &event, &error)) throw Error("the X server has no X-Resource extension");
    if (!XTestQueryExtension(dpy_, &event, &error, &major, &minor)) throw Error("the X server has no XTest extension");
    // Without a window manager every window opens at the same place, so the
    // next test's window covers ours, and freeglut stops drawing a window
    // that is fully covered while its crawl goes on. A redirected window
    // counts as uncovered: redirect every top-level window from its start.
    XCompositeRedirectSubwindows(dpy_, DefaultRootWindow(dpy_), CompositeRedirectAutomatic);
    check("redirect top-level windows");
}

XDisplay::~XDisplay() {
    // Windows in redirected_ may be gone by now, so these requests can fail. The sync makes such
    // errors arrive before the code is cleared.
    XCompositeUnredirectSubwindows(dpy_, DefaultRootWindow(dpy_), CompositeRedirectAutomatic);
    for (Window w : redirected_) XCompositeUnredirectWindow(dpy_, w, CompositeRedirectAutomatic);
    XSync(dpy_, False);
    lastXError = 0;  // windows that have gone by now: no error of the next connection's
    XCloseDisplay(dpy_);
}

void XDisplay::sync() { XSync(dpy_, False); }

// Waits until the server has handled every request so far, since an error arrives only after the
// call that caused it has returned. The error may stem from any request since the last clearing,
// not just the one named in `what`. The code is cleared before the throw so that the next check
// starts afresh.
void XDisplay::check(const char* what) {
    XSync(dpy_, False);
    if (lastXError != 0) {
        const int code = lastXError;
        lastXError = 0;
        char text[128] = {};
        XGetErrorText(dpy_, code, text, sizeof text);
        throw Error(std::string(what) + ": X error " + text);
    }
}

// Asks the server which process created the window rather than relying on a property the client
// sets itself. Owner 0 accepts every window; a window whose process cannot be learned belongs to
// nobody.
bool XDisplay::ownedBy(Window w, pid_t owner) {
    if (owner == 0) return true;
    XResClientIdSpec clientId{w, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    if (XResQueryClientIds(dpy_, 1, &clientId, &count, &ids) != Success) return false;
    pid_t pid = -1;
    for (long i = 0; i < count && pid < 0; ++i) pid = XResGetClientPid(&ids[i]);
    XResClientIdsDestroy(count, ids);
    return pid > 0 && isSelfOrDescendant(pid, owner);
}

// Walks the whole window tree, not just the root's children, because a window manager may put a
// program's window inside a frame of its own. The title must match exactly. A window that vanishes
// on the way adds no children and the walk goes on.
std::vector<Window> XDisplay::windowsTitled(const std::string& title, pid_t owner) {
    std::vector<Window> found;
    std::vector<Window> todo{DefaultRootWindow(dpy_)};
    while (!todo.empty()) {
        const Window w = todo.back();
        todo.pop_back();
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(dpy_, w, &root, &parent, &children, &count) != 0) {
            todo.insert(todo.end(), children, children + count);
            if (children) XFree(children);
        }
        char* name = nullptr;
        if (XFetchName(dpy_, w, &name) != 0 && name != nullptr) {
            if (title == name && ownedBy(w, owner)) found.push_back(w);
            XFree(name);
        }
    }
    // Windows of other clients may go away while we look: not our error.
    XSync(dpy_, False);
    lastXError = 0;
    return found;
}

// Looks only at direct children of the root, titled or not, so it also finds helper windows that
// windowsTitled would miss.
std::vector<Window> XDisplay::topLevelWindows(pid_t owner) {
    std::vector<Window> found;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i)
            if (ownedBy(children[i], owner)) found.push_back(children[i]);
        if (children) XFree(children);
    }
    XSync(dpy_, False);
    lastXError = 0;
    return found;
}

Window XDisplay::waitForWindow(const std::string& title, pid_t owner, milliseconds timeout) {
    Window window = 0;
    const bool found = pollUntil(timeout, [&] {
        const std::vector<Window> ws = windowsTitled(title, owner);
        // Two matching windows are as little an answer as none: the wait goes on until exactly one
        // is left and it is viewable.
        if (ws.size() != 1 || !viewable(ws[0])) return false;
        window = ws[0];
        return true;
    });
    if (!found) throw Error("no viewable window \"" + title + "\" of process " + std::to_string(owner));
    return window;
}

Geometry XDisplay::geometry(Window w) {
    XWindowAttributes a{};
    const Status ok = XGetWindowAttributes(dpy_, w, &a);
    // Runs before the test of `ok`, so a vanished window is reported with the server's own error
    // text.
    check("geometry");
    if (!ok) throw Error("geometry: no such window");
    return {a.x, a.y, a.width, a.height};
}

// Unlike geometry(), this takes a vanished window as a plain "no", so it can be polled. IsViewable
// also requires all the window's ancestors to be mapped.
bool XDisplay::viewable(Window w) {
    XWindowAttributes a{};
    const Status ok = XGetWindowAttributes(dpy_, w, &a);
    XSync(dpy_, False);
    lastXError = 0;
    return ok && a.map_state == IsViewable;
}

// The window's own off-screen copy holds all of it, also the parts off the
// screen or under other windows (other tests' windows, say).
void XDisplay::redirect(Window w) {
    // Only the first call for a window goes further. Painting again at each grab would wipe out
    // the frame about to be read.
    if (!redirected_.insert(w).second) return;
    XCompositeRedirectWindow(dpy_, w, CompositeRedirectAutomatic);
    check("redirect");
    paintUndrawn(w);
}

void XDisplay::paintUndrawn(Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(dpy_, w, &a);
    check("window attributes");
    const GC gc = XCreateGC(dpy_, w, 0, nullptr);
    // The blue mask used as a pixel value is full blue without red or green. The crawl draws in
    // black and yellow, whose blue is 0, so a pixel still in this colour has not been drawn since;
    // grab() counts them.
    XSetForeground(dpy_, gc, a.visual->blue_mask);
    XFillRectangle(dpy_, w, gc, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height));
    XFreeGC(dpy_, gc);
    check("paint undrawn");
}

Image XDisplay::grab(Window w) {
    redirect(w);
    // The name stands for the storage the window has now, and a resize gives it new storage, so
    // each grab asks anew. The size is then read from the pixmap, not the window, which may change
    // in between.
    const Pixmap pixmap = XCompositeNameWindowPixmap(dpy_, w);
    check("name window pixmap");
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(dpy_, pixmap, &root, &x, &y, &width, &height, &border, &depth);
    XImage* xi = XGetImage(dpy_, pixmap, 0, 0, width, height, AllPlanes, ZPixmap);
    // Freed before the check, so that a throw does not leave the pixmap behind on the server.
    XFreePixmap(dpy_, pixmap);
    check("get image");
    if (xi == nullptr) throw Error("get image: nothing returned");

    // An image of a pixmap carries no colour masks: they are the window's visual's.
    XWindowAttributes a{};
    XGetWindowAttributes(dpy_, w, &a);
    check("window attributes");
    const unsigned long rm = a.visual->red_mask, gm = a.visual->green_mask, bm = a.visual->blue_mask;
    const int rs = shiftOf(rm), gs = shiftOf(gm), bs = shiftOf(bm);
    Image image(static_cast<int>(width), static_cast<int>(height));
    for (int row = 0; row < image.height; ++row)
        for (int col = 0; col < image.width; ++col) {
            const unsigned long v = XGetPixel(xi, col, row);
            // Masking drops any bits outside the three channels. With 8-bit channels 0x0000ff
            // counts as undrawn, but white, 0xffffff, does not, as its red and green are set too.
            if ((v & (rm | gm | bm)) == bm) ++image.undrawn;
            // For example 0xffcc00 with a red mask of 0xff0000 gives red 255, green 0xcc = 204 and
            // blue 0.
            image.at(col, row) = {static_cast<std::uint8_t>((v & rm) >> rs), static_cast<std::uint8_t>((v & gm) >> gs),
                                  static_cast<std::uint8_t>((v & bm) >> bs)};
        }
    XDestroyImage(xi);
    return image;
}

// The picture returned is the very one that `ready` accepted, not a later grab.
Image XDisplay::waitForPicture(Window w, const std::function<bool(const Image&)>& ready, milliseconds timeout) {
    Image image;
    if (!pollUntil(timeout, [&] {
            image = grab(w);
            return image.complete() && ready(image);
        }))
        throw Error("the window did not show the picture waited for");
    return image;
}

Image XDisplay::waitForNewFrames(Window w, int frames, milliseconds timeout) {
    // This grab is only the baseline and is not counted. What counts is a change between two
    // looks: several frames drawn within one poll interval count once, and a frame equal to the
    // last one not at all.
    Image last = grab(w);
    int seen = 0;
    if (!pollUntil(timeout, [&] {
            Image now = grab(w);
            // An incomplete picture neither counts nor replaces `last`, so a half-painted window
            // cannot pass for a frame.
            if (!now.complete() || now == last) return false;
            last = std::move(now);
            return ++seen >= frames;
        }))
        throw Error("the window's picture stopped changing");
    return last;
}

// The check syncs, so the server has handled the request before the window is painted. Painting
// covers what was left of the old picture, and grabs stay incomplete until the program draws
// again.
void XDisplay::resize(Window w, int width, int height) {
    XResizeWindow(dpy_, w, static_cast<unsigned>(width), static_cast<unsigned>(height));
    check("resize");
    if (redirected_.count(w) != 0) paintUndrawn(w);  // else the first grab paints it
}

void XDisplay::moveResize(Window w, int x, int y, int width, int height) {
    XMoveResizeWindow(dpy_, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    check("move and resize");
    if (redirected_.count(w) != 0) paintUndrawn(w);  // else the first grab paints it
}

// If the window goes away, geometry() throws and ends the wait at once instead of using up the
// timeout.
void XDisplay::waitForSize(Window w, int width, int height, milliseconds timeout) {
    if (!pollUntil(timeout, [&] {
            const Geometry g = geometry(w);
            return g.width == width && g.height == height;
        }))
        throw Error("the window did not take the size " + std::to_string(width) + "x" + std::to_string(height));
}

// The event goes straight to the window, whatever has the focus, and carries the mark of a sent
// event, which a program can notice. The state stays 0, so no modifier is held. Press and release
// share one structure and differ only in type.
void XDisplay::sendKey(Window w, KeySym key) {
    XEvent e{};
    XKeyEvent& k = e.xkey;
    k.display = dpy_;
    k.window = w;
    k.root = DefaultRootWindow(dpy_);
    k.time = CurrentTime;
    k.x = k.y = k.x_root = k.y_root = 1;
    k.keycode = XKeysymToKeycode(dpy_, key);
    k.same_screen = True;
    k.type = KeyPress;
    XSendEvent(dpy_, w, True, KeyPressMask, &e);
    k.type = KeyRelease;
    XSendEvent(dpy_, w, True, KeyReleaseMask, &e);
    check("send key");
}

void XDisplay::sendClick(Window w, int x, int y, unsigned int button) {
    XEvent e{};
    XButtonEvent& b = e.xbutton;
    b.display = dpy_;
    b.window = w;
    b.root = DefaultRootWindow(dpy_);
    b.time = CurrentTime;
    b.x = x;
    b.y = y;
    b.button = button;
    b.same_screen = True;
    b.type = ButtonPress;
    XSendEvent(dpy_, w, True, ButtonPressMask, &e);
    b.type = ButtonRelease;
    // A release reports the buttons held just before it, so its own button is included: button 3
    // gives Button1Mask << 2, which is Button3Mask. The masks exist for buttons 1 to 5.
    b.state = Button1Mask << (button - 1);
    XSendEvent(dpy_, w, True, ButtonReleaseMask, &e);
    check("send click");
}

// Raises and focuses the window and puts the pointer at (x, y) in it.
static void pointInto(::Display* dpy, Window w, int x, int y) {
    // Input faked through XTest is routed like a real device's: keys go to the focused window and
    // clicks to the one on top under the pointer. Errors from these requests surface in the
    // caller's check.
    XRaiseWindow(dpy, w);
    XSetInputFocus(dpy, w, RevertToPointerRoot, CurrentTime);
    int rootX = 0, rootY = 0;
    Window child = 0;
    // XTest moves the pointer in root coordinates, so the point in the window is translated first.
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), rootX, rootY, CurrentTime);
}

// Unlike sendKey, the server takes this for real keyboard input, without the mark of a sent event.
// The release must follow, or the key would stay down for every client.
void XDisplay::fakeKey(Window w, KeySym key) {
    const Geometry g = geometry(w);
    pointInto(dpy_, w, g.width / 2, g.height / 2);
    const KeyCode code = XKeysymToKeycode(dpy_, key);
    XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
    check("fake key");
}

void XDisplay::fakeClick(Window w, int x, int y, unsigned int button) {
    pointInto(dpy_, w, x, y);
    XTestFakeButtonEvent(dpy_, button, True, CurrentTime);
    XTestFakeButtonEvent(dpy_, button, False, CurrentTime);
    check("fake click");
}

// Sends the request a window manager sends when the user closes a window. It only asks: the
// program itself decides what to do, so callers wait for its exit separately. With an empty event
// mask the message goes to the client that created the window.
void XDisplay::close(Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy_, w, False, NoEventMask, &e);
    check("close");
}

}  // namespace xsession
