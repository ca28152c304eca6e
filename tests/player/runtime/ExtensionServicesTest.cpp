// The player's services for plug-ins: the plug-ins of the build called through real event
// programs, and the services record's routines on their own.
#include "platform/Files.h"
#include "player/app/PlayerServicesEvents.h"
#include "player/events/Expression.h"
#include "player/events/RoutineTables.h"
#include "player/runtime/AppList.h"
#include "player/runtime/AppRecord.h"
#include "player/runtime/ExtensionHost.h"
#include "player/runtime/FrameDefinition.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/PlayerServicesHost.h"
#include "player/runtime/ScopeGuard.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/EventTestFrame.h"
#include "tests/support/PlayerSession.h"
#include "tests/support/probe/PluginHarness.h"
#include "tests/support/probe/ProbeApps.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;
using Lines = std::vector<std::string>;

namespace {

constexpr int16_t kKind = 32;

// A plug-in of the build bound into a run record, as the host binds it.
ExtensionRunRecord RunRecordOf(PluginModule& module) {
    ExtensionRunRecord run{};
    for (const ExportSlot& slot : kRunTimeExportSlots) BindExport(&run, slot, module.get<void*>(slot.name));
    auto infos = module.get<GetRunObjectInfosRoutine>("GetRunObjectInfos");
    EXPECT_NE(infos, nullptr);
    if (infos) infos(nullptr, &run.info);
    return run;
}

Element Extension(bool condition, int code) {
    return condition ? Condition(kKind, ExtensionConditionNumber(code), 1)
                     : Action(kKind, ExtensionActionNumber(code), 1);
}

TEST(ExtensionServices, ThePixelExpressionReadsABackdropPixelIntoAGlobalValue) {
    PluginModule lumenkit(BuiltPlugin("lumenkit.zrx"));
    ASSERT_TRUE(lumenkit.loaded()) << lumenkit.error();
    FrameWindow window(40, 30);
    ZsSurfaceSetPixel(&window.surface, 7, 5, 0x00C0FFEE);

    EventTestFrame frame;
    frame.addEntry(1, kKind);
    frame.addObject(1);
    frame.setExtensions({RunRecordOf(lumenkit)});
    frame.state()->frameWindowObject = window.window;
    InstallFrameRunServices(frame.state());

    EventProgramWriter writer;
    writer.group(Group()
                     .condition(Always().everyLoop())
                     .action(SetGlobal(0, "$32.80[1](7, 5)"))
                     .action(SetGlobal(1, "$32.80[1](40, 5)"))
                     // A call inside the first argument of another: 7 + 0x102030 - 0x102030.
                     .action(SetGlobal(2, "$32.80[1](7 + $32.80[1](0, 0) - 1056816, 5) + 1")));
    // Its conditions are true when evaluated, and its actions leave everything as it was.
    writer.group(
        Group()
            .condition(Extension(true, 1).param(StringExpr("\"a\"")).param(StringExpr("\"b\"")).everyLoop())
            .action(Extension(false, 21)
                        .param(Expr("1"))
                        .param(Expr("2"))
                        .param(Expr("3"))
                        .param(Expr("4"))
                        .param(Expr("5"))
                        .param(Expr("6"))
                        .param(Expr("7"))
                        .param(Expr("8")))
            .action(Extension(false, 9))
            .action(SetGlobal(3, "G#3 + 1")));
    ASSERT_EQ(frame.start(writer), 0);
    frame.runLoops(2);
    EXPECT_EQ(frame.globalInt(0), 0x00C0FFEE);
    EXPECT_EQ(frame.globalInt(1), 0) << "outside the surface";
    EXPECT_EQ(frame.globalInt(2), 0x00C0FFEE + 1);
    EXPECT_EQ(frame.globalInt(3), 2);
}

class ProbeEvents : public ::testing::Test {
protected:
    ScratchFolder scratch;
    ProbeJournal journal{scratch.nativeFile("journal.txt")};
    PluginModule probe{BuiltPlugin("probe.zrx")};
    EventTestFrame frame;
    ObjectHeader* object = nullptr;

