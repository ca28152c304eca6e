#include "extension-interface/FrameRunState.h"
#include "extension-interface/ObjectHeader.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "player/app/AppStateMachine.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/FrameDefinition.h"
#include "player/shell/FrameWindow.h"
#include "player/transitions/TransitionPlugins.h"
#include "tests/support/AppParts.h"
#include "tests/support/BankWriter.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/ObjectKindElements.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/PlayerSession.h"
#include "tests/support/RenderApp.h"
#include "tests/support/TransitionParts.h"
#include "zrvs2/ZsPixel.h"
#include "zrvs2/ZsWindow.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

const std::string kExpected = std::string(ZR_SOURCE_DIR) + "/tests/player/expected";
constexpr int16_t kStoryboard = -3;
constexpr uint32_t kBorder = 0x00808080, kGreen = 0x0000C000, kBlue = 0x00C00000, kRed = 0x000000FF;

// Every loop: global value 0 counts the loop, then the storyboard action runs.
Bytes EveryLoopDoes(int16_t storyboardAction) {
    EventProgramWriter writer;
    writer.group(Group()
                     .condition(std::move(Always().everyLoop()))
                     .action(AddToGlobal(0, "1"))
                     .action(Action(kStoryboard, storyboardAction)));
    return Bytes().raw(writer.bytes());
}
constexpr int16_t kNextFrame = 0, kEndApplication = 4;

// Frame 0 (40 x 30, green) goes on to frame 1 (64 x 48, blue) at once; frame 1 fades in from
// the border colour with frame 0 centred on it, runs one loop that ends the application, and
// fades out to red.
AppSpec FadingApp(const TransitionSpec& fadeIn, const TransitionSpec& fadeOut) {
    AppSpec spec;
    spec.header.borderColour = kBorder;
    FrameSpec first = NamedFrame("First");
    first.width = 40, first.height = 30, first.background = kGreen;
    first.events = EveryLoopDoes(kNextFrame);
    FrameSpec second = NamedFrame("Second");
    second.width = 64, second.height = 48, second.background = kBlue;
    second.fadeIn = TransitionRecordBody(fadeIn);
    second.fadeOut = TransitionRecordBody(fadeOut);
    second.events = EveryLoopDoes(kEndApplication);
    spec.frames = {first, second};
    spec.globalValues = {0};
    return spec;
}

// What the frame window showed after each step of the fades, the frames that ran loops, and
// what the message boxes said.
struct PlayedFades {
    std::vector<Picture32> fadeIn, fadeOut;
    std::vector<int32_t> loopsBeforeFadeIn; // loops the frame had run when each fade-in step showed
    int32_t loopsBeforeFadeOut = -1;        // at the first fade-out step
    int32_t loopsCounted = -1;              // by the frames' events (global value 0)
    std::string shown;
};

PlayedFades PlayFades(const AppSpec& spec) {
    PlayedFades played;
    PlayerSession session{true};
    testing::internal::CaptureStderr();
    AppRecord* app = session.loadMain(WriteApp(spec).file());
    if (app && StartApplication(app)) {
        for (int i = 0; i < 10000 && StepApplication(app, false); ++i) {
            const ZsSurface* shown = ZsWindowGetDisplay(FrameWindowObject(app));
            if (app->state == kAppStateFadeIn && shown) {
                played.fadeIn.push_back(PictureOf(shown));
                played.loopsBeforeFadeIn.push_back(app->currentFrame->runState->loopCount);
            }
            if (app->state == kAppStateFadeOut && shown) {
                if (played.fadeOut.empty()) played.loopsBeforeFadeOut = app->currentFrame->runState->loopCount;
                played.fadeOut.push_back(PictureOf(shown));
            }
        }
        StopApplication(app);
        if (!app->values.empty() && app->values[0].type == ValueType::kInteger) played.loopsCounted = app->values[0].integer;
    }
    played.shown = testing::internal::GetCapturedStderr();
    return played;
}

