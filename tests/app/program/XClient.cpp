#include "XClient.h"

#include <stdexcept>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace velquist::testsupport {

namespace {

Display* Of(void* display) { return static_cast<Display*>(display); }

// A window may go between listing and reading it; that is no failure here.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

} // namespace

XClient::XClient(const std::string& display) {
    XSetErrorHandler(&IgnoreErrors);
    _display = XOpenDisplay(display.c_str());
    if (!_display) throw std::runtime_error("cannot open the X display " + display);
}

XClient::~XClient() {
    if (_display) XCloseDisplay(Of(_display));
}

std::vector<unsigned long> XClient::ShownWindowsOf(long processId) {
    Display* display = Of(_display);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<unsigned long> shown;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return shown;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data != nullptr) {
            if (format == 32 && items == 1 && static_cast<long>(*reinterpret_cast<unsigned long*>(data)) == processId) {
                shown.push_back(children[i]);
            }
            XFree(data);
        }
    }
    if (children) XFree(children);
    return shown;
}

void XClient::RequestClose(unsigned long window) {
    Display* display = Of(_display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

} // namespace velquist::testsupport