    void SetUp() override {
        ASSERT_TRUE(probe.loaded()) << probe.error();
        frame.addEntry(1, kKind);
        object = frame.addObject(1);
        frame.setExtensions({RunRecordOf(probe)});
        InstallFrameRunServices(frame.state());
        std::remove(scratch.nativeFile("journal.txt").c_str()); // what binding the plug-in journalled
    }
    std::string n() const { return std::to_string(object->number); }
};

TEST_F(ProbeEvents, RoutinesReadTheirParametersThroughTheServices) {
    EventProgramWriter writer;
    writer.group(
        Group()
            .condition(Always().everyLoop())
            .action(Extension(false, probe::Action::kReadParameters)
                        .param(Expr("7.9"))
                        .param(Expr("3"))
                        .param(Expr("40 + 2")))
            // Fewer parameters than it reads: the last read finds none.
            .action(Extension(false, probe::Action::kReadParameters).param(Expr("-7.9")).param(Expr("2.5")))
            .action(Extension(false, probe::Action::kJournalValues).param(Expr("5")).param(Expr("6")))
            .action(SetGlobal(0, "$32.80[1](2, 40)"))
            .action(SetGlobal(1, "$32.81[1](5)"))
            .action(SetGlobalString(0, "$32.82[1]")));
    ASSERT_EQ(frame.start(writer), 0);
    frame.runLoop();
    EXPECT_EQ(journal.lines(),
              // Asked as an object, a number is none.
              (Lines{"Action 1 object=" + n() + " int=7 float=3 evaluated=0",
                     "Action 1 object=" + n() + " int=-7 float=2.5 evaluated=0",
                     "Action 0 object=" + n() + " a=5 b=6", "Expression 0 object=" + n() + " a=2 b=40"}));
    EXPECT_EQ(frame.globalInt(0), 42);
    EXPECT_EQ(frame.globalDouble(1), 2.5);
    EXPECT_EQ(frame.globalString(0), "probe");
}

TEST_F(ProbeEvents, ARaisedConditionRunsItsEventsBeforeTheTriggerReturns) {
    EventProgramWriter writer;
    writer.group(Group()
                     .condition(CompareGlobal(0, kEqual, "0").everyLoop())
                     .action(SetGlobal(0, "1"))
                     .action(Extension(false, probe::Action::kRaise)));
    writer.group(Group().condition(Extension(true, probe::Condition::kRaised)).action(AddToGlobal(1, "1")));
    writer.group(
        Group()
            .condition(Extension(true, probe::Condition::kFirstNonZero).param(Expr("G#1")).everyLoop())
            .action(AddToGlobal(2, "1")));
    ASSERT_EQ(frame.start(writer), 0);
    frame.runLoops(2);
    const Lines lines = journal.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 3),
              (Lines{"Action 5 object=" + n() + " raising", "Condition 0 object=" + n(),
                     "Action 5 object=" + n() + " raised"}));
    EXPECT_EQ(frame.globalInt(1), 1);
    EXPECT_EQ(frame.globalInt(2), 2) << "the test condition reads G#1 in both loops";
}

// ---- The services one by one.

TEST(ExtensionServices, ExpressionArgumentsComeInTheWantedType) {
    EventTestFrame frame;
    frame.addEntry(1, kKind);
    ObjectHeader* object = frame.addObject(1);
    frame.beginLoop();
    struct Case {
        const char* argument;
        intptr_t wanted;
        const char* expected; // as the plug-in would print it
    };
    const Case kCases[] = {
        {"7.9", WantedType::kInteger, "7"},
        {"-7.9", WantedType::kInteger, "-7"},
        {"\"abc\"", WantedType::kInteger, "0"},
        {"5", WantedType::kString, ""},
        {"\"abc\"", WantedType::kString, "abc"},
        {"3", WantedType::kFloat, "3"},
        {"\"abc\"", WantedType::kFloat, "0"},
        {"1.25", WantedType::kFloat, "1.25"},
        {"1", 7, "0"},
    };
    for (const Case& c : kCases) {
        // The function's own token, then its argument.
        Tokens tokens;
        tokens.token(kKind, 80);
        tokens.raw(ParseExpression(c.argument).bytes());
        std::vector<uint8_t> stream = tokens.bytes();
        frame.state()->tokenPointer = stream.data();
        intptr_t answer = FirstExpressionParameterService(object, c.wanted, 0);
        std::string shown = c.wanted == WantedType::kString
                                ? std::string(reinterpret_cast<const char*>(answer))
                            : c.wanted == WantedType::kFloat ? testing::PrintToString(ValueToFloat(answer))
                                                             : std::to_string(answer);
        EXPECT_EQ(shown, c.expected) << c.argument << " wanted " << c.wanted;
    }
    frame.endLoop();
}