uint32_t Mix(uint32_t from, uint32_t to, uint32_t level) {
    return ZsPixelToColour(ZsMixPixels(ZsColourToPixel(to), ZsColourToPixel(from), level));
}

// A 200 ms fade at 50 frames a second: ten steps, 20 ms apart, the last one on the end picture.
TEST(Transitions, FadeInAndOutShowTheirStepsFrameByFrame) {
    TransitionSpec in;
    in.identifier = kCrossFade;
    TransitionSpec out;
    out.identifier = kWipe;
    out.plainColour = true;
    out.colour = kRed;
    const PlayedFades played = PlayFades(FadingApp(in, out));
    EXPECT_EQ(played.shown, "");
    ASSERT_EQ(played.fadeIn.size(), 10u);
    ASSERT_EQ(played.fadeOut.size(), 10u);
    for (int32_t loops : played.loopsBeforeFadeIn) EXPECT_EQ(loops, 1) << "one loop runs before the fade-in";
    EXPECT_EQ(played.loopsBeforeFadeOut, 2) << "the frame ran after its fade-in, and its end fades out";
    EXPECT_EQ(played.loopsCounted, 2) << "frame 0's loop and frame 1's loop after the fade-in";

    const struct {
        const char* name;
        const Picture32& picture;
    } kSteps[] = {
        {"fade-in-first", played.fadeIn[0]},   {"fade-in-middle", played.fadeIn[4]},
        {"fade-in-last", played.fadeIn[9]},    {"fade-out-first", played.fadeOut[0]},
        {"fade-out-middle", played.fadeOut[4]}, {"fade-out-last", played.fadeOut[9]},
    };
    for (const auto& step : kSteps) {
        ZsSurface surface;
        ZsSurfaceInit(&surface);
        ASSERT_EQ(ZsSurfaceCreate(&surface, step.picture.width, step.picture.height, nullptr), kZsSurfaceOk);
        for (int y = 0; y < step.picture.height; ++y)
            for (int x = 0; x < step.picture.width; ++x)
                surface.Row(y)[x] = 0xFF000000u | step.picture.pixels[size_t(y * step.picture.width + x)];
        EXPECT_EQ(CompareWithExpected(&surface, kExpected, step.name), "") << step.name;
        ZsSurfaceFree(&surface);
    }

    // What the pictures must hold, worked out from the fade's own terms: the cross-fade from the
    // border (with frame 0 centred: columns 12 to 51, rows 9 to 38) to blue, 1/10 of the way per
    // step; the wipe uncovers red from the left, 6.4 columns per step.
    EXPECT_EQ(ColourAt(played.fadeIn[0], 0, 0), Mix(kBorder, kBlue, 25));
    EXPECT_EQ(ColourAt(played.fadeIn[4], 0, 0), Mix(kBorder, kBlue, 128));
    EXPECT_EQ(ColourAt(played.fadeIn[4], 30, 20), Mix(kGreen, kBlue, 128));
    EXPECT_EQ(ColourAt(played.fadeIn[9], 30, 20), kBlue);
    EXPECT_EQ(ColourAt(played.fadeOut[4], 31, 10), kRed);
    EXPECT_EQ(ColourAt(played.fadeOut[4], 32, 10), kBlue);
    EXPECT_EQ(ColourAt(played.fadeOut[9], 63, 47), kRed);
}

// A fade-in whose plug-in cannot be had: the frame opens without it, and the message names the
// file the player looked for.
TEST(Transitions, AFrameWhosePluginIsMissingOpensWithoutIt) {
    TransitionSpec missing;
    missing.plugin = "NoSuchFade";
    const PlayedFades played = PlayFades(FadingApp(missing, missing));
    EXPECT_TRUE(played.fadeIn.empty());
    EXPECT_TRUE(played.fadeOut.empty());
    EXPECT_EQ(played.loopsCounted, 2) << "the frame ran its loop";
    EXPECT_NE(played.shown.find("Cannot find NoSuchFade.dll!"), std::string::npos) << played.shown;
}

