// What a saved position carries beyond the objects' own blocks, each shown by a run that saves
// with the storyboard's save action and a second run of the same frame that loads the file: the
// global object store, the transitions running when the frame was saved, the rich-text object's
// view, and the key-pressed conditions' memory of the loop they last looked.
#include "extension-interface/ObjectLayout.h"
#include "platform/Files.h"
#include "platform/Input.h"
#include "platform/InputScript.h"
#include "player/app/GlobalObjectStore.h"
#include "player/runtime/AppRecord.h"
#include "player/saves/PositionFile.h"
#include "player/movement/Animation.h"
#include "player/objects/RichTextObject.h"
#include "player/richtext/RichDocument.h"
#include "player/shell/FrameWindow.h"
#include "player/transitions/ObjectTransitions.h"
#include "tests/support/AnimationElements.h"
#include "tests/support/AppParts.h"
#include "tests/support/AppWriter.h"
#include "tests/support/BankWriter.h"
#include "tests/support/CommonElements.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/InputElements.h"
#include "tests/support/ObjectKindElements.h"
#include "tests/support/PlayedApp.h"
#include "tests/support/PositionApp.h"
#include "tests/support/RenderApp.h"
#include "tests/support/RichTextElements.h"
#include "tests/support/TransitionParts.h"
#include "tests/support/probe/ProbeApps.h"
#include "zrvs2/ZsPixel.h"
#include "zrvs2/ZsSprite.h"
#include "zrvs2/ZsWindow.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

constexpr int16_t kStoryboard = -3;
constexpr const char* kFile = "state.zrp";

Group EveryLoop(Element first = Always()) {
    return Group().condition(std::move(first.everyLoop()));
}
Group AtLoop(int32_t loop) {
    return EveryLoop(CompareGlobal(0, kEqual, std::to_string(loop)));
}

// G0 counts the loops; the saving program saves at `saveLoop`, the loading one loads in its first
// loop (one group of one size in both, so that both programs have one layout).
EventProgramWriter Counted(bool load, int32_t saveLoop) {
    EventProgramWriter w;
    w.group(EveryLoop().action(AddToGlobal(0, "1")));
    w.group(PositionActionAt(load ? kLoadPositionAction : kSavePositionAction, load ? 1 : saveLoop, kFile));
    return w;
}


ObjectHeader* ObjectOf(FrameRunState* s, int16_t definition) {
    for (int32_t n = 0; n < s->maxObjects; ++n)
        if (ObjectHeader* o = s->objectTable[n].object;
            o && o->creationId && o->definitionNumber == definition)
            return o;
    return nullptr;
}

// ---- the global object store

// Frame 1 has a global counter and a global text and changes them (by how much depends on the
// run); frame 2, which has neither, saves or loads; frame 3 has both again and reports what the
// store gave them.
constexpr uint16_t kKeep = 1, kNote = 2, kFiller = 3;

AppSpec StoreApp(bool load, int32_t added, const std::string& text) {
    AppSpec spec;
    CounterSpec counter{.initial = 0, .maximum = 1000, .objectFlags = 0x0200 | kGlobalObjectFlag};
    TextSpec note{.paragraphs = {{.text = "first"}, {.text = "second"}},
                  .objectFlags = 0x0200 | kGlobalObjectFlag};
    PropertiesSpec filler;
    filler.objectFlags = ObjectFlags::kAlterableData;
    spec.definitions = {
        DefinitionSpec{
            .number = kKeep, .kind = kCounterKind, .name = "Keep", .properties = CounterBody(counter)},
        DefinitionSpec{.number = kNote, .kind = kTextKind, .name = "Note", .properties = TextBody(note)},
        DefinitionSpec{
            .number = kFiller, .kind = kActiveKind, .name = "Filler", .properties = PropertiesBody(filler)},
    };
    FrameSpec first, middle, last;
    first.items = last.items = {{1, kKeep, 10, 10, 0, 0}, {2, kNote, 10, 40, 0, 0}};
    middle.items = {{1, kFiller, 10, 10, 0, 0}};
    EventProgramWriter w1;
    w1.group(AtLoop(0)
                 .action(CounterDoes(kKeep, CounterActions::kAdd, std::to_string(added)))
                 .action(TextDoes(kNote, TextActions::kSetString).param(StringExpr("\"" + text + "\""))));
    w1.group(EveryLoop().action(Action(kStoryboard, 0))); // next frame
    first.events.raw(w1.bytes());
    EventProgramWriter w2 = Counted(load, 3);
    w2.group(AtLoop(4).action(Action(kStoryboard, 0)));
    middle.events.raw(w2.bytes());
    EventProgramWriter w3;
    w3.group(EveryLoop()
                 .action(SetGlobal(1, CounterExpr(kKeep)))
                 .action(SetGlobalString(0, TextExpr(kNote, TextExpressions::kString)))
                 .action(Action(kStoryboard, 4))); // end the application
    last.events.raw(w3.bytes());
    spec.frames = {first, middle, last};
    spec.globalValues = {0, 0};
    spec.globalStrings = {""};
    return spec;
}

struct StoreRun {
    std::vector<uint8_t> file;
    int32_t counter = 0;
    std::string text, messages;
};

