/*
 * Builds an application whose events change its globals and objects each loop and save or load the
 * frame at chosen loops. Global value 0 is the clock: the first event group adds 1 to it, and the
 * later groups compare it with a loop number to decide when to act. The options add objects
 * together with their definitions and events, so a definition, its frame items and its event group
 * have to be switched by the same option. Everything is gathered in one frame, which is copied
 * into the spec at the end.
 */
#include "tests/support/PositionApp.h"

#include "player/runtime/EventCodes.h"

#include "extension-interface/ObjectHeader.h"
#include "tests/support/ActiveElements.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/MovementElements.h"
#include "tests/support/ObjectKindElements.h"
#include "tests/support/RichTextElements.h"

#include <algorithm>

namespace zrtest {

namespace {

constexpr int16_t kStoryboard = -3;
constexpr int16_t kPluginKind = 32;

// Marks the group's first condition as one tested in every loop; without an argument that
// condition is the one that always holds, so the actions run each loop.
Group EveryLoop(Element first = Always()) {
    return Group().condition(std::move(first.everyLoop()));
}

// The extension list naming the probe plug-in in slot 0.
Bytes ProbeList() {
    Bytes entry;
    entry.u16(0).u16(0).zeros(4).cstr("probe").cstr("");
    // The entry begins with its own size, which is known only after both strings are written, so
    // the zero put there first is patched.
    entry.patchU16(0, uint16_t(entry.size()));
    return Bytes().u16(1).u16(1).raw(entry);
}

} // namespace

// Fires in the loop where global value 0 equals `loop`, so a number the count never reaches gives
// a group that does nothing. The name becomes a string literal inside an expression and is not
// escaped, so it must not contain a quote.
Group PositionActionAt(int16_t action, int32_t loop, const std::string& name) {
    return EveryLoop(CompareGlobal(0, kEqual, std::to_string(loop)))
        .action(Action(kStoryboard, action)
                    .param(StringExpr("\"" + name + "\""))
                    .param(Expr(std::to_string(kPositionIdentifier))));
}

AppSpec PositionApp(const PositionAppOptions& options) {
    namespace CA = CommonActions;
    namespace CE = CommonExpressions;
    AppSpec spec;
    if (options.withProbe) spec.extensionLists = {ProbeList()};
    PropertiesSpec ball;
    ball.objectFlags = ObjectFlags::kAnimation | ObjectFlags::kSprite | ObjectFlags::kAlterableData;
    ball.animations = {Animation{{0, {0}}}};
    ball.movements = {BallMovement(60, 40, 2, 50, 0, MovementCommon{.directionMask = 1u << 5})};
    // Copied after the ball's flags and animations are set, so the walker shares them and differs
    // only in its movement.
    PropertiesSpec walker = ball;
    // The second and third numbers of the three steps each sum to zero (40 + 0 - 40 and 0 + 30 -
    // 30), so a change to one step needs a matching change in another to keep the path closed.
    walker.movements = {
        PathMovement({{30, 40, 0, 0, "a"}, {40, 0, 30, 5, "b"}, {20, -40, -30, 0, "c"}}, true, false, false)};
    PropertiesSpec probe;
    // The first value, 24, is the length of the whole block: six values of 4 bytes. It has to
    // change when values are added.
    probe.editData = Bytes().u32(24).u32(0).u32(2).u32(0).u32(0).u32(0);
    TextSpec text;
    text.paragraphs = {ParagraphSpec{.text = "first"}, ParagraphSpec{.text = "second"}};
    CounterSpec counter{.display = 1, .initial = 5, .maximum = 1000};
    spec.definitions = {
        DefinitionSpec{.number = kPositionBall, .kind = kActiveKind, .name = "Ball", .properties = PropertiesBody(ball)},
        DefinitionSpec{
            .number = kPositionWalker, .kind = kActiveKind, .name = "Walker", .properties = PropertiesBody(walker)},
        DefinitionSpec{.number = kPositionLabel, .kind = kTextKind, .name = "Label", .properties = TextBody(text)},
        DefinitionSpec{
            .number = kPositionTally, .kind = kCounterKind, .name = "Tally", .properties = CounterBody(counter)},
    };
    if (options.withProbe)
        spec.definitions.push_back(DefinitionSpec{
            .number = kPositionProbe, .kind = kPluginKind, .name = "Probe", .properties = PropertiesBody(probe)});
    if (options.withRichText)
        spec.definitions.push_back(DefinitionSpec{
            .number = kPositionRich,
            .kind = kRichTextKind,
            .name = "Rich",
            .properties = RichTextBody({.flags = 0x02, .width = 80, .height = 30,
                                        .text = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 "
                                                "A few words that wrap\\par over lines\\par }"})});
    FrameSpec frame;
    frame.width = 640, frame.height = 480;
    frame.randomSeed = 1234; // runs that are compared draw the same numbers
    frame.items = {{1, kPositionBall, 100, 100, 0, 0}, {2, kPositionBall, 200, 150, 0, 0},
                   {3, kPositionWalker, 50, 60, 0, 0}, {4, kPositionLabel, 10, 200, 0, 0},
                   {5, kPositionTally, 300, 10, 0, 0}};
    if (options.withProbe) frame.items.push_back({6, kPositionProbe, 20, 20, 0, 0});
    if (options.withRichText) frame.items.push_back({7, kPositionRich, 400, 300, 0, 0});
    // Item numbers 1 to 7 are kept for the fixed items, even when the optional ones are left out.
    // Extra balls fill rows of 600, one pixel apart: ball 599 is at (619, 20) and ball 600 at (20,
    // 21). The remainders keep x within 20 to 619 and y within 20 to 459, inside the 640 by 480
    // frame.
    for (int32_t i = 0; i < options.extraBalls; ++i)
        frame.items.push_back({uint16_t(8 + i), kPositionBall, 20 + i % 600, 20 + (i / 600) % 440, 0, 0});

    EventProgramWriter events;
    // The limit is a signed 16-bit number, so the sum is capped before the cast: 40000 extra balls
    // would otherwise turn it negative.
    events.maxObjects(int16_t(std::min<int32_t>(0x7FFF, 300 + options.extraBalls)));
    const std::string value0 = ObjectExpr(kActiveKind, CE::kAlterableValueAt, kPositionBall) + "(0)";
    // The count goes up before anything else, so the comparisons in the groups below see 1 in the
    // first loop. The ball's value 0 grows by the count itself, not by 1: after 15 loops 1 + 2 +
    // ... + 15 = 120 has been added.
    events.group(EveryLoop()
                     .action(AddToGlobal(0, "1"))
                     .action(SetGlobal(1, "G#1 + Random(100)"))
                     .action(SetGlobalString(0, "\"loop \" + Str(G#0)"))
                     .action(ObjectDoes(kActiveKind, kPositionBall, CA::kAddToAlterableValue)
                                 .param(ValueIndex(0))
                                 .param(Expr("G#0")))
                     .action(ObjectDoes(kActiveKind, kPositionWalker, CA::kSetAlterableString)
                                 .param(StringIndex(1))
                                 .param(StringExpr("\"walked \" + Str(G#0)")))
                     .action(CounterDoes(kPositionTally, CounterActions::kAdd, "2")));
    if (options.withRichText)
        events.group(EveryLoop().action(RichTextDoes(kPositionRich, RichTextActions::kScrollY).param(Expr("G#0"))));
    // The one-time changes at loops 7, 12 and 15 come before the default save at loop 20, so the
    // frame being saved no longer has its starting text.
    events.group(EveryLoop(CompareGlobal(0, kEqual, "7")).action(TextDoes(kPositionLabel, TextActions::kNext)));
    events.group(EveryLoop(CompareGlobal(0, kEqual, "12"))
                     .action(TextDoes(kPositionLabel, TextActions::kSetString).param(StringExpr("\"set at 12\""))));
    events.group(EveryLoop(CompareGlobal(0, kEqual, "15")).action(SetGlobal(2, value0 + " * 0.5")));
    // A run either loads or saves here, with one group of the same shape in the same place.
    events.group(options.load ? PositionActionAt(kLoadPositionAction, options.loadLoop, options.fileName)
                              : PositionActionAt(kSavePositionAction, options.saveLoop, options.fileName));
    // Present in both kinds of run, so a loading run also saves once its count reaches
    // secondSaveLoop.
    events.group(PositionActionAt(kSavePositionAction, options.secondSaveLoop, options.fileName));
    // Not in the loop after a load: a frame loaded from another goes on playing.
    if (options.nextFrameLoop > 0)
        events.group(EveryLoop(CompareGlobal(0, kEqual, std::to_string(options.nextFrameLoop)))
                         .condition(std::move(Condition(kStoryboard, StoryboardConditions::kPositionLoaded).negated()))
                         .action(Action(kStoryboard, 0)));
    frame.events.raw(events.bytes());
    spec.frames = {frame};
    spec.globalValues = {0, 0, 0.25};
    spec.globalStrings = {"", "kept"};
    return spec;
}

} // namespace zrtest
