#pragma once
// Sub-application objects for the application writer and the event assembler, and small child
// applications for them to run:
//
//   SubAppSpec s{.fileName = "child.pkd"};
//   DefinitionSpec d{.number = 1, .kind = kSubAppKind, .properties = SubAppBody(s)};
//   Group().action(SubAppDoes(1, SubAppActions::kSetValue).param(Expr("1")).param(Expr("42")))
//   SubAppExpr(1, SubAppExpressions::kValue, "1") is the child's global value 1.
#include "player/runtime/EventCodes.h"
#include "tests/support/AppParts.h"
#include "tests/support/AppWriter.h"
#include "tests/support/EventAssembler.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zrtest {

inline constexpr int16_t kSubAppKind = 9;

struct SubAppSpec {
    int32_t width = 120, height = 90;
    uint16_t startFrame = 0;
    uint32_t flags = 0; // 0x1000 modal, 0x4000 frames of the running application, 0x10000 own size, ...
    std::string fileName = {};
    uint16_t displayFlags = 8; // 8: shown at start
    Bytes icon = {};           // a bitmap after the name, its offset filled in; empty: none
    std::optional<int32_t> iconOffset = {}; // the stored offset in place of the icon's own
};
// A 2 x 2 icon bitmap of 4 bits a pixel with its mask; cut: that many bytes fewer.
Bytes TinyIconBitmap(size_t cut = 0);
// The properties with the stored data.
Bytes SubAppBody(const SubAppSpec& spec);

Element SubAppDoes(uint16_t objectInfo, int16_t code);
Element SubAppIs(uint16_t objectInfo, int16_t code);
// $9.code[oi] or, with arguments, $9.code[oi](arguments).
std::string SubAppExpr(uint16_t objectInfo, int16_t code, std::string_view arguments = {});

// A child to run. Every frame, each loop: adds 1 to the counter (global value G#counter), sets
// G#2 to G#3 * 2 and GS#1 to GS#0 + "!" (so that values handed in come back changed); at its
// start it adds 100 x its number (from 1) to G#1, so that a test sees which frames ran. With
// endAt > 0 the application ends in the loop that brings the counter to endAt.
struct CountingAppSpec {
    int frames = 1;
    uint16_t counter = 0;
    int16_t width = 100, height = 80;
    uint32_t frameRate = 50;
    int32_t endAt = 0;
    std::vector<uint32_t> backgrounds{0x000000FF, 0x0000FF00, 0x00FF0000};
    std::vector<Group> groups = {}; // after the count, in every frame
};
AppSpec CountingApp(const CountingAppSpec& spec);
// A parent frame counting its loops into global value 1, with a sub-application at (x, y) whose
// definition is number 1 (object-info 1), and the given events after the count.
FrameSpec SubAppParentFrame(const std::vector<Group>& groups, int32_t x = 20, int32_t y = 30);
AppSpec SubAppParent(const SubAppSpec& subApp, const std::vector<Group>& groups = {}, int32_t x = 20,
                     int32_t y = 30);

} // namespace zrtest