// The saving run leaves its file; a loading run is given one.
StoreRun PlayStore(bool load, int32_t added, const std::string& text, const std::vector<uint8_t>* file) {
    StoreRun run;
    PlayedApp played(StoreApp(load, added, text));
    EXPECT_TRUE(played.started()) << played.loadError();
    if (file) SaveBytes(played.session.scratch.nativeFile(kFile), *file);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(played.playToEnd(40));
    run.messages = testing::internal::GetCapturedStderr();
    run.file = LoadBytes(played.session.scratch.nativeFile(kFile));
    run.counter = played.globalInt(1);
    run.text = played.globalString(0);
    return run;
}

std::vector<uint8_t> Patched(std::vector<uint8_t> file, size_t at, std::vector<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), file.begin() + std::ptrdiff_t(at));
    return file;
}
size_t Find(const std::vector<uint8_t>& file, std::string_view what) {
    auto at = std::search(file.begin(), file.end(), what.begin(), what.end());
    return at == file.end() ? 0 : size_t(at - file.begin());
}

// The store a position holds replaces the one of the run that loads it: the next frame's global
// objects get the saving run's counter and text, not the loading run's own.
TEST(SavedPositionState, TheGlobalStoreGoesWithThePosition) {
    const StoreRun saved = PlayStore(false, 40, "saved in one", nullptr);
    ASSERT_FALSE(saved.file.empty()) << saved.messages;
    EXPECT_EQ(saved.counter, 40);
    EXPECT_EQ(saved.text, "saved in one");
    const StoreRun unsaved = PlayStore(true, 7, "other", nullptr);
    EXPECT_EQ(unsaved.counter, 7) << "without a file the run keeps its own store";

    const StoreRun loaded = PlayStore(true, 7, "other", &saved.file);
    EXPECT_EQ(loaded.messages.find("error"), std::string::npos) << loaded.messages;
    EXPECT_EQ(loaded.counter, 40);
    EXPECT_EQ(loaded.text, "saved in one");

    const size_t counterKey = Find(saved.file, std::string_view("Keep::7\0", 8));
    const size_t textKey = Find(saved.file, std::string_view("Note::3\0", 8));
    const size_t string = Find(saved.file, std::string_view("saved in one\0", 13));
    ASSERT_TRUE(counterKey && textKey && string) << "the store section has moved";
    auto u32 = [](uint32_t v) {
        return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };

    // An item of size 0 is an empty entry: it holds nothing, and the items around it still load.
    // The section: the item count, then each item's size, record count, record size and key.
    const size_t countAt = std::min(counterKey, textKey) - 16;
    ASSERT_EQ(saved.file[countAt], 2) << "two items";
    std::vector<uint8_t> withEmpty = Patched(saved.file, countAt, u32(3));
    withEmpty.insert(withEmpty.begin() + std::ptrdiff_t(countAt + 4), 4, 0);
    const StoreRun empty = PlayStore(true, 7, "other", &withEmpty);
    EXPECT_EQ(empty.messages.find("error"), std::string::npos) << empty.messages;
    EXPECT_EQ(empty.counter, 40);
    EXPECT_EQ(empty.text, "saved in one");

    // The counter's item given twice, the copy under another key of the same length: keys are
    // one key when they differ only in ASCII case, as the store matches them, and a file that
    // holds one twice is damaged.
    const size_t counterItem = counterKey - 12;
    const uint32_t counterSize = saved.file[counterItem] | saved.file[counterItem + 1] << 8;
    auto twice = [&](std::string_view original, std::string_view copy) {
        std::vector<uint8_t> file = Patched(saved.file, counterKey, {original.begin(), original.end()});
        std::vector<uint8_t> item(file.begin() + std::ptrdiff_t(counterItem),
                                  file.begin() + std::ptrdiff_t(counterItem + 4 + counterSize));
        std::copy(copy.begin(), copy.end(), item.begin() + 12);
        file.insert(file.begin() + std::ptrdiff_t(counterItem + 4 + counterSize), item.begin(), item.end());
        return Patched(file, countAt, u32(3));
    };
    // Bytes from 0x80 up are no letters to that fold, whatever the locale: these keys are two.
    const std::vector<uint8_t> distinct = twice("K\xC9\x65p", "K\xE9\x65p"); // 0x65: 'e'
    const StoreRun two = PlayStore(true, 7, "other", &distinct);
    EXPECT_EQ(two.messages.find("error"), std::string::npos) << two.messages;
    EXPECT_EQ(two.counter, 0) << "neither key is the counter's: it starts as made";
    EXPECT_EQ(two.text, "saved in one");

    // Damaged store items are refused before anything of the file goes in.
    // The text's whole buffer filled, so that no terminator is left in it.
    std::vector<uint8_t> unterminated = saved.file;
    const uint32_t buffer = uint32_t(saved.file[string - 4]) | uint32_t(saved.file[string - 3]) << 8;
    std::fill_n(unterminated.begin() + std::ptrdiff_t(string), buffer, uint8_t('x'));
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"a record size its kind has not", Patched(saved.file, counterKey - 4, u32(41))},
        {"more records than the item holds", Patched(saved.file, counterKey - 8, u32(2))},
        {"an item larger than the file", Patched(saved.file, counterKey - 12, u32(0x7FFFFFFF))},
        {"a key naming no kind", Patched(saved.file, counterKey + 6, {'x'})},
        {"a key given twice in another case", twice("Keep", "kEEP")},
        {"a text buffer without its terminator", unterminated},
        {"a text buffer other than its record says", Patched(saved.file, string - 4, u32(3))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StoreRun refused = PlayStore(true, 7, "other", &c.file);
        EXPECT_NE(refused.messages.find("An error has occured while reading the file."), std::string::npos)
            << refused.messages;
        EXPECT_EQ(refused.counter, 7) << "the run's own store stays";
        EXPECT_EQ(refused.text, "other");
    }
}

