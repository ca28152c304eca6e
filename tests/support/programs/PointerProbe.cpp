// Tells where a real display's pointer is and where its top-level windows lie, for the tests of
// what a real window does with the cursor. Prints
//   pointer <x> <y>
//   window <x> <y> <width> <height>      (one line for each top-level window shown)
// in screen coordinates. Exits 1 without a display.
#include <X11/Xlib.h>

#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const Window root = DefaultRootWindow(display);
    Window rootFound = 0, child = 0, parent = 0;
    int x = 0, y = 0, inX = 0, inY = 0;
    unsigned mask = 0;
    if (XQueryPointer(display, root, &rootFound, &child, &x, &y, &inX, &inY, &mask))
        std::printf("pointer %d %d\n", x, y);
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &rootFound, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
            int left = 0, top = 0;
            Window unused = 0;
            XTranslateCoordinates(display, children[i], root, 0, 0, &left, &top, &unused);
            std::printf("window %d %d %d %d\n", left, top, a.width, a.height);
        }
        if (children) XFree(children);
    }
    XCloseDisplay(display);
    return 0;
}
