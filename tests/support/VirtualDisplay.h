// A virtual X server for tests that need OpenGL (the offscreen platform
// cannot run a QOpenGLWidget): each test program starts its own Xvfb on a
// free display number and points DISPLAY and the xcb platform at it, so
// several run side by side and nothing depends on the caller's display.
#pragma once

class VirtualDisplay {
public:
    // Starts the server and waits (bounded) until it accepts clients;
    // Started() tells whether it did.
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool Started() const { return display >= 0; }

private:
    int pid = -1;
    int display = -1;
};