// ---- transitions running when the frame was saved

// Slow appears for two seconds from the frame's start, Quick for 20 ms; Leaving is destroyed in
// loop 3 and disappears for two seconds. The frame is saved in loop 6.
constexpr uint16_t kSlow = 1, kQuick = 2, kLeaving = 3;
constexpr int32_t kTransitionSaveLoop = 6;

AppSpec TransitionApp(bool load) {
    AppSpec spec;
    AddBankChunks(spec, kBankImages, {std::nullopt, ImageItem(Picture("aaaa\naaaa\naaaa\naaaa\n"))});
    TransitionSpec slow, quick;
    slow.plainColour = quick.plainColour = true;
    slow.colour = quick.colour = 0x00FFFFFF;
    slow.duration = 2000;
    quick.duration = 20;
    spec.definitions = {
        DefinitionSpec{.number = kSlow,
                       .kind = 2,
                       .name = "Slow",
                       .properties = WithObjectTransitions(ActiveBody(1), slow)},
        DefinitionSpec{.number = kQuick,
                       .kind = 2,
                       .name = "Quick",
                       .properties = WithObjectTransitions(ActiveBody(1), quick)},
        DefinitionSpec{.number = kLeaving,
                       .kind = 2,
                       .name = "Leaving",
                       .properties = WithObjectTransitions(ActiveBody(1), std::nullopt, slow)},
    };
    FrameSpec frame;
    frame.width = 64, frame.height = 32, frame.background = 0;
    frame.items = {{1, kSlow, 8, 8, 0, 0}, {2, kQuick, 24, 8, 0, 0}, {3, kLeaving, 40, 8, 0, 0}};
    EventProgramWriter w = Counted(load, kTransitionSaveLoop);
    w.group(AtLoop(3).action(Action(2, 24, kLeaving))); // destroy
    frame.events.raw(w.bytes());
    spec.frames = {frame};
    spec.globalValues = {0};
    return spec;
}

TEST(SavedPositionState, RunningTransitionsGoOnFromTheirSavedSteps) {
    PlayedApp saving(TransitionApp(false));
    ASSERT_TRUE(saving.started()) << saving.loadError();
    ASSERT_TRUE(saving.playLoops(kTransitionSaveLoop));
    ObjectHeader* slow = ObjectOf(saving.state(), kSlow);
    ObjectHeader* quick = ObjectOf(saving.state(), kQuick);
    ObjectHeader* leaving = ObjectOf(saving.state(), kLeaving);
    ASSERT_TRUE(slow && quick && leaving);
    ASSERT_TRUE(slow->stateFlags & ObjectStateFlags::kAppearing) << "the fixture saves Slow while it appears";
    ASSERT_FALSE(quick->stateFlags & ObjectStateFlags::kAppearing) << "and Quick once it has appeared";
    ASSERT_TRUE(leaving->stateFlags & ObjectStateFlags::kDisappearing) << "and Leaving while it disappears";
    const int32_t appearingStep = ObjectTransitionStep(MotionPartOf(slow)->appearingTransition);
    const int32_t disappearingStep = ObjectTransitionStep(MotionPartOf(leaving)->disappearingTransition);
    ASSERT_GT(appearingStep, 1);
    ASSERT_GT(disappearingStep, 1);
    const std::vector<uint8_t> file = LoadBytes(saving.session.scratch.nativeFile(kFile));
    ASSERT_FALSE(file.empty());

    PlayedApp loading(TransitionApp(true));
    SaveBytes(loading.session.scratch.nativeFile(kFile), file);
    ASSERT_TRUE(loading.playLoops(1));
    FrameRunState* s = loading.state();
    ASSERT_EQ(s->lastLoadLoop, kTransitionSaveLoop);
    slow = ObjectOf(s, kSlow), quick = ObjectOf(s, kQuick), leaving = ObjectOf(s, kLeaving);
    ASSERT_TRUE(slow && quick && leaving);
    EXPECT_TRUE(slow->stateFlags & ObjectStateFlags::kAppearing);
    EXPECT_EQ(ObjectTransitionStep(MotionPartOf(slow)->appearingTransition), appearingStep);
    EXPECT_FALSE(quick->stateFlags & ObjectStateFlags::kAppearing) << "no second appearance";
    EXPECT_EQ(MotionPartOf(quick)->appearingTransition, nullptr);
    EXPECT_TRUE(leaving->stateFlags & ObjectStateFlags::kDisappearing) << "destroyed again at once";
    EXPECT_TRUE(leaving->stateFlags & ObjectStateFlags::kBeingDestroyed);
    EXPECT_EQ(ObjectTransitionStep(MotionPartOf(leaving)->disappearingTransition), disappearingStep);

    // Both transitions run to their ends: Slow stays as its own sprite, Leaving goes.
    int32_t loop = kTransitionSaveLoop;
    while (loop < kTransitionSaveLoop + 400 &&
           (ObjectOf(loading.state(), kLeaving) ||
            (ObjectOf(loading.state(), kSlow)->stateFlags & ObjectStateFlags::kAppearing)))
        ASSERT_TRUE(loading.playLoops(++loop));
    EXPECT_EQ(ObjectOf(loading.state(), kLeaving), nullptr);
    ASSERT_NE(ObjectOf(loading.state(), kSlow), nullptr);
    EXPECT_EQ(MotionPartOf(ObjectOf(loading.state(), kSlow))->appearingTransition, nullptr);
}

