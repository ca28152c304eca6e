// A plug-in object that keeps a surface of its own is shown by blitting that surface at its
// place; its ink decides whether the surface's transparent colour lets the frame show through.
#include "extension-interface/ObjectHeader.h"
#include "tests/support/AppParts.h"
#include "tests/support/ObjectParts.h"
#include "tests/support/RenderApp.h"
#include "tests/support/probe/ProbeApps.h"
#include "zrvs2/ZsSurface.h"

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

constexpr int16_t kFirstPluginKind = 32;
constexpr uint32_t kTransparentInk = 0x10000000;

// The overlay plug-in's object, 40 x 30 at (100, 50), its surface all of its transparent
// colour, over a frame of one colour.
AppSpec OverlayOn(uint32_t ink) {
    AppSpec spec;
    spec.extensionLists = {ExtensionListBody({{0, "overlay"}}, 1)};
    DefinitionSpec overlay;
    overlay.number = 1;
    overlay.kind = kFirstPluginKind;
    overlay.name = "Overlay";
    overlay.inkEffect = ink;
    PropertiesSpec p;
    p.objectFlags = ObjectFlags::kSprite;
    p.editData = ExtensionEditData(1, Bytes().u32(40).u32(30));
    overlay.properties = PropertiesBody(p);
    spec.definitions = {overlay};
    FrameSpec frame;
    frame.background = 0x00336699;
    frame.items = {{1, 1, 100, 50, 0, 0}};
    spec.frames = {frame};
    return spec;
}

TEST(ExtensionSurface, TheSurfaceIsSeeThroughOnlyWhenItsInkAsksForIt) {
    struct Case {
        const char* what;
        uint32_t ink;
        bool seeThrough;
    };
    const Case kCases[] = {
        {"plain ink: the surface covers the frame", 0, false},
        {"transparent ink: the frame shows through", kTransparentInk, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        RenderedApp rendered(OverlayOn(c.ink));
        ASSERT_NE(rendered.app(), nullptr);
        rendered.Loops(2);
        const ZsSurface* display = rendered.display();
        ASSERT_NE(display, nullptr);
        const uint32_t frame = ZsSurfaceGetPixel(display, 10, 10);
        EXPECT_EQ(ZsSurfaceGetPixel(display, 99, 60), frame) << "left of the object";
        const uint32_t inside = ZsSurfaceGetPixel(display, 120, 65);
        if (c.seeThrough)
            EXPECT_EQ(inside, frame);
        else
            EXPECT_EQ(inside, 0u);
    }
}

} // namespace
