#pragma once
// A client of a test's own X server: finds the windows a program shows and
// asks one to close, as a window manager's close button does. Xlib stays in
// XClient.cpp, away from the names its macros would take.
#include <string>
#include <vector>

namespace velquist::testsupport {

class XClient {
public:
    // Throws std::runtime_error when the display cannot be opened.
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    // The mapped top-level windows of the process with that id.
    std::vector<unsigned long> ShownWindowsOf(long processId);
    // Sends the window WM_DELETE_WINDOW.
    void RequestClose(unsigned long window);

private:
    void* _display = nullptr;
};

} // namespace velquist::testsupport