// ---- the rich-text object

constexpr uint16_t kNotes = 1, kBare = 2;
constexpr int32_t kRichSaveLoop = 4;

std::string LongRtf() {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ";
    for (int i = 1; i <= 30; ++i) rtf += "Line number " + std::to_string(i) + " of the notes.\\par ";
    return rtf + "}";
}

// With `bare`, a second rich-text object comes first in the object table, for the tests to take
// its document away.
AppSpec RichApp(bool load, bool bare = false) {
    AppSpec spec;
    RichTextSpec notes{.flags = 0x02, .width = 160, .height = 60, .text = LongRtf()};
    spec.definitions = {DefinitionSpec{
        .number = kNotes, .kind = kRichTextKind, .name = "Notes", .properties = RichTextBody(notes)}};
    FrameSpec frame;
    frame.width = 320, frame.height = 200;
    frame.items = {{1, kNotes, 10, 10, 0, 0}};
    if (bare) {
        RichTextSpec other{.width = 80, .height = 40, .text = LongRtf()};
        spec.definitions.push_back(DefinitionSpec{
            .number = kBare, .kind = kRichTextKind, .name = "Bare", .properties = RichTextBody(other)});
        frame.items.insert(frame.items.begin(), FrameItemSpec{2, kBare, 200, 10, 0, 0});
    }
    EventProgramWriter w = Counted(load, kRichSaveLoop);
    w.group(AtLoop(2)
                .action(RichTextDoes(kNotes, RichTextActions::kInsertText).param(StringExpr("\"added \"")))
                .action(RichTextDoes(kNotes, RichTextActions::kZoom).param(Expr("150")))
                .action(RichTextDoes(kNotes, RichTextActions::kScrollY).param(Expr("45")))
                .action(RichTextDoes(kNotes, RichTextActions::kSelectWord).param(Expr("2"))));
    frame.events.raw(w.bytes());
    spec.frames = {frame};
    spec.globalValues = {0};
    return spec;
}

// The block keeps the object's view: its scroll and zoom come back. Its text and selection are
// the definition's again, as the block holds no more than the view.
TEST(SavedPositionState, TheRichTextObjectKeepsItsView) {
    int32_t scrollX = 0, scrollY = 0;
    std::vector<uint8_t> file;
    {
        PlayedApp saving(RichApp(false));
        ASSERT_TRUE(saving.started()) << saving.loadError();
        ASSERT_TRUE(saving.playLoops(kRichSaveLoop));
        RichDocument* d = RichTextOf(ObjectOf(saving.state(), kNotes))->document;
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->zoom, 150);
        ASSERT_GT(d->scrollY, 0) << "the fixture scrolls";
        ASSERT_FALSE(d->ranges.empty()) << "and selects";
        scrollX = d->scrollX, scrollY = d->scrollY;
        file = LoadBytes(saving.session.scratch.nativeFile(kFile));
        ASSERT_FALSE(file.empty());
    }
    std::string definitionText;
    {
        PlayedApp unsaved(RichApp(true));
        ASSERT_TRUE(unsaved.playLoops(1));
        definitionText =
            RichTextOf(ObjectOf(unsaved.state(), kNotes))->document->groups[0].paragraphs[0].text;
    }

    PlayedApp loading(RichApp(true));
    SaveBytes(loading.session.scratch.nativeFile(kFile), file);
    ASSERT_TRUE(loading.playLoops(1));
    ASSERT_EQ(loading.state()->lastLoadLoop, kRichSaveLoop);
    RichDocument* d = RichTextOf(ObjectOf(loading.state(), kNotes))->document;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->zoom, 150);
    EXPECT_EQ(d->scrollX, scrollX);
    EXPECT_EQ(d->scrollY, scrollY);
    EXPECT_EQ(d->groups[0].paragraphs[0].text, definitionText);
    EXPECT_TRUE(d->ranges.empty());
}

// An object left without a document (as when memory ran short) has no view to keep: its block
// holds none and gives none, and the object beside it, read after it, keeps its own view.
TEST(SavedPositionState, ARichTextObjectWithoutADocumentKeepsNoView) {
    std::vector<uint8_t> file;
    int32_t scrollY = 0;
    {
        PlayedApp saving(RichApp(false, true));
        ASSERT_TRUE(saving.started()) << saving.loadError();
        ASSERT_TRUE(saving.playLoops(1));
        RichTextObject* bare = RichTextOf(ObjectOf(saving.state(), kBare));
        ASSERT_TRUE(bare && bare->document);
        ASSERT_LT(ObjectOf(saving.state(), kBare)->number, ObjectOf(saving.state(), kNotes)->number)
            << "the bare object's block comes first in the file";
        DestroyDocument(bare->document);
        bare->document = nullptr;
        ASSERT_TRUE(saving.playLoops(kRichSaveLoop));
        RichDocument* d = RichTextOf(ObjectOf(saving.state(), kNotes))->document;
        ASSERT_EQ(d->zoom, 150);
        scrollY = d->scrollY;
        ASSERT_GT(scrollY, 0);
        file = LoadBytes(saving.session.scratch.nativeFile(kFile));
        ASSERT_FALSE(file.empty());
    }
    PlayedApp loading(RichApp(true, true));
    SaveBytes(loading.session.scratch.nativeFile(kFile), file);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loading.playLoops(1));
    const std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_EQ(loading.state()->lastLoadLoop, kRichSaveLoop) << messages;
    RichDocument* notes = RichTextOf(ObjectOf(loading.state(), kNotes))->document;
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->zoom, 150);
    EXPECT_EQ(notes->scrollY, scrollY);
    // The bare object is made again with its definition's document, and keeps that one's view.
    RichDocument* bare = RichTextOf(ObjectOf(loading.state(), kBare))->document;
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->zoom, 100);
    EXPECT_EQ(bare->scrollX, 0);
    EXPECT_EQ(bare->scrollY, 0);
}