TEST(ExtensionServices, ComparisonValuesAndRoutineTables) {
    auto frame = ZeroedFrameRunState();
    PlacedObject object(sizeof(ObjectHeader) + 16, 0, frame.get());
    frame->comparisonSlots[0] = IntegerValue(3);
    frame->comparisonSlots[1] = DoubleValue(-1.5);
    EXPECT_EQ(ValueToFloat(ComparisonValueService(object.object(), 0, 0)), 3.0f);
    EXPECT_EQ(ValueToFloat(ComparisonValueService(object.object(), 5, 0)), -1.5f)
        << "any other than 0: the second";
    frame->comparisonSlots[1] = StringValue("x");
    EXPECT_EQ(ValueToFloat(ComparisonValueService(object.object(), 1, 0)), 0.0f);

    auto* tables = reinterpret_cast<RoutineMasterTables*>(RoutineTablesService(object.object(), 0, 0));
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->triggeredConditions, kTriggeredConditionTable);
    EXPECT_EQ(tables->loopConditions, kLoopConditionTable);
    EXPECT_EQ(tables->actions, kActionTable);
    EXPECT_EQ(tables->expressions, kExpressionTable);
    PlayerServices* services = PlayerServicesFor(nullptr);
    EXPECT_EQ(services->GeneralService(services, GeneralServiceCode::kFree,
                                       reinterpret_cast<intptr_t>(tables), 0, 0),
              1);
}

TEST(ExtensionServices, ObjectServicesActUnderTheObjectsOwnApplication) {
    PlayerSession session;
    AppRecord* parent = session.loadMain(AppListing(std::vector<Bytes>{}));
    ASSERT_NE(parent, nullptr);
    AppRecord child;
    auto frame = ZeroedFrameRunState();
    frame->app = &child;
    frame->maxObjects = 10;
    std::vector<uint32_t> bitmap(1, 0);
    frame->destroyBitmap = bitmap.data();
    InstallFrameRunServices(frame.get());
    PlacedObject object(sizeof(ObjectHeader) + 16, 0, frame.get());
    object->number = 3;

    // The object's own update routine runs when it is told it changed.
    static AppRecord* seen;
    seen = nullptr;
    object->updateRoutine = [](ObjectHeader*) -> intptr_t {
        seen = GetCurrentApp();
        return 0;
    };
    ObjectServiceRoutines routines;
    routines.moveTo = [](ObjectHeader* o, int32_t x, int32_t y) {
        o->x = x * 10;
        o->y = y * 10;
    };
    const auto restore = RestoreOnExit(g_playerHooks.objectServices);
    g_playerHooks.objectServices = routines;
    SetCurrentApp(parent);
    frame->services.ObjectChangedService(object.object(), 0, 0);
    EXPECT_EQ(seen, &child) << "the sub-application is current while its object changes";
    EXPECT_EQ(GetCurrentApp(), parent) << "and the previous application afterwards";

    // A moving object goes through its movement; any other is placed directly.
    frame->services.SetPositionService(object.object(), 4, 5);
    EXPECT_EQ(object->x, 4);
    object->flags = ObjectFlags::kMovement;
    frame->services.SetPositionService(object.object(), 4, 5);
    EXPECT_EQ(object->x, 40);

    // Marked in the frame's bitmap once, however often it is asked; numbers outside are ignored.
    frame->services.DestroyObjectService(object.object(), 0, 0);
    frame->services.DestroyObjectService(object.object(), 0, 0);
    object->number = 12;
    frame->services.DestroyObjectService(object.object(), 0, 0);
    EXPECT_EQ(bitmap[0], 1u << 3);
    EXPECT_EQ(frame->destroyPending, 1);
    frame->services.RequestRedrawService(object.object(), 0, 0);
    EXPECT_EQ(frame->redrawFlags, RedrawFlags::kFullRedraw | RedrawFlags::kSecondRedraw);
}

