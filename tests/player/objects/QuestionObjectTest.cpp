// Questions played end to end: a frame places a question, its first loop shows the box over the
// frame, the dialog script or the mouse answer it (or the player's quit ends it), and the
// answer's events set global values; questions that cannot be answered show nothing and answer
// nothing. The box as shown is compared pixel for pixel with a committed image.
#include "player/objects/QuestionObject.h"
#include "platform/Clock.h"
#include "platform/DialogScript.h"
#include "platform/Input.h"
#include "platform/Keys.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "player/runtime/ObjectList.h"
#include "player/runtime/PlayerGlobals.h"
#include "tests/support/ActiveElements.h"
#include "tests/support/AppParts.h"
#include "tests/support/BankWriter.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/ObjectParts.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/RenderApp.h"
#include "zrvs2/ZsWindow.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

using namespace zrtest;
namespace QC = QuestionConditions;

namespace {

const std::string kExpected = std::string(ZR_SOURCE_DIR) + "/tests/player/expected";

constexpr uint16_t kQuestion = 1;
constexpr uint16_t kBlock = 2;

const std::vector<QuestionEntrySpec> kColours = {
    {"Which colour is green?", 0, 0, 0x000000},
    {"Red", 0, 0, 0x0000C0},
    {"Green", QuestionFlags::kRightAnswer, 0, 0x0000C0},
    {"Blue", 0, 0, 0x0000C0},
};

// Globals: 0 answer number 2 came, 1 a right answer, 2 a wrong one, 3 answer number 3 came.
AppSpec Stage(const Bytes& kindBlock, const std::vector<Group>& more = {}) {
    AppSpec spec;
    spec.header.windowWidth = 200, spec.header.windowHeight = 120;
    AddBankChunks(spec, kBankImages, {std::nullopt, ImageItem(Picture("bbbbbbbbbbbb\nbbbbbbbbbbbb\nbbbbbbbbbbbb\n"))});
    PropertiesSpec question;
    question.kindBlock = kindBlock;
    DefinitionSpec q{.number = kQuestion, .kind = kQuestionKind, .name = "Quiz", .properties = PropertiesBody(question)};
    DefinitionSpec block{.number = kBlock, .kind = kActiveKind, .name = "Block", .properties = ActiveBody(1)};
    spec.definitions = {q, block};
    FrameSpec frame;
    frame.width = 200, frame.height = 120, frame.background = 0x00F0E0D0;
    frame.items = {{1, kBlock, 30, 30, 0, 0}, {2, kQuestion, 16, 12, 0, 0}};
    EventProgramWriter writer;
    auto on = [](int16_t code) { return Condition(kQuestionKind, code, kQuestion); };
    writer.group(Group().condition(on(QC::kAnswerNumber).param(Expr("2"))).action(SetGlobal(0, "1")));
    writer.group(Group().condition(on(QC::kRightAnswer)).action(SetGlobal(1, "1")));
    writer.group(Group().condition(on(QC::kWrongAnswer)).action(SetGlobal(2, "1")));
    writer.group(Group().condition(on(QC::kAnswerNumber).param(Expr("3"))).action(SetGlobal(3, "1")));
    for (const Group& g : more) writer.group(g);
    frame.events.raw(writer.bytes());
    spec.frames = {frame};
    spec.globalValues = {0, 0, 0, 0};
    return spec;
}

ObjectHeader* QuestionOf(FrameRunState* s) {
    for (int32_t n = 0; s && n < s->maxObjects; ++n)
        if (ObjectHeader* o = ObjectByNumber(s, n); o && o->kind == kQuestionKind && o->creationId) return o;
    return nullptr;
}

using Globals = std::array<int32_t, 4>;

// Plays two loops: the question asks in the first.
Globals Play(const AppSpec& spec, const std::string& script, int32_t* objectsLeft = nullptr) {
    PlScriptLoadText(script);
    PlayedApp played(spec);
    EXPECT_TRUE(played.started()) << "load error " << played.loadError();
    Globals g{};
    if (!played.playLoops(2)) return g;
    for (int i = 0; i < 4; ++i) g[size_t(i)] = played.globalInt(i);
    if (objectsLeft) *objectsLeft = played.state()->objectCount;
    played.finish();
    return g;
}

TEST(QuestionObject, TheScriptsAnswerRaisesItsEvents) {
    struct Case {
        const char* what;
        std::string script;
        Globals globals;
    };
    const Case cases[] = {
        {"right answer 2 of three: -83 with 2 and -81", "question 2\n", {1, 1, 0, 0}},
        {"wrong answer 3: -83 with 3 and -82", "question 3\n", {0, 0, 1, 1}},
        {"wrong answer 1", "question 1\n", {0, 0, 1, 0}},
        {"closed unanswered: no event", "question none\n", {0, 0, 0, 0}},
        {"no line for it: nothing is chosen", "", {0, 0, 0, 0}},
        {"an answer the box does not have: nothing is chosen", "question 4\n", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t left = -1;
        EXPECT_EQ(Play(Stage(QuestionKindBlock(kColours)), c.script, &left), c.globals);
        EXPECT_EQ(left, 1) << "the question is gone after its loop; the block stays";
    }
}

// Input that comes while the box waits, from a timer of the test's own: the box as shown is
// captured first.
struct WhileAsked {
    std::function<void(FrameRunState*, ObjectHeader*, int tick)> act;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0, ticks = 0;
};
WhileAsked* g_asked = nullptr;

void OnTimer(PlWindow*, unsigned, uintptr_t, uint32_t) {
    FrameRunState* s = g_player.currentRunState;
    ObjectHeader* question = QuestionOf(s);
    if (!g_asked || !s || s->pauseCount == 0 || !question) return;
    if (g_asked->ticks == 0)
        PlReadPresented(ZsWindowGetHwnd(s->frameWindowObject), &g_asked->pixels, &g_asked->width,
                        &g_asked->height);
    // A box that takes no answer does not keep the test waiting: the player is closed.
    if (g_asked->ticks > 20) PlPostMessage(static_cast<PlWindow*>(g_player.mainWindow), kPlMsgCommand, 1008, 0);
    g_asked->act(s, question, g_asked->ticks++);
}

Globals PlayWhileAsked(WhileAsked& asked, int32_t* objectsLeft = nullptr,
                       const Bytes& block = QuestionKindBlock(kColours), const AppSpec* spec = nullptr) {
    g_asked = &asked;
    const uintptr_t timer = PlSetTimer(nullptr, 0, 40, OnTimer);
    Globals g = Play(spec ? *spec : Stage(block), "question wait\n", objectsLeft);
    PlKillTimer(nullptr, timer);
    g_asked = nullptr;
    return g;
}

// Blocks that cannot make an answerable box: no box, answer 0, the object still goes. Blocks
// whose count or first offsets run out of the properties are refused when their frame loads.
TEST(QuestionObject, BlocksWithoutAnAnswerAskNothing) {
    Bytes unterminated = QuestionKindBlock({{"Which?"}, {"One"}, {"Two"}});
    unterminated.vector().pop_back();
    Bytes farOffset = QuestionKindBlock({{"Which?"}, {"One"}});
    farOffset.patchU32(20, 0x7FFFFF00);
    Bytes farAnswer = QuestionKindBlock({{"Which?"}, {"One"}, {"Two"}});
    farAnswer.patchU32(24, 0x7FFFFF00); // the third entry: the loader looks at the first two
    Bytes intoEnd = QuestionKindBlock({{"Which?"}, {"One"}, {"Two"}});
    intoEnd.patchU32(24, uint32_t(intoEnd.size() - 4)); // its head runs off the block
    struct Case {
        const char* what;
        Bytes block;
    };
    const Case cases[] = {
        {"the question alone", QuestionKindBlock({{"Which?"}})},
        {"no entries", QuestionKindBlock({}, 0)},
        {"a text that runs off the block", unterminated},
        {"an answer's offset past the block", farAnswer},
        {"an answer's head past the block's end", intoEnd},
        {"no block", Bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A box shown would wait for input: the test's timer would see the frame paused by it.
        WhileAsked never;
        never.act = [](FrameRunState*, ObjectHeader*, int) {};
        int32_t left = -1;
        EXPECT_EQ(PlayWhileAsked(never, &left, c.block), (Globals{0, 0, 0, 0}));
        EXPECT_EQ(never.ticks, 0) << "no box waited";
        EXPECT_EQ(left, 1);
    }
    for (const Bytes& refused : {QuestionKindBlock({{"Which?"}, {"One"}}, -3),
                                 QuestionKindBlock({{"Which?"}, {"One"}}, 40), farOffset}) {
        PlayedApp played(Stage(refused));
        EXPECT_FALSE(played.playLoops(1)) << "the frame that holds it does not open";
    }
}

PlLParam Centre(const ZsRect& r) {
    return PlMakeLParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// A press and a release inside one answer choose it.
void Click(PlWindow* frame, const ZsRect& r) {
    PlPostMessage(frame, kPlMsgLButtonDown, kPlMouseFlagLeft, Centre(r));
    PlPostMessage(frame, kPlMsgLButtonUp, 0, Centre(r));
}

// A press on answer 1 released off it chooses nothing and the box stays; keys choose nothing
// either (the frame's key events see them); then a click on answer 3.
TEST(QuestionObject, TheMouseAnswersTheWaitingBoxAndKeysDoNot) {
    WhileAsked asked;
    asked.act = [](FrameRunState* s, ObjectHeader* q, int tick) {
        PlWindow* frame = ZsWindowGetHwnd(s->frameWindowObject);
        const QuestionLayout layout = QuestionBoxLayout(q);
        if (tick == 0) {
            PlPostMessage(frame, kPlMsgLButtonDown, kPlMouseFlagLeft, Centre(layout.answers[0]));
            PlPostMessage(frame, kPlMsgLButtonUp, 0, PlMakeLParam(layout.box.left + 1, layout.box.top + 1));
        } else if (tick == 1) {
            for (int key : {int(kPlKey0) + 2, int(kPlKeyDown), int(kPlKeyReturn), int(kPlKeySpace)})
                PlPostMessage(frame, kPlMsgKeyDown, PlWParam(key), 0);
        } else if (tick == 2) {
            Click(frame, layout.answers[2]);
        }
    };
    EXPECT_EQ(PlayWhileAsked(asked), (Globals{0, 0, 1, 1}));
    EXPECT_EQ(asked.ticks, 3) << "the box waited through the keys";
}

// A press captures the mouse for the frame window; when a request of the frame ends the question
// (here the player's restart command), the capture goes with it. The restarted frame asks again.
TEST(QuestionObject, NoMouseCaptureOutlivesTheBox) {
    WhileAsked asked;
    static PlWindow* captured;
    static PlWindow* afterRestart;
    captured = afterRestart = reinterpret_cast<PlWindow*>(1);
    asked.act = [](FrameRunState* s, ObjectHeader* q, int tick) {
        PlWindow* frame = ZsWindowGetHwnd(s->frameWindowObject);
        const QuestionLayout layout = QuestionBoxLayout(q);
        if (tick == 0) {
            PlPostMessage(frame, kPlMsgLButtonDown, kPlMouseFlagLeft, Centre(layout.answers[0]));
        } else if (tick == 1) {
            captured = PlGetCapture();
            PlPostMessage(static_cast<PlWindow*>(g_player.mainWindow), kPlMsgCommand, 1010, 0);
        } else if (tick == 2) {
            afterRestart = PlGetCapture();
            Click(frame, layout.answers[1]);
        }
    };
    g_asked = &asked;
    const uintptr_t timer = PlSetTimer(nullptr, 0, 40, OnTimer);
    PlScriptLoadText("question wait\nquestion wait\n");
    PlayedApp played(Stage(QuestionKindBlock(kColours)));
    ASSERT_TRUE(played.playLoops(4)) << "the application plays on";
    PlKillTimer(nullptr, timer);
    g_asked = nullptr;
    EXPECT_EQ(asked.ticks, 3);
    EXPECT_NE(captured, nullptr) << "the press captured the mouse";
    EXPECT_EQ(afterRestart, nullptr) << "the first box let it go";
    EXPECT_EQ(QuestionOf(played.state()), nullptr) << "the second question is over";
    EXPECT_EQ(PlGetCapture(), nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(played.globalInt(i), (Globals{1, 1, 0, 0})[size_t(i)]) << "global " << i;
    played.finish();
}

// Action 80 makes a question at the position it gives: its box stands there and is answered.
TEST(QuestionObject, TheCreateActionAsksAtItsPosition) {
    Parameter at = FramePosition(40, 30, 0, 0, ParameterType::kCreateFromItem);
    std::vector<uint8_t> data = at.data();
    data.resize(24, 0);
    ByteWriter(data).patchU16(22, 2); // the question's frame item
    AppSpec spec = Stage(QuestionKindBlock(kColours),
                         {Group()
                              .condition(std::move(Always().everyLoop()))
                              .condition(SystemCondition(SystemConditions::kRunOnce))
                              .action(Action(kQuestionKind, 80, kQuestion)
                                          .param(Parameter(ParameterType::kCreateFromItem, data)))});
    spec.frames[0].items[1].createdByEvents = 1; // not made when the frame starts
    WhileAsked asked;
    static ZsRect box;
    box = {};
    asked.act = [](FrameRunState* s, ObjectHeader* q, int tick) {
        if (tick != 0) return;
        const QuestionLayout layout = QuestionBoxLayout(q);
        box = layout.box;
        Click(ZsWindowGetHwnd(s->frameWindowObject), layout.answers[1]);
    };
    EXPECT_EQ(PlayWhileAsked(asked, nullptr, {}, &spec), (Globals{1, 1, 0, 0})) << "answer 2, right";
    EXPECT_EQ(asked.ticks, 1);
    EXPECT_EQ(box.left, 40);
    EXPECT_EQ(box.top, 30);
}

TEST(QuestionObject, QuittingEndsTheQuestionWithoutEvents) {
    WhileAsked quit;
    quit.act = [](FrameRunState*, ObjectHeader*, int tick) {
        if (tick == 0) PlPostMessage(static_cast<PlWindow*>(g_player.mainWindow), kPlMsgCommand, 1008, 0);
    };
    g_asked = &quit;
    const uintptr_t timer = PlSetTimer(nullptr, 0, 40, OnTimer);
    PlScriptLoadText("question wait\n");
    PlayedApp played(Stage(QuestionKindBlock(kColours)));
    ASSERT_TRUE(played.started());
    EXPECT_FALSE(played.playLoops(3)) << "the application ended";
    PlKillTimer(nullptr, timer);
    g_asked = nullptr;
    EXPECT_EQ(quit.ticks, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(played.globalInt(i), 0) << "global " << i;
}

// The box over the frame and its objects as the window shows it while it waits, then the frame
// as it was once it is answered.
TEST(QuestionObject, TheBoxShowsOverTheFrameAndGoesWithTheAnswer) {
    WhileAsked shown;
    shown.act = [](FrameRunState* s, ObjectHeader* q, int) {
        Click(ZsWindowGetHwnd(s->frameWindowObject), QuestionBoxLayout(q).answers[0]);
    };
    g_asked = &shown;
    const uintptr_t timer = PlSetTimer(nullptr, 0, 40, OnTimer);
    PlScriptLoadText("question wait\n");
    PlayedApp played(Stage(QuestionKindBlock(kColours)));
    ASSERT_TRUE(played.playLoops(2));
    PlKillTimer(nullptr, timer);
    g_asked = nullptr;
    ASSERT_GT(shown.width, 0);

    ZsSurface box;
    ZsSurfaceInit(&box);
    ASSERT_EQ(ZsSurfaceCreate(&box, shown.width, shown.height, nullptr), kZsSurfaceOk);
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) box.Row(y)[x] = shown.pixels[size_t(y) * shown.width + x];
    EXPECT_EQ(CompareWithExpected(&box, kExpected, "question-box"), "");
    ZsSurfaceFree(&box);

    std::vector<uint32_t> after;
    int width = 0, height = 0;
    ASSERT_TRUE(PlReadPresented(ZsWindowGetHwnd(played.state()->frameWindowObject), &after, &width, &height));
    ASSERT_EQ(after.size(), shown.pixels.size());
    // The box's top-left corner shows the frame's background again.
    EXPECT_EQ(after[size_t(14) * width + 18] & 0xFFFFFF, 0xD0E0F0u);
    EXPECT_NE(shown.pixels[size_t(14) * width + 18] & 0xFFFFFF, 0xD0E0F0u);
    played.finish();
}

// Geometry of a question wider than the window: narrowed to the window's width, its text not
// centred; a narrow one is centred and its buttons stack under it.
TEST(QuestionObject, TheBoxIsNarrowedToTheWindow) {
    PlScriptLoadText("question none\n");
    auto layoutOf = [](const std::vector<QuestionEntrySpec>& entries, int16_t windowWidth) {
        AppSpec spec = Stage(QuestionKindBlock(entries));
        spec.header.windowWidth = windowWidth;
        RenderedApp r(spec);
        ObjectHeader* q = QuestionOf(r.state());
        return q ? QuestionBoxLayout(q) : QuestionLayout{};
    };
    const QuestionLayout wide =
        layoutOf({{"A question far wider than the window it is asked in"}, {"Yes"}, {"No"}}, 120);
    ASSERT_EQ(wide.answers.size(), 2u);
    EXPECT_EQ(wide.box.right - wide.box.left, 120);
    EXPECT_FALSE(wide.questionCentred);
    const QuestionLayout narrow = layoutOf(kColours, 200);
    ASSERT_EQ(narrow.answers.size(), 3u);
    EXPECT_TRUE(narrow.questionCentred);
    EXPECT_EQ(narrow.box.left, 16);
    EXPECT_EQ(narrow.box.top, 12);
    const int32_t row = narrow.answers[0].bottom - narrow.answers[0].top;
    const int32_t gap = narrow.answers[1].top - narrow.answers[0].bottom;
    EXPECT_EQ(gap, std::max(row / 4, 2));
    EXPECT_EQ(narrow.answers[2].bottom + gap + 2, narrow.box.bottom) << "5 pixels below the last row's gap";
}

} // namespace