// ---- key-pressed conditions

// A key held while the position loads is not a new press in the loop after: the group's memory
// of the loop it last looked is the load's loop.
AppSpec KeyApp(bool load) {
    AppSpec spec;
    PropertiesSpec thing;
    thing.objectFlags = ObjectFlags::kAlterableData;
    spec.definitions = {DefinitionSpec{
        .number = 1, .kind = kActiveKind, .name = "Thing", .properties = PropertiesBody(thing)}};
    FrameSpec frame;
    frame.items = {{1, 1, 10, 10, 0, 0}};
    EventProgramWriter w = Counted(load, 5);
    w.group(EveryLoop(KeyPressed('A')).action(AddToGlobal(1, "1")));
    frame.events.raw(w.bytes());
    spec.frames = {frame};
    spec.globalValues = {0, 0};
    return spec;
}

TEST(SavedPositionState, AKeyHeldWhileLoadingIsNoNewPress) {
    PlayedApp saving(KeyApp(false));
    ASSERT_TRUE(saving.playLoops(6));
    const std::vector<uint8_t> file = LoadBytes(saving.session.scratch.nativeFile(kFile));
    ASSERT_FALSE(file.empty());

    PlInputScriptLoadText("0 key A down", '\n', "test");
    PlayedApp loading(KeyApp(true));
    SaveBytes(loading.session.scratch.nativeFile(kFile), file);
    const bool played = loading.playLoops(10);
    PlInputScriptLoadText("", '\n', "test");
    ASSERT_TRUE(played);
    EXPECT_EQ(loading.state()->lastLoadLoop, 5);
    EXPECT_EQ(loading.globalInt(1), 0)
        << "the press before the load went with the frame, and none came after";
    // The key goes up again, so that the next test of the process finds no key held.
    PlSimulateKey('A', false);
    loading.finish();
}

} // namespace