TEST(Transitions, DamagedRecordsAndNamesAreRefused) {
    struct Case {
        const char* what;
        TransitionSpec spec;
        size_t cut = 0; // bytes cut off the end
        bool read;      // the record is read
        const char* message;
    };
    auto with = [](auto change) {
        TransitionSpec s;
        change(s);
        return s;
    };
    const Case kCases[] = {
        {"a sound record", TransitionSpec{}, 0, true, ""},
        {"shorter than its fixed part", TransitionSpec{}, 20, false, ""},
        {"name inside the fixed part", with([](TransitionSpec& s) { s.nameOffset = 8; }), 0, false, ""},
        {"name past the end", with([](TransitionSpec& s) { s.nameOffset = 0xFFFFFFF0u; }), 0, false, ""},
        {"name without its end", TransitionSpec{}, 1, false, ""},
        {"an empty name", with([](TransitionSpec& s) { s.plugin = ""; }), 0, false, ""},
        {"parameters past the end", with([](TransitionSpec& s) { s.parameters = Bytes{1, 2}; s.parameterSize = 3; }),
         0, false, ""},
        {"parameter size that wraps",
         with([](TransitionSpec& s) { s.parameters = Bytes{1}; s.parameterSize = 0xFFFFFFFFu; }), 0, false, ""},
        {"a folder in the name", with([](TransitionSpec& s) { s.plugin = "..\\zrfades"; }), 0, true,
         "Cannot find zrfades!"},
        {"an absolute name", with([](TransitionSpec& s) { s.plugin = "/tmp/zrfades"; }), 0, true,
         "Cannot find zrfades!"},
        {"an identifier the plug-in does not make", with([](TransitionSpec& s) { s.identifier = 99; }), 0, true,
         ""},
    };
    for (const Case& c : kCases) {
        PlayerSession session{true};
        Bytes body = TransitionRecordBody(c.spec);
        std::vector<uint8_t> bytes = body.vector();
        bytes.resize(bytes.size() - c.cut);
        TransitionRecord record;
        const bool read = ReadTransitionRecord(bytes.data(), bytes.size(), &record);
        EXPECT_EQ(read, c.read) << c.what;
        if (!read) continue;
        testing::internal::CaptureStderr();
        TransitionObject* transition = CreateTransitionObject(record);
        const std::string shown = testing::internal::GetCapturedStderr();
        const bool made = std::string(c.what) == "a sound record";
        EXPECT_EQ(transition != nullptr, made) << c.what;
        DestroyTransition(transition);
        if (*c.message)
            EXPECT_NE(shown.find(c.message), std::string::npos) << c.what << ": " << shown;
        else
            EXPECT_EQ(shown, "") << c.what;
    }
}

