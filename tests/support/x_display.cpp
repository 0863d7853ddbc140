// XDisplay: X-Resource for owners, Composite for pictures, XSendEvent for input.
#include "x_display.h"

#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/Xcomposite.h>

#include "x_close.h"

namespace support {

namespace {

int lastXError = 0;  // error code of the last X error since it was cleared

int recordXError(::Display*, XErrorEvent* e) {
    lastXError = e->error_code;
    return 0;
}

// Where the colour channels sit in a pixel value of the image.
int shiftOf(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Addresses a key or button event to the window itself: the fields that
// XKeyEvent and XButtonEvent share.
template <typename Input>
void addressTo(Input& input, ::Display* dpy, Window w) {
    input.display = dpy;
    input.window = w;
    input.root = DefaultRootWindow(dpy);
    input.time = CurrentTime;
    input.same_screen = True;
}

}  // namespace

// ---------------------------------------------------------------- XDisplay

XDisplay::XDisplay(const char* name) {
    dpy_ = XOpenDisplay(name);
    if (dpy_ == nullptr) throw Error(std::string("cannot open display ") + (name ? name : "$DISPLAY"));
    XSetErrorHandler(recordXError);
    int event = 0, error = 0;
    if (!XCompositeQueryExtension(dpy_, &event, &error)) throw Error("the X server has no Composite extension");
    if (!XResQueryExtension(dpy_, &event, &error)) throw Error("the X server has no X-Resource extension");
    // Without a window manager every window opens at the same place, so the
    // next test's window covers ours, and freeglut stops drawing a window
    // that is fully covered while its crawl goes on. A redirected window
    // counts as uncovered: redirect every top-level window from its start.
    XCompositeRedirectSubwindows(dpy_, DefaultRootWindow(dpy_), CompositeRedirectAutomatic);
    check("redirect top-level windows");
}

XDisplay::~XDisplay() {
    XCompositeUnredirectSubwindows(dpy_, DefaultRootWindow(dpy_), CompositeRedirectAutomatic);
    for (Window w : redirected_) XCompositeUnredirectWindow(dpy_, w, CompositeRedirectAutomatic);
    XSync(dpy_, False);
    lastXError = 0;  // windows that have gone by now: no error of the next connection's
    XCloseDisplay(dpy_);
}

void XDisplay::sync() { XSync(dpy_, False); }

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
    check("geometry");
    if (!ok) throw Error("geometry: no such window");
    return {a.x, a.y, a.width, a.height};
}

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
    XSetForeground(dpy_, gc, a.visual->blue_mask);
    // Over its child windows too: Wine draws a Windows program's GL into a
    // child of the window, which would otherwise keep what lay beneath.
    XSetSubwindowMode(dpy_, gc, IncludeInferiors);
    XFillRectangle(dpy_, w, gc, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height));
    XFreeGC(dpy_, gc);
    check("paint undrawn");
}

Image XDisplay::grab(Window w) {
    redirect(w);
    const Pixmap pixmap = XCompositeNameWindowPixmap(dpy_, w);
    check("name window pixmap");
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(dpy_, pixmap, &root, &x, &y, &width, &height, &border, &depth);
    XImage* xi = XGetImage(dpy_, pixmap, 0, 0, width, height, AllPlanes, ZPixmap);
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
            if ((v & (rm | gm | bm)) == bm) ++image.undrawn;
            image.at(col, row) = {static_cast<std::uint8_t>((v & rm) >> rs), static_cast<std::uint8_t>((v & gm) >> gs),
                                  static_cast<std::uint8_t>((v & bm) >> bs)};
        }
    XDestroyImage(xi);
    return image;
}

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
    Image last = grab(w);
    int seen = 0;
    if (!pollUntil(timeout, [&] {
            Image now = grab(w);
            if (!now.complete() || now == last) return false;
            last = std::move(now);
            return ++seen >= frames;
        }))
        throw Error("the window's picture stopped changing");
    return last;
}

void XDisplay::resize(Window w, int width, int height) {
    XResizeWindow(dpy_, w, static_cast<unsigned>(width), static_cast<unsigned>(height));
    check("resize");
    if (redirected_.count(w) != 0) paintUndrawn(w);  // else the first grab paints it
}

void XDisplay::waitForSize(Window w, int width, int height, milliseconds timeout) {
    if (!pollUntil(timeout, [&] {
            const Geometry g = geometry(w);
            return g.width == width && g.height == height;
        }))
        throw Error("the window did not take the size " + std::to_string(width) + "x" + std::to_string(height));
}

void XDisplay::sendKey(Window w, KeySym key) {
    XEvent e{};
    XKeyEvent& k = e.xkey;
    addressTo(k, dpy_, w);
    k.x = k.y = k.x_root = k.y_root = 1;
    k.keycode = XKeysymToKeycode(dpy_, key);
    k.type = KeyPress;
    XSendEvent(dpy_, w, True, KeyPressMask, &e);
    k.type = KeyRelease;
    XSendEvent(dpy_, w, True, KeyReleaseMask, &e);
    check("send key");
}

void XDisplay::sendClick(Window w, int x, int y, unsigned int button) {
    XEvent e{};
    XButtonEvent& b = e.xbutton;
    addressTo(b, dpy_, w);
    b.x = x;
    b.y = y;
    b.button = button;
    b.type = ButtonPress;
    XSendEvent(dpy_, w, True, ButtonPressMask, &e);
    b.type = ButtonRelease;
    b.state = Button1Mask << (button - 1);
    XSendEvent(dpy_, w, True, ButtonReleaseMask, &e);
    check("send click");
}

void XDisplay::close(Window w) {
    sendDeleteWindow(dpy_, w);
    check("close");
}

}  // namespace support