namespace {

// ---- how objects show, and their state

// Two owner-drawn counters (red bars) and the probe plug-in's object: Shown starts visible and is
// hidden in loop 2, Hidden starts hidden and is shown in loop 2, the probe's object is hidden in
// loop 2; loop 3 saves. Loop 6 turns the counters round again.
constexpr uint16_t kShown = 1, kHidden = 2, kProbeObject = 3;
constexpr int32_t kShowSaveLoop = 3;

AppSpec ShowingApp(bool load) {
    AppSpec spec;
    namespace CA = CommonActions;
    CounterSpec bar{.display = 3, .width = 8, .height = 4, .colour1 = 0x000000FF, .initial = 100};
    Bytes shown = CounterBody(bar);
    std::vector<uint8_t> hidden = shown.vector();
    hidden[42] &= uint8_t(~0x08); // not visible at start
    spec.definitions = {
        DefinitionSpec{.number = kShown, .kind = kCounterKind, .name = "Shown", .properties = shown},
        DefinitionSpec{
            .number = kHidden, .kind = kCounterKind, .name = "Hidden", .properties = Bytes().raw(hidden)},
    };
    FrameSpec frame;
    frame.width = 64, frame.height = 32, frame.background = 0;
    frame.items = {{1, kShown, 8, 8, 0, 0}, {2, kHidden, 24, 8, 0, 0}};
    spec.frames = {frame};
    AddProbeObject(spec, kProbeObject, 3, 0, ObjectFlags::kSprite);
    EventProgramWriter w = Counted(load, kShowSaveLoop);
    w.group(AtLoop(2)
                .action(ObjectDoes(kCounterKind, kShown, CA::kMakeInvisible))
                .action(ObjectDoes(kCounterKind, kHidden, CA::kMakeVisible))
                .action(ObjectDoes(32, kProbeObject, CA::kMakeInvisible)));
    w.group(AtLoop(6)
                .action(ObjectDoes(kCounterKind, kShown, CA::kMakeVisible))
                .action(ObjectDoes(kCounterKind, kHidden, CA::kMakeInvisible)));
    spec.frames[0].events.raw(w.bytes());
    spec.globalValues = {0};
    return spec;
}

// Every object's sprite shows or hides as it was saved, whatever draws it, and hiding and
// showing go on from there.
TEST(SavedPositionState, EveryObjectComesBackShownOrHiddenAsSaved) {
    PlayedApp saving(ShowingApp(false));
    ASSERT_TRUE(saving.started()) << saving.loadError();
    ASSERT_TRUE(saving.playLoops(kShowSaveLoop));
    const std::vector<uint8_t> file = LoadBytes(saving.session.scratch.nativeFile(kFile));
    ASSERT_FALSE(file.empty());

    PlayedApp loading(ShowingApp(true));
    SaveBytes(loading.session.scratch.nativeFile(kFile), file);
    auto shown = [&](int x) {
        const ZsSurface* display = ZsWindowGetDisplay(FrameWindowObject(loading.app()));
        return display && ZsPixelToColour(display->Row(9)[x]) == 0x0000FFu;
    };
    ASSERT_TRUE(loading.playLoops(1));
    ASSERT_TRUE(shown(9)) << "the loading run's Shown is shown";
    ASSERT_FALSE(shown(25));
    ASSERT_TRUE(loading.playLoops(kShowSaveLoop + 1));
    FrameRunState* s = loading.state();
    ASSERT_EQ(s->lastLoadLoop, kShowSaveLoop);
    EXPECT_FALSE(shown(9)) << "Shown was hidden when saved";
    EXPECT_TRUE(shown(25)) << "Hidden was shown when saved";
    ObjectHeader* probe = ObjectOf(s, kProbeObject);
    ASSERT_NE(probe, nullptr);
    ASSERT_NE(MotionPartOf(probe)->sprite, nullptr);
    EXPECT_TRUE(ZsSpriteGetFlags(s->frameWindowObject, MotionPartOf(probe)->sprite) & kZsSpriteHidden)
        << "the plug-in object's sprite is hidden";
    ASSERT_TRUE(loading.playLoops(6));
    EXPECT_TRUE(shown(9)) << "shown again";
    EXPECT_FALSE(shown(25)) << "hidden again";
}

// An object saved while it disappears through its animation is being destroyed in the loaded
// frame: counts leave it out, and it goes when its animation ends.
TEST(SavedPositionState, AnObjectSavedWhileItDisappearsIsStillBeingDestroyed) {
    constexpr uint16_t kHero = 1;
    auto app = [](bool load) {
        AppSpec spec;
        AddNumberedImages(spec, 4);
        AnimationSet set;
        Direction standing, leaving;
        standing.images = {1};
        // Disappearing shows 4 frames, slowly: long enough to be saved in.
        leaving.minRate = leaving.maxRate = 10;
        leaving.repeat = 1;
        leaving.images = {1, 2, 3, 4};
        set[0] = {{0, standing}};
        set[AnimationNumber::kDisappearing] = {{0, leaving}};
        spec.definitions = {DefinitionSpec{.number = kHero,
                                           .kind = kActiveKind,
                                           .name = "Hero",
                                           .properties = AnimatedActiveProperties(AnimationHeader(set))}};
        FrameSpec frame;
        frame.items = {{1, kHero, 20, 20, 0, 0}};
        EventProgramWriter w = Counted(load, 3);
        w.group(AtLoop(2).action(Action(kActiveKind, CommonActions::kDestroy, kHero)));
        // G1: 1 while the count of active objects (which leaves out those being destroyed) is 1.
        w.group(EveryLoop().action(SetGlobal(1, "0")));
        w.group(EveryLoop(CreateCondition(-3).param(Compare(kEqual, "1"))).action(SetGlobal(1, "1")));
        frame.events.raw(w.bytes());
        spec.frames = {frame};
        spec.globalValues = {0, 0};
        return spec;
    };
    PlayedApp saving(app(false));
    ASSERT_TRUE(saving.started()) << saving.loadError();
    ASSERT_TRUE(saving.playLoops(1));
    ASSERT_EQ(saving.globalInt(1), 1) << "counts take it while it lives";
    ASSERT_TRUE(saving.playLoops(3));
    ObjectHeader* hero = ObjectOf(saving.state(), kHero);
    ASSERT_NE(hero, nullptr) << "the fixture saves the hero while it disappears";
    ASSERT_TRUE(hero->stateFlags & ObjectStateFlags::kBeingDestroyed);
    ASSERT_EQ(saving.globalInt(1), 0) << "counts leave it out";
    const std::vector<uint8_t> file = LoadBytes(saving.session.scratch.nativeFile(kFile));
    ASSERT_FALSE(file.empty());

    PlayedApp loading(app(true));
    SaveBytes(loading.session.scratch.nativeFile(kFile), file);
    ASSERT_TRUE(loading.playLoops(4));
    ASSERT_EQ(loading.state()->lastLoadLoop, 3);
    hero = ObjectOf(loading.state(), kHero);
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(hero->stateFlags & ObjectStateFlags::kBeingDestroyed);
    EXPECT_EQ(loading.globalInt(1), 0) << "counts leave it out";
    int32_t loop = 4;
    while (ObjectOf(loading.state(), kHero) && loop < 200) ASSERT_TRUE(loading.playLoops(++loop));
    EXPECT_EQ(ObjectOf(loading.state(), kHero), nullptr) << "it goes when its animation ends";
}

} // namespace