// The cross-fade step against mixing each pixel whole: pictures of every byte value, rows that
// end off any vector width, strides wider than the rows, an output that is its start picture,
// and the object mode, whose transparent pixels (0 in both pictures) stay 0.
TEST(Transitions, CrossFadeMixesEveryPixelAsAWhole) {
    struct Case {
        int w, h, pad; // pad: pixels past each row's end
        bool inPlace;  // the output is the start picture
        bool transparent;
    };
    const Case kCases[] = {{64, 48, 0, false, false}, {37, 5, 0, false, false}, {33, 7, 3, false, false},
                           {31, 4, 0, true, false},   {300, 3, 5, false, true}, {29, 6, 0, true, true}};
    const uint32_t kLevels[] = {0, 1, 77, 128, 255, 256};
    PlayerSession session{true};
    ASSERT_TRUE(PlClockIsVirtual()) << "the levels are set by the clock";
    TransitionSpec spec;
    spec.identifier = kCrossFade;
    spec.duration = 256; // a level a millisecond
    const Bytes stored = TransitionRecordBody(spec);
    TransitionRecord record;
    ASSERT_TRUE(ReadTransitionRecord(stored.view().data(), stored.size(), &record));
    for (const Case& c : kCases) {
        const int stride = c.w + c.pad;
        std::vector<ZsPixel> start(size_t(stride) * c.h), end(start.size()), out(start.size(), 0xDEADBEEF);
        uint32_t x = uint32_t(c.w * 7919 + c.h);
        for (size_t i = 0; i < start.size(); ++i) {
            x = x * 1664525u + 1013904223u, start[i] = x;
            x = x * 1664525u + 1013904223u, end[i] = x;
            if (c.transparent && i % 5 == 0) start[i] &= kZsAlphaMask, end[i] &= kZsAlphaMask;
        }
        for (uint32_t level : kLevels) {
            std::vector<ZsPixel> from = start, to = end, shown = c.inPlace ? from : out;
            ZsSurface a, b, d;
            ASSERT_EQ(ZsSurfaceAttach(&a, from.data(), c.w, c.h, stride * 4), 0);
            ASSERT_EQ(ZsSurfaceAttach(&b, to.data(), c.w, c.h, stride * 4), 0);
            ASSERT_EQ(ZsSurfaceAttach(&d, c.inPlace ? from.data() : shown.data(), c.w, c.h, stride * 4), 0);
            TransitionObject* transition = CreateTransitionObject(record);
            ASSERT_NE(transition, nullptr);
            StartTransition(transition, spec.duration);
            PlSleepMs(level);
            const TransitionRect* changed = nullptr;
            StepTransition(transition, &d, &a, &b,
                           c.transparent ? TransitionMode::kIn | TransitionMode::kTransparent
                                         : TransitionMode::kIn,
                           &changed);
            DestroyTransition(transition);
            const std::vector<ZsPixel>& result = c.inPlace ? from : shown;
            int wrong = 0;
            for (int y = 0; y < c.h; ++y)
                for (int i = 0; i < stride; ++i) {
                    const size_t at = size_t(y) * stride + i;
                    const bool clear = c.transparent && !((start[at] | end[at]) & kZsRgbMask);
                    const ZsPixel want = i >= c.w ? (c.inPlace ? start[at] : 0xDEADBEEF)
                                         : clear  ? 0
                                                  : ZsMixPixels(end[at], start[at], level);
                    if (result[at] != want && wrong++ < 3)
                        ADD_FAILURE() << c.w << "x" << c.h << " level " << level << " at (" << i << ", " << y
                                      << "): " << std::hex << result[at] << " for " << want;
                }
            EXPECT_EQ(wrong, 0) << c.w << "x" << c.h << " level " << level;
        }
    }
}

// Names differing in letter case, with or without their extension, share one loaded module.
TEST(Transitions, NamesInOtherLetterCaseShareOnePlugin) {
    PlayerSession session;
    ASSERT_NE(LoadTransitionPlugin("zrfades"), nullptr);
    EXPECT_EQ(LoadTransitionPlugin("ZRFADES.DLL"), LoadTransitionPlugin("zrfades"));
    EXPECT_EQ(LoadTransitionPlugin("ZrFades.zrx"), LoadTransitionPlugin("zrfades"));
    EXPECT_EQ(TransitionPluginCount(), 1u);
}

} // namespace

