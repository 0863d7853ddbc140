// What a window manager sends when the user closes a window: WM_DELETE_WINDOW.
// Header only, so a benchmark with no other X support can use it too.
#pragma once

#include <X11/Xlib.h>

namespace support {

inline void sendDeleteWindow(::Display* dpy, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &e);
}

}  // namespace support