namespace {

// A position of another frame: frame 0 sends the application to frame 1, which saves at G0 = 4
// and goes back at G0 = 6; at G0 = 8 frame 0 asks for the file as another frame's, so the
// application goes to frame 1 and begins it from the file, and ends in the loop after the load.
// The probe's object there is made by the frame's first beginning and by the load, nothing else:
// the saved objects make the frame, its initial ones are not made.
TEST(SavedPositionState, AFrameBegunFromAPositionMakesOnlyTheSavedObjects) {
    namespace SA = StoryboardActions;
    constexpr int16_t kLoadOtherFramePosition = 30;
    AppSpec spec;
    spec.frames = {FrameSpec{}, FrameSpec{}};
    AddProbeObject(spec, 1, 1);
    spec.frames[0].items.clear(); // the probe's object lives in frame 1 only
    EventProgramWriter first;
    first.group(EveryLoop().action(AddToGlobal(0, "1")));
    first.group(AtLoop(1).action(Action(kStoryboard, SA::kNextFrame)));
    first.group(PositionActionAt(kLoadOtherFramePosition, 8, kFile));
    spec.frames[0].events.raw(first.bytes());
    EventProgramWriter second;
    second.group(EveryLoop().action(AddToGlobal(0, "1")));
    second.group(PositionActionAt(kSavePositionAction, 4, kFile));
    second.group(AtLoop(6).action(Action(kStoryboard, SA::kPreviousFrame)));
    second.group(EveryLoop(Condition(kStoryboard, StoryboardConditions::kPositionLoaded))
                     .action(Action(kStoryboard, SA::kEndApplication)));
    spec.frames[1].events.raw(second.bytes());
    spec.globalValues = {0};

    PlayedApp played(spec);
    ASSERT_TRUE(played.started()) << played.loadError();
    ProbeJournal journal(played.session.scratch.nativeFile("journal.txt"));
    testing::internal::CaptureStderr();
    const bool ended = played.playToEnd(40);
    const std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended) << "ended after the load: " << messages;
    EXPECT_EQ(messages, "");
    EXPECT_EQ(journal.calls({"LoadRunObject"}).size(), 1u) << "the position loaded";
    EXPECT_EQ(journal.calls({"CreateRunObject"}).size(), 2u) << "frame 1 begun, then loaded";
    EXPECT_EQ(journal.calls({"DestroyRunObject"}).size(), 2u) << "frame 1 left twice";
}

} // namespace