namespace {

// An active object whose properties name an appearing transition from white: it shows through
// the transition's steps, one a loop, then as its own image sprite.
TEST(Transitions, AnObjectAppearsThroughItsTransition) {
    AppSpec spec;
    AddBankChunks(spec, kBankImages, {std::nullopt, ImageItem(Picture("aaaa\naaaa\naaaa\naaaa\n"))});
    TransitionSpec appear;
    appear.plainColour = true;
    appear.colour = 0x00FFFFFF;
    appear.duration = 100;
    spec.definitions = {DefinitionSpec{
        .number = 1, .kind = 2, .name = "Hero", .properties = WithObjectTransitions(ActiveBody(1), appear)}};
    FrameSpec frame;
    frame.width = 32, frame.height = 24, frame.background = 0;
    frame.items = {{1, 1, 8, 8, 0, 0}};
    spec.frames = {frame};
    PlayedApp played(spec);
    ASSERT_TRUE(played.started()) << "load error " << played.loadError();
    std::vector<uint32_t> shown;
    std::vector<bool> appearing;
    for (int loop = 1; loop <= 8; ++loop) {
        ASSERT_TRUE(played.playLoops(loop));
        const ZsSurface* display = ZsWindowGetDisplay(FrameWindowObject(played.app()));
        ASSERT_NE(display, nullptr);
        shown.push_back(ZsPixelToColour(display->Row(9)[9]));
        ObjectHeader* hero = nullptr;
        for (int32_t n = 0; n < played.state()->maxObjects && !hero; ++n) hero = played.state()->objectTable[n].object;
        ASSERT_NE(hero, nullptr);
        appearing.push_back((hero->stateFlags & ObjectStateFlags::kAppearing) != 0);
    }
    const uint32_t red = PictureColour('a');
    EXPECT_TRUE(appearing.front()) << "the transition runs from the object's creation";
    EXPECT_FALSE(appearing.back()) << "and ends";
    EXPECT_NE(shown.front(), red);
    EXPECT_EQ(ZsPixelR(ZsColourToPixel(shown.front())), 0xFFu) << "the red channel stays full on the way";
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_LE(ZsPixelG(ZsColourToPixel(shown[i])), ZsPixelG(ZsColourToPixel(shown[i - 1])))
            << "white gives way, step by step: " << i;
    EXPECT_EQ(shown.back(), red);
    played.finish();
}

} // namespace

namespace {

// An 8 x 4 object destroyed in its second loop with a disappearing cross-fade to white: it stays
// while the transition runs, fading step by step, and goes once it has finished. Turned a
// quarter, it fades as the 4 x 8 picture its sprite shows.
TEST(Transitions, ADestroyedObjectDisappearsThroughItsTransition) {
    for (const int angle : {0, 90}) {
        SCOPED_TRACE(angle ? "turned" : "upright");
        AppSpec spec;
        AddBankChunks(spec, kBankImages, {std::nullopt, ImageItem(Picture("aaaaaaaa\naaaaaaaa\nbbbbbbbb\nbbbbbbbb\n", 4, 2))});
        TransitionSpec disappear;
        disappear.plainColour = true;
        disappear.colour = 0x00FFFFFF;
        disappear.duration = 100;
        spec.definitions = {DefinitionSpec{.number = 1,
                                           .kind = 2,
                                           .name = "Hero",
                                           .properties = WithObjectTransitions(ActiveBody(1), std::nullopt, disappear)}};
        FrameSpec frame;
        frame.width = 32, frame.height = 24, frame.background = 0;
        frame.items = {{1, 1, 16, 12, 0, 0}};
        EventProgramWriter writer;
        writer.group(Group().condition(std::move(Always().everyLoop())).action(AddToGlobal(0, "1")));
        writer.group(Group()
                         .condition(std::move(Always().everyLoop()))
                         .condition(SystemCondition(SystemConditions::kRunOnce))
                         .action(Action(2, 88, 1).param(Expr(std::to_string(angle))).param(Expr("0"))));
        writer.group(Group()
                         .condition(std::move(SystemCondition(SystemConditions::kCompareGlobalValue)
                                                  .param(GlobalIndex(0))
                                                  .param(Compare(kEqual, "2"))
                                                  .everyLoop()))
                         .action(Action(2, 24, 1)));
        frame.events = Bytes().raw(writer.bytes());
        spec.frames = {frame};
        spec.globalValues = {0};
        PlayedApp played(spec);
        ASSERT_TRUE(played.started()) << "load error " << played.loadError();
        auto hero = [&]() -> ObjectHeader* {
            for (int32_t n = 0; n < played.state()->maxObjects; ++n)
                if (ObjectHeader* o = played.state()->objectTable[n].object; o && o->creationId) return o;
            return nullptr;
        };
        std::vector<uint32_t> shown;
        std::vector<bool> present;
        for (int loop = 1; loop <= 10; ++loop) {
            ASSERT_TRUE(played.playLoops(loop));
            const ZsSurface* display = ZsWindowGetDisplay(FrameWindowObject(played.app()));
            ASSERT_NE(display, nullptr);
            // Upright the top rows are 'a'; turned a quarter counter-clockwise, the left columns.
            shown.push_back(ZsPixelToColour(angle ? display->Row(12)[14] : display->Row(10)[14]));
            present.push_back(hero() != nullptr);
            if (loop == 4) {
                EXPECT_EQ(CompareWithExpected(display, kExpected, angle ? "disappear-turned-middle" : "disappear-middle"), "");
            }
        }
        const uint32_t red = PictureColour('a');
        EXPECT_EQ(shown[0], red);
        EXPECT_TRUE(present[2]) << "the object stays while it disappears";
        for (size_t i = 3; i < 6; ++i)
            EXPECT_GE(ZsPixelG(ZsColourToPixel(shown[i])), ZsPixelG(ZsColourToPixel(shown[i - 1]))) << "toward white: " << i;
        EXPECT_NE(shown[3], red);
        EXPECT_FALSE(present.back()) << "and goes once the transition has finished";
        EXPECT_EQ(shown.back(), 0u) << "the background shows where it was";
        played.finish();
    }
}

} // namespace