TEST(ExtensionServices, GeneralServicesAndTheRecordsWords) {
    PlayerSession session;
    AppRecord* app = session.loadMain(AppListing(std::vector<Bytes>{}));
    ASSERT_NE(app, nullptr);
    PlayerServices* s = PlayerServicesFor(app);
    EXPECT_EQ(s->app, app);
    EXPECT_STREQ(s->applicationPath, app->dataFilePath.c_str());
    EXPECT_EQ(s->library, g_player.instance);
    EXPECT_EQ(s->PlayerVersionService(), 0x020040FE);
    EXPECT_EQ(s->reserved82, nullptr);
    EXPECT_EQ(s->reserved83, nullptr);

    struct Case {
        intptr_t code;
        intptr_t answer;
    };
    for (Case c :
         {Case{19, 1}, Case{105, 1}, Case{109, 1}, Case{0, 0}, Case{99, 0}, Case{111, 0}, Case{-1, 0}})
        EXPECT_EQ(s->GeneralService(s, c.code, 0, 0, 0), c.answer) << "code " << c.code;
    auto* block =
        reinterpret_cast<uint8_t*>(s->GeneralService(s, GeneralServiceCode::kAllocateZeroed, 16, 0, 0));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[15], 0);
    block = reinterpret_cast<uint8_t*>(
        s->GeneralService(s, GeneralServiceCode::kResize, reinterpret_cast<intptr_t>(block), 64, 0));
    ASSERT_NE(block, nullptr);
    block[63] = 1;
    EXPECT_EQ(s->GeneralService(s, GeneralServiceCode::kFree, reinterpret_cast<intptr_t>(block), 0, 0), 1);
    EXPECT_EQ(s->GeneralService(s, GeneralServiceCode::kAllocate, -5, 0, 0), 0);

    // The user words match no slot: no plug-in is loaded.
    EXPECT_EQ(s->SetExtensionUserData(app, reinterpret_cast<const void*>(&PlayerServicesFor), 5), 0);
    EXPECT_EQ(s->GetExtensionUserData(app, reinterpret_cast<const void*>(&PlayerServicesFor)), 0);
    EXPECT_EQ(s->GetExtensionUserData(nullptr, nullptr), 0);
}

TEST(ExtensionServices, ModelessDialogsAreListedOnce) {
    static bool registered = PlRegisterClass({"ModelessTest", PlDefWindowProc, 0, 0, 0});
    (void)registered;
    PlCreateWindowInfo info;
    info.className = "ModelessTest";
    info.style = kPlStylePopup;
    PlWindow* dialog = PlCreateWindow(info);
    ASSERT_NE(dialog, nullptr);
    PlMsg message;
    message.window = dialog;
    message.message = kPlMsgKeyDown;
    RegisterModelessDialog(dialog);
    RegisterModelessDialog(dialog);
    EXPECT_TRUE(IsModelessDialogMessage(&message));
    UnregisterModelessDialog(dialog);
    EXPECT_FALSE(IsModelessDialogMessage(&message)) << "registered twice, unregistered once: gone";
    PlDestroyWindow(dialog);
}