namespace {

// ---- objects without their sprites: culled out of view, hidden

// A frame twice the window's size. Far, FarHidden and FarBar lie beyond the activity area and
// lose their sprites (or their place on the display chain) in the first loop; Faded and Bar are
// hidden in loop 1, FarHidden too; Flashing flashes, half-transparent. Loop 6 centres the view on
// the far objects, which come back into view. Near's alterable data holds a value and a flag.
constexpr uint16_t kNear = 1, kFar = 2, kFarHidden = 3, kFaded = 4, kFlashing = 5, kBar = 6, kFarBar = 7;
constexpr int32_t kCullSaveLoop = 3;

AppSpec CullingApp() {
    namespace CA = CommonActions;
    AppSpec spec;
    AddBankChunks(spec, kBankImages, {std::nullopt, ImageItem(Picture("aaaa\naaaa\naaaa\naaaa\n"))});
    CounterSpec bar{.display = 3, .width = 8, .height = 4, .colour1 = 0x000000FF, .initial = 100};
    auto active = [](uint16_t number, const char* name, uint32_t flags = 0) {
        return DefinitionSpec{
            .number = number, .kind = kActiveKind, .name = name, .properties = ActiveBody(1, 0x0220 | flags)};
    };
    spec.definitions = {
        active(kNear, "Near", ObjectFlags::kAlterableData), active(kFar, "Far"),         active(kFarHidden, "FarHidden"),
        active(kFaded, "Faded"),   active(kFlashing, "Flashing"),
        DefinitionSpec{.number = kBar, .kind = kCounterKind, .name = "Bar", .properties = CounterBody(bar)},
        DefinitionSpec{.number = kFarBar, .kind = kCounterKind, .name = "FarBar", .properties = CounterBody(bar)},
    };
    FrameSpec frame;
    frame.width = 640, frame.height = 480, frame.background = 0;
    frame.items = {{1, kNear, 20, 20, 0, 0},      {2, kFar, 600, 20, 0, 0},   {3, kFarHidden, 600, 60, 0, 0},
                   {4, kFaded, 40, 20, 0, 0},     {5, kFlashing, 60, 20, 0, 0}, {6, kBar, 80, 20, 0, 0},
                   {7, kFarBar, 600, 100, 0, 0}};
    EventProgramWriter w;
    w.group(EveryLoop().action(AddToGlobal(0, "1")));
    w.group(AtLoop(1)
                .action(ObjectDoes(kActiveKind, kNear, CA::kSetAlterableValue).param(ValueIndex(3)).param(Expr("77")))
                .action(ObjectDoes(kActiveKind, kNear, CA::kFlagOn).param(Expr("2")))
                .action(ObjectDoes(kActiveKind, kFarHidden, CA::kMakeInvisible))
                .action(ObjectDoes(kActiveKind, kFaded, CA::kMakeInvisible))
                .action(ObjectDoes(kActiveKind, kFlashing, CA::kFlash).param(TimerParam(1000)))
                .action(ObjectDoes(kActiveKind, kFlashing, CA::kSetSemiTransparency).param(Expr("64")))
                .action(ObjectDoes(kCounterKind, kBar, CA::kMakeInvisible)));
    w.group(AtLoop(6).action(Action(kStoryboard, StoryboardActions::kScrollHorizontally).param(Expr("600"))));
    frame.events.raw(w.bytes());
    spec.frames = {frame};
    spec.globalValues = {0};
    return spec;
}

// How each object shows: its sprite (and whether the library hides it) or its place on the display
// chain, and the sprite block's fields.
std::string ShowState(FrameRunState* s) {
    std::string out;
    for (int32_t n = 0; n < s->maxObjects; ++n) {
        ObjectHeader* o = s->objectTable[n].object;
        if (!o || !o->creationId) continue;
        const SpriteBlock* b = SpriteBlockOf(o);
        const ZsSprite* sprite = MotionPartOf(o)->sprite;
        out += "#" + std::to_string(o->number) + " def " + std::to_string(o->definitionNumber) + " state " +
               std::to_string(o->stateFlags) + " sprite " +
               (sprite ? (ZsSpriteGetFlags(s->frameWindowObject, MotionPartOf(o)->sprite) & kZsSpriteHidden
                              ? "hidden"
                              : "shown")
                       : "none") +
               " chain " + std::to_string(o->displayChainLink) + " flash " + std::to_string(b->flashInterval) +
               "," + std::to_string(b->flashCountdown) + " z " + std::to_string(b->zOrder) + " flags " +
               std::to_string(b->spriteFlags) + " ink " + std::to_string(b->inkEffect) + "," +
               std::to_string(b->effectParameter) + " sprite state " + std::to_string(b->spriteState) +
               " initial " + std::to_string(b->initialSpriteFlags) + "\n";
    }
    // The sprites back to front.
    for (ZsSprite* sp = ZsWindowFirstSprite(s->frameWindowObject, 0, 0); sp;
         sp = ZsWindowNextSprite(s->frameWindowObject, sp, 2))
        out += std::to_string(static_cast<ObjectHeader*>(ZsSpriteGetUserData(sp))->number) + " ";
    return out;
}

std::vector<uint8_t> SaveTo(FrameRunState* s, const std::string& native) {
    ZsInputFile out = ZsFileCreate(PlPlayerPath(native));
    EXPECT_NE(out, kZsNoFile);
    EXPECT_EQ(SavePosition(s, out), 1);
    ZsFileClose(out);
    return LoadBytes(native);
}

// A position loaded and saved again is the file it was loaded from: each object shows as it was
// saved, the culled ones without a sprite until they come back into view.
TEST(SavedPositionState, ObjectsWithoutTheirSpritesComeBackAsSavedAndSaveAlike) {
    constexpr int32_t kLastLoop = 8;
    std::string atSave;
    std::vector<std::string> after; // loops kCullSaveLoop + 1 ... kLastLoop
    std::vector<uint8_t> file;
    {
        PlayedApp saving(CullingApp());
        ASSERT_TRUE(saving.started()) << saving.loadError();
        ASSERT_TRUE(saving.playLoops(kCullSaveLoop));
        for (uint16_t far : {kFar, kFarHidden, kFarBar})
            ASSERT_TRUE(SpriteBlockOf(ObjectOf(saving.state(), far))->spriteState & SpriteState::kCulled)
                << "the fixture saves object " << far << " culled";
        ASSERT_EQ(MotionPartOf(ObjectOf(saving.state(), kFar))->sprite, nullptr);
        const AlterableData* near = AlterableDataOf(ObjectOf(saving.state(), kNear));
        ASSERT_TRUE(near->values[3].integer == 77 && near->alterableFlags == 4u) << "the fixture sets them";
        atSave = ShowState(saving.state());
        file = SaveTo(saving.state(), saving.session.scratch.nativeFile(kFile));
        ASSERT_FALSE(file.empty());
        for (int32_t loop = kCullSaveLoop + 1; loop <= kLastLoop; ++loop) {
            ASSERT_TRUE(saving.playLoops(loop));
            after.push_back(ShowState(saving.state()));
        }
        ASSERT_NE(MotionPartOf(ObjectOf(saving.state(), kFar))->sprite, nullptr) << "the fixture comes into view";
    }

    PlayedApp loading(CullingApp());
    ASSERT_TRUE(loading.playLoops(1));
    const std::string native = loading.session.scratch.nativeFile(kFile);
    SaveBytes(native, file);
    ZsInputFile in = ZsFileOpen(PlPlayerPath(native), 0);
    ASSERT_EQ(LoadPositionFile(loading.state(), in), LoadOutcome::kLoaded);
    ZsFileClose(in);
    EXPECT_EQ(ShowState(loading.state()), atSave);
    const AlterableData* near = AlterableDataOf(ObjectOf(loading.state(), kNear));
    EXPECT_EQ(near->values[3].integer, 77);
    EXPECT_EQ(near->alterableFlags, 4u);
    const std::vector<uint8_t> again = SaveTo(loading.state(), loading.session.scratch.nativeFile("again.zrp"));
    ASSERT_EQ(again.size(), file.size());
    EXPECT_TRUE(again == file) << "first differing byte at "
                               << std::mismatch(again.begin(), again.end(), file.begin()).first - again.begin();

    // It plays on alike: the view moves to the far objects, which get their sprites back.
    for (int32_t loop = kCullSaveLoop + 1; loop <= kLastLoop; ++loop) {
        ASSERT_TRUE(loading.playLoops(loop));
        ASSERT_EQ(ShowState(loading.state()), after[size_t(loop - kCullSaveLoop - 1)]) << "loop " << loop;
    }
}

} // namespace
