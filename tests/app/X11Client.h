#pragma once
#include <QString>
#include <QStringList>

struct xcb_connection_t;

namespace velquist::testsupport {

// Requests to the X server through the application's own X connection: a
// window's properties as the server holds them (what the window manager set or
// reads), and the input focus set as a window manager sets it on a click.

// An ATOM[] property (such as _NET_WM_ALLOWED_ACTIONS) as atom names; empty when unset.
QStringList X11AtomListProperty(xcb_connection_t* connection, unsigned long window, const char* property);

// A UTF8_STRING property (such as _NET_WM_NAME); empty when unset.
QString X11Utf8Property(xcb_connection_t* connection, unsigned long window, const char* property);

// Gives window the input focus, as openbox does when the window is clicked.
void X11SetInputFocus(xcb_connection_t* connection, unsigned long window);

// The window that has the input focus as the server holds it (0 for none).
unsigned long X11InputFocus(xcb_connection_t* connection);

} // namespace velquist::testsupport
