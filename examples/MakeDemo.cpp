// Writes the demo application: a few frames with a title and a frame rate.
#include "tests/support/AppParts.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo <output.pkd>\n");
        return 2;
    }
    zrtest::AppSpec spec;
    spec.name = "Demo";
    spec.header.frameRate = 60;
    spec.header.windowWidth = 640;
    spec.header.windowHeight = 480;
    spec.frames = {zrtest::NamedFrame("Title"), zrtest::NamedFrame("Play"), zrtest::NamedFrame("The end")};
    for (zrtest::FrameSpec& frame : spec.frames) {
        frame.width = 640;
        frame.height = 480;
    }
    spec.frames[1].background = 0x00804020;
    if (!zrtest::WriteApp(spec).save(argv[1])) {
        std::fprintf(stderr, "make_demo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