namespace {

// Player commands that come during a fade: quit ends the application even when the frame's
// own request would go on to another frame; restart starts the application again.
TEST(Transitions, QuitAndRestartCommandsEndAFade) {
    struct Case {
        const char* what;
        unsigned command;
        bool fadeOut; // the command comes during the fade-out of frame 1 (else its fade-in)
        std::vector<int32_t> framesOpened;
    };
    const Case kCases[] = {
        {"quit during the fade-in", 1008, false, {0, 1}},
        {"quit during the fade-out, frame 1 asking for the next frame", 1009, true, {0, 1}},
        {"restart during the fade-out", 1010, true, {0, 1, 0}},
    };
    for (const Case& c : kCases) {
        TransitionSpec fade;
        AppSpec spec = FadingApp(fade, fade);
        spec.frames[1].events = EveryLoopDoes(kNextFrame);
        spec.frames[0].fadeIn = spec.frames[1].fadeIn; // so that each frame shows at a step's end
        spec.frames.push_back(NamedFrame("Third"));
        PlayerSession session;
        AppRecord* app = session.loadMain(WriteApp(spec).file());
        ASSERT_NE(app, nullptr);
        ASSERT_EQ(StartApplication(app), 1);
        std::vector<int32_t> opened;
        bool posted = false;
        for (int i = 0; i < 1000 && StepApplication(app, false); ++i) {
            if (opened.empty() || opened.back() != app->currentFrameNumber) {
                if (app->currentFrameNumber >= 0) opened.push_back(app->currentFrameNumber);
            }
            const int32_t fading = c.fadeOut ? kAppStateFadeOut : kAppStateFadeIn;
            if (!posted && app->state == fading && app->currentFrameNumber == 1) {
                PlPostMessage(nullptr, kPlMsgCommand, c.command, 0);
                posted = true;
            }
            if (opened.size() >= 3) break; // a restart goes on: enough seen
        }
        StopApplication(app);
        EXPECT_TRUE(posted) << c.what;
        EXPECT_EQ(opened, c.framesOpened) << c.what;
    }
}

} // namespace