TEST(ExtensionServices, EmbeddedDataFiles) {
    PlayerSession session;
    const std::vector<uint8_t> data{'h', 'e', 'l', 'l', 'o'};
    AppRecord* app =
        session.loadMain(AppListing(std::vector<Bytes>{}, false, 1, {{"Data.TXT", data}, {"empty.txt", {}}}));
    ASSERT_NE(app, nullptr);
    PlayerServices* s = PlayerServicesFor(app);

    char first[kPathBufferSize], second[kPathBufferSize];
    ASSERT_EQ(s->AcquireEmbeddedFile("data.txt", first, 0), 1) << "names compare without case";
    ASSERT_EQ(s->AcquireEmbeddedFile("DATA.txt", second, 0), 1);
    EXPECT_STREQ(first, second) << "one copy for both";
    std::ifstream in(PlNativePath(first), std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              data);
    in.close();
    s->ReleaseEmbeddedFile("data.txt");
    EXPECT_TRUE(PlIsRegularFile(first));
    s->ReleaseEmbeddedFile("data.txt");
    EXPECT_FALSE(PlIsRegularFile(first)) << "deleted at the last release";

    EXPECT_EQ(s->AcquireEmbeddedFile("empty.txt", first, 0), 0);
    EXPECT_EQ(s->AcquireEmbeddedFile("C:\\other.txt", first, 0), 1);
    EXPECT_STREQ(first, "C:\\other.txt") << "a name that is not embedded is handed back";
    EXPECT_EQ(s->AcquireEmbeddedFile("", first, 0), 0);
    EXPECT_STREQ(first, "");
    EXPECT_EQ(s->AcquireEmbeddedFile("data.txt", nullptr, 0), 0);
    EXPECT_EQ(s->AcquireEmbeddedFile(std::string(300, 'x').c_str(), first, 0), 0)
        << "does not fit the buffer";

    uint32_t size = 0;
    intptr_t handle = s->OpenDataFileService("data.txt", &size, 0);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(size, 5u);
    char read[5];
    EXPECT_EQ(ZsFileRead(ZsInputFile(handle), read, 5), 0);
    EXPECT_EQ(std::string(read, 5), "hello");
    s->CloseDataFileService(handle);
    EXPECT_EQ(s->OpenDataFileService("", &size, 0), -1);
    EXPECT_EQ(s->OpenDataFileService(session.scratch.playerFile("missing").c_str(), &size, 0), -1);
    // The application's own file stays open.
    s->CloseDataFileService(app->dataFile);
    EXPECT_GE(ZsFileTell(app->dataFile), 0);
}

TEST(ExtensionServices, AModalPhasePausesTheFrameOrKeepsItRunning) {
    EXPECT_EQ(ModalTimerPeriod(200), 10u);
    EXPECT_EQ(ModalTimerPeriod(60), 16u);
    EXPECT_EQ(ModalTimerPeriod(0), 1000u);

    PlayerSession session;
    AppRecord* app = session.loadMain(AppListing(std::vector<Bytes>{}));
    ASSERT_NE(app, nullptr);
    app->state = kAppStateRunning;
    // The application plays a frame: the phase pauses that frame's run state.
    FrameDefinition playing;
    auto frame = ZeroedFrameRunState();
    playing.runState = frame.get();
    app->currentFrame = &playing;
    NoteFrameRunState(app, frame.get());
    const ScopeGuard forget([app] {
        NoteFrameRunState(app, nullptr);
        app->currentFrame = nullptr;
    });
    BeginModal();
    BeginModal(); // ignored
    EXPECT_EQ(frame->pauseCount, 1);
    EXPECT_EQ(app->modalNesting, 1u);
    EndModal();
    EndModal(); // ignored
    EXPECT_EQ(frame->pauseCount, 0);
    EXPECT_EQ(app->modalNesting, 0u);

    // Already paused: the modal phase leaves it so.
    frame->pauseCount = 1;
    BeginModal();
    EXPECT_EQ(frame->pauseCount, 1);
    EndModal();
    EXPECT_EQ(frame->pauseCount, 1) << "not resumed: the phase did not pause it";
    frame->pauseCount = 0;

    // Kept running: the timer steps it instead.
    app->header.flagsB |= kAppFlagBRunInModalLoops;
    BeginModal();
    EXPECT_TRUE(app->modalTimer);
    EXPECT_EQ(frame->pauseCount, 0);
    EndModal();
    EXPECT_FALSE(app->modalTimer);
    EXPECT_EQ(frame->pauseCount, 0);
}

} // namespace