namespace {

// Every loop G0 counts the loop; at loop `at` the definition's object is destroyed.
Bytes DestroyAtLoop(int16_t kind, int32_t at) {
    EventProgramWriter writer;
    writer.group(Group().condition(std::move(Always().everyLoop())).action(AddToGlobal(0, "1")));
    writer.group(Group()
                     .condition(std::move(SystemCondition(SystemConditions::kCompareGlobalValue)
                                              .param(GlobalIndex(0))
                                              .param(Compare(kEqual, std::to_string(at)))
                                              .everyLoop()))
                     .action(Action(kind, 24, 1)));
    return Bytes().raw(writer.bytes());
}

bool AnyObject(const PlayedApp& played) {
    for (int32_t n = 0; n < played.state()->maxObjects; ++n)
        if (played.state()->objectTable[n].object) return true;
    return false;
}

// A sprite that another has just replaced (the transition's, when the appearing transition ends;
// an owner-drawn object's, when its disappearing transition starts) while its object is destroyed
// before the display update that lets the replaced one go: the object's record goes, once, and
// nothing reads it afterwards (the sanitizer build aborts on a read of freed memory). The screen
// shows the background where the object was.
TEST(Transitions, AnObjectDestroyedRightAfterItsSpriteWasReplacedIsGoneForGood) {
    struct Case {
        const char* what;
        bool appearing; // an image object appearing through 40 ms (else a counter disappearing at once)
        int32_t destroyAt;
        bool catchUp; // the destruction falls in loops that catch up, drawn once at their end
    };
    const Case kCases[] = {
        {"appearing, destroyed in its first loop", true, 1, false},
        {"appearing, destroyed in its second loop", true, 2, false},
        {"appearing, destroyed in its third loop", true, 3, false},
        {"appearing, destroyed in its fourth loop", true, 4, false},
        {"disappearing at once, in loops that catch up", false, 4, true},
        {"disappearing at once", false, 4, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        AppSpec spec;
        if (c.catchUp) spec.header.flagsA = kAppFlagACatchUp;
        TransitionSpec transition;
        transition.plainColour = true;
        transition.colour = 0x00FFFFFF;
        transition.duration = c.appearing ? 40 : 0;
        int16_t kind;
        if (c.appearing) {
            AddBankChunks(spec, kBankImages, {std::nullopt, ImageItem(Picture("aaaa\naaaa\naaaa\naaaa\n"))});
            kind = 2;
            spec.definitions = {
                DefinitionSpec{.number = 1,
                               .kind = kind,
                               .name = "Hero",
                               .properties = WithObjectTransitions(ActiveBody(1), transition)}};
        } else {
            CounterSpec counter{.display = 3, .width = 8, .height = 4, .colour1 = 0x000000FF, .initial = 50};
            kind = kCounterKind;
            spec.definitions = {DefinitionSpec{
                .number = 1,
                .kind = kind,
                .name = "Tally",
                .properties = WithObjectTransitions(CounterBody(counter), std::nullopt, transition)}};
        }
        FrameSpec frame;
        frame.width = 32, frame.height = 24, frame.background = 0;
        frame.items = {{1, 1, 8, 8, 0, 0}};
        frame.events = DestroyAtLoop(kind, c.destroyAt);
        spec.frames = {frame};
        spec.globalValues = {0};
        PlayedApp played(spec);
        ASSERT_TRUE(played.started()) << "load error " << played.loadError();
        if (c.destroyAt > 1) {
            ASSERT_TRUE(played.playLoops(c.destroyAt - 1));
            ASSERT_TRUE(AnyObject(played));
        }
        // A stall of five loops: the next three run back to back.
        if (c.catchUp) PlSleepMs(100);
        ASSERT_TRUE(played.playLoops(c.destroyAt + 6));
        EXPECT_FALSE(AnyObject(played)) << "destroyed, its record freed";
        const ZsSurface* display = ZsWindowGetDisplay(FrameWindowObject(played.app()));
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(ZsPixelToColour(display->Row(9)[9]), 0u) << "the background shows where it was";
        played.finish();
    }
}

} // namespace
