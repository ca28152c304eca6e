// The stage-effects plug-in as the player sees it: loaded from the build by absolute path and
// called through its exports.
#include "tests/support/Bytes.h"
#include "tests/support/probe/PluginHarness.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using zrtest::Bytes;
using zrtest::PlacedObject;

class Lumenkit : public ::testing::Test {
protected:
    zrtest::PluginModule module{std::string(ZR_BIN_DIR) + "/lumenkit.zrx"};

    // A fatal failure here makes the test framework skip the test body, so no test runs against a
    // library that did not load.
    void SetUp() override { ASSERT_TRUE(module.loaded()) << module.error(); }

    // A missing export is reported but does not end the test, so the routine comes back null and
    // the caller would then call through it.
    template <class Routine> Routine get(const char* name) {
        Routine routine = module.get<Routine>(name);
        EXPECT_NE(routine, nullptr) << name;
        return routine;
    }

    // The info starts zeroed, so a field the plug-in leaves alone reads as zero. Only the low 16
    // bits of the answer are compared.
    ExtensionRunInfo runInfo() {
        ExtensionRunInfo info{};
        EXPECT_EQ(get<GetRunObjectInfosRoutine>("GetRunObjectInfos")(nullptr, &info) & 0xFFFF, 1);
        return info;
    }

    // An object sized and created as the player does it.
    std::unique_ptr<PlacedObject> create(FrameRunState* frameRunState, uint32_t flags = 0) {
        // Only the low 16 bits of the size count. The creation answer is masked the same way, and
        // 0 there means success.
        intptr_t size = get<GetRunObjectDataSizeRoutine>("GetRunObjectDataSize")(frameRunState, nullptr);
        auto object = std::make_unique<PlacedObject>(size_t(size & 0xFFFF), flags, frameRunState);
        EXPECT_EQ(get<CreateRunObjectRoutine>("CreateRunObject")(object->object(), nullptr, nullptr) & 0xFFFF,
                  0);
        return object;
    }
    // Releases only what the plug-in holds for the object. The object's own memory stays with the
    // PlacedObject, which is why a test may call this twice on one object.
    void destroy(PlacedObject& object) {
        get<DestroyRunObjectRoutine>("DestroyRunObject")(object.object(), 0);
    }
};

// Stored data in a block of exactly its own size, so that a read past it is caught.
struct StoredBlock {
    // Owned here and freed by the destructor. An upgraded block is a separate allocation that the
    // test frees itself.
    uint8_t* data;
    explicit StoredBlock(const Bytes& bytes) : data(static_cast<uint8_t*>(std::malloc(bytes.size()))) {
        std::memcpy(data, bytes.view().data(), bytes.size());
    }
    ~StoredBlock() { std::free(data); }
};

// Writes a header of five 32-bit words, 20 bytes, then pads or cuts to actualSize. The total size
// is only what the header claims: Stored(1000, 1, 20) claims 1000 bytes but holds 20, and
// Stored(8, 1, 8) ends before the version at offset 8.
Bytes Stored(uint32_t totalSize, uint32_t version, size_t actualSize, uint8_t fill = 0xA5) {
    Bytes b;
    b.u32(totalSize).u32(0x11223344).u32(version).u32(0x55667788).u32(0x99AABBCC);
    while (b.size() < actualSize) b.u8(fill);
    b.vector().resize(actualSize);
    return b;
}

TEST_F(Lumenkit, OlderStoredDataBecomesTheVersionTwoBlockWithItsOldHeader) {
    struct Case {
        const char* what;
        Bytes stored;
        size_t headerBytesKept; // of the old header, from byte 0
    };
    const Case cases[] = {
        {"version 0, header only", Stored(20, 0, 20), 20},
        {"version 1 with more data than a header", Stored(40, 1, 40), 20},
        {"version 1 of the full size, garbage after the header", Stored(84, 1, 84), 20},
        {"a size that claims more than the block holds", Stored(1000, 1, 20), 20},
        {"a block shorter than a header, version readable", Stored(12, 1, 12), 12},
    };
    auto upgrade = get<UpdateEditStructureRoutine>("UpdateEditStructure");
    for (const Case& c : cases) {
        StoredBlock old(c.stored);
        auto* block = static_cast<uint8_t*>(upgrade(nullptr, old.data));
        ASSERT_NE(block, nullptr) << c.what;
        // Starting from zeros means the 0xA5 filler must not reach the new block. In the 12-byte
        // case bytes 12 to 19 stay zero too, since the old block never held them.
        std::vector<uint8_t> expected(84, 0);
        std::memcpy(expected.data(), c.stored.view().data(), c.headerBytesKept);
        // Size and version are written after the copy because the old header brings its own
        // values. Of the old header only bytes 4 to 7 and 12 to 19 survive.
        expected[0] = 84, expected[1] = expected[2] = expected[3] = 0;  // total size
        expected[8] = 2, expected[9] = expected[10] = expected[11] = 0; // version
        expected[20] = expected[21] = 1;
        EXPECT_EQ(std::vector<uint8_t>(block, block + 84), expected) << c.what;
        std::free(block); // the player's release: the C runtime
    }
}

TEST_F(Lumenkit, CurrentOrUnreadableStoredDataIsKept) {
    struct Case {
        const char* what;
        Bytes stored;
    };
    // A null answer means there is no replacement block. The version compares as unsigned:
    // 0x80000000 taken as signed would be negative, fall below 2 and be upgraded by mistake.
    const Case cases[] = {
        {"version 2", Stored(84, 2, 84)},
        {"version 3", Stored(84, 3, 84)},
        {"a version with bit 31 set reads as large", Stored(84, 0x80000000u, 84)},
        {"too short to hold a version", Stored(8, 1, 8)},
    };
    auto upgrade = get<UpdateEditStructureRoutine>("UpdateEditStructure");
    for (const Case& c : cases) {
        StoredBlock old(c.stored);
        EXPECT_EQ(upgrade(nullptr, old.data), nullptr) << c.what;
    }
    EXPECT_EQ(upgrade(nullptr, nullptr), nullptr);
}

TEST_F(Lumenkit, DescribesItsObjectKind) {
    ExtensionRunInfo info = runInfo();
    EXPECT_EQ(info.conditionCount, 3);
    EXPECT_EQ(info.actionCount, 56);
    EXPECT_EQ(info.expressionCount, 1);
    EXPECT_EQ(info.editDataSize, 84);
    EXPECT_EQ(info.editDataVersion, 2);
    EXPECT_EQ(info.flags, 0x100u);
    EXPECT_EQ(info.hookPriority, 100);
    EXPECT_EQ(info.editPreferences, 0);
    EXPECT_EQ(info.identifier, uint32_t('L') << 24 | uint32_t('M') << 16 | uint32_t('K') << 8 | 'T');
    // Each table has a routine per code and a null after the last.
    for (int i = 0; i < info.conditionCount; ++i) EXPECT_NE(info.conditions[i], nullptr) << i;
    for (int i = 0; i < info.actionCount; ++i) EXPECT_NE(info.actions[i], nullptr) << i;
    EXPECT_NE(info.expressions[0], nullptr);
    // Indexing with the count itself is intended: each table holds one entry more than its count.
    EXPECT_EQ(info.conditions[info.conditionCount], nullptr);
    EXPECT_EQ(info.actions[info.actionCount], nullptr);
    EXPECT_EQ(info.expressions[info.expressionCount], nullptr);
}

TEST_F(Lumenkit, AnswersItsInfoCodes) {
    auto getInfos = get<GetInfosRoutine>("GetInfos");
    // The codes answered with 0 include the gaps between the known ones, the first code past them
    // and a negative one.
    const std::pair<intptr_t, intptr_t> answers[] = {{0, 0x300}, {2, 0x100}, {6, 2}, {7, 249}, {1, 0},
                                                     {3, 0},     {4, 0},     {5, 0}, {8, 0},   {-1, 0}};
    for (auto [code, answer] : answers) EXPECT_EQ(getInfos(code), answer) << "code " << code;
}

// Every service slot of the frame counts its calls: conditions and actions must touch nothing.
int g_serviceCalls;
intptr_t CountingService(ObjectHeader*, intptr_t, intptr_t) {
    ++g_serviceCalls;
    return 0;
}
void FillWithCountingServices(FrameRunState* f) {
    // Treats the services structure as an array of 25 consecutive routine pointers, so this count
    // has to follow the structure's layout.
    auto* slots = reinterpret_cast<ServiceRoutine*>(&f->services);
    for (size_t i = 0; i < 25; ++i) slots[i] = CountingService;
}

TEST_F(Lumenkit, ConditionsAreTrueAndActionsChangeNothing) {
    auto frame = zrtest::ZeroedFrameRunState();
    FillWithCountingServices(frame.get());
    auto object = create(frame.get(), ObjectFlags::kSprite);
    ExtensionRunInfo info = runInfo();

    // The copies are taken after creation, which may write to the object, so that only the
    // conditions and actions are measured.
    std::vector<uint8_t> frameBefore(sizeof(FrameRunState));
    std::memcpy(frameBefore.data(), frame.get(), sizeof(FrameRunState));
    std::vector<uint8_t> objectBefore(size_t(object->object()->size));
    std::memcpy(objectBefore.data(), object->object(), objectBefore.size());

    // Reset last, so that calls made during creation or the info query do not count.
    g_serviceCalls = 0;
    for (int i = 0; i < info.conditionCount; ++i)
        EXPECT_NE(info.conditions[i](object->object(), 5, 7), 0) << "condition " << i;
    for (int i = 0; i < info.actionCount; ++i)
        EXPECT_EQ(info.actions[i](object->object(), 5, 7), 0) << "action " << i;
    EXPECT_EQ(g_serviceCalls, 0) << "a parameter was read or a service called";
    EXPECT_EQ(std::memcmp(frameBefore.data(), frame.get(), sizeof(FrameRunState)), 0);
    EXPECT_EQ(std::memcmp(objectBefore.data(), object->object(), objectBefore.size()), 0);
    destroy(*object);
}

TEST_F(Lumenkit, RunObjectHasAFixedSizeAndStopsBeingHandled) {
    auto dataSize = get<GetRunObjectDataSizeRoutine>("GetRunObjectDataSize");
    auto frame = zrtest::ZeroedFrameRunState();
    const uint8_t stored[84] = {84};
    // The size must be the same with no frame and no stored data as with both.
    intptr_t size = dataSize(nullptr, nullptr);
    EXPECT_EQ(dataSize(frame.get(), stored), size);
    EXPECT_GT(size & 0xFFFF, intptr_t(sizeof(ObjectHeader)));

    // Whatever blocks the player gives the object, its data fits (the sanitizer checks it).
    for (uint32_t flags : {0u, kAllObjectBlocks, ObjectFlags::kMovement | ObjectFlags::kSprite}) {
        auto object = create(frame.get(), flags);
        EXPECT_EQ(get<HandleRunObjectRoutine>("HandleRunObject")(object->object()) & 1, 1);
        destroy(*object);
        destroy(*object); // a second release finds no reader
    }
    // A record too small for the object's data is refused.
    PlacedObject tiny(sizeof(ObjectHeader), 0, frame.get());
    EXPECT_NE(get<CreateRunObjectRoutine>("CreateRunObject")(tiny.object(), nullptr, nullptr) & 0xFFFF, 0);
}

// The pixel expression's arguments, as the player's two expression-argument services answer them.
struct ExpressionArguments {
    std::vector<intptr_t> values;
    // One cursor serves both services, so values go out in call order, whichever service asks.
    size_t next = 0;
    std::vector<std::string> calls;
    ExpressionRoutine nested = nullptr; // called from the first argument of the outer call
    ObjectHeader* nestedObject = nullptr;
};
// Points at a test's local variable, so it is set before the expression is called and cleared
// before the test ends.
ExpressionArguments* g_arguments;
ExpressionArguments WithValues(std::vector<intptr_t> values) {
    ExpressionArguments arguments;
    arguments.values = std::move(values);
    return arguments;
}

intptr_t Answer(const char* service, intptr_t wanted) {
    g_arguments->calls.push_back(std::string(service) + (wanted == WantedType::kInteger ? " int" : " other"));
    // Once the values run out the answer is 0, though the call is still logged.
    return g_arguments->next < g_arguments->values.size() ? g_arguments->values[g_arguments->next++] : 0;
}
intptr_t FirstArgument(ObjectHeader*, intptr_t wanted, intptr_t) {
    if (ExpressionRoutine nested = g_arguments->nested) {
        // Cleared before the nested call, which comes back through this same service and would
        // otherwise nest without end.
        g_arguments->nested = nullptr;
        g_arguments->calls.push_back("nested begins");
        nested(g_arguments->nestedObject, 0);
        g_arguments->calls.push_back("nested ends");
    }
    return Answer("first", wanted);
}
intptr_t NextArgument(ObjectHeader*, intptr_t wanted, intptr_t) {
    return Answer("next", wanted);
}

TEST_F(Lumenkit, PixelExpressionFetchesItsTwoIntegersAndAnswersZeroWithoutASurface) {
    auto frame = zrtest::ZeroedFrameRunState();
    frame->services.FirstExpressionParameterService = FirstArgument;
    frame->services.NextExpressionParameterService = NextArgument;
    ExpressionRoutine getPixel = runInfo().expressions[0];

    ExpressionArguments arguments = WithValues({3, 4});
    g_arguments = &arguments;
    auto object = create(frame.get());
    // Zeroed first, so that a float or string result bit found after the call can only have been
    // set since.
    object->object()->stateFlags = 0;
    EXPECT_EQ(getPixel(object->object(), 0), 0); // the frame has no window object
    EXPECT_EQ(arguments.calls, (std::vector<std::string>{"first int", "next int"}));
    EXPECT_EQ(
        object->object()->stateFlags & (ObjectStateFlags::kFloatResult | ObjectStateFlags::kStringResult), 0);

    // A GetPixel inside the first argument of another fetches its own arguments first-then-next,
    // and the outer call's second argument still comes from the next-argument service.
    auto inner = create(frame.get());
    // Assigning to the same variable keeps the global pointer valid and resets the cursor and the
    // log. The nested call takes 10 and 11, leaving 12 and 13 for the outer one.
    arguments = WithValues({10, 11, 12, 13});
    arguments.nested = getPixel;
    arguments.nestedObject = inner->object();
    getPixel(object->object(), 0);
    EXPECT_EQ(arguments.calls, (std::vector<std::string>{"nested begins", "first int", "next int",
                                                         "nested ends", "first int", "next int"}));

    // An object whose reader could not be made, and one with no frame state at all.
    PlacedObject bare(size_t(get<GetRunObjectDataSizeRoutine>("GetRunObjectDataSize")(nullptr, nullptr)), 0,
                      frame.get());
    arguments = WithValues({1, 2});
    EXPECT_EQ(getPixel(bare.object(), 0), 0);
    // Both arguments are still fetched although the object was never created and the answer is 0.
    EXPECT_EQ(arguments.calls.size(), 2u);
    bare->frameRunState = nullptr;
    EXPECT_EQ(getPixel(bare.object(), 0), 0);

    destroy(*inner);
    destroy(*object);
    g_arguments = nullptr;
}

TEST_F(Lumenkit, PixelExpressionReadsTheFramesDisplaySurfaceInsideItsBounds) {
    zrtest::FrameWindow frameWindow(40, 30);
    ASSERT_FALSE(ZsHandleFailed(frameWindow.window));
    // One pixel differs from the rest, so the case at 7, 5 proves that the coordinates are used,
    // and in the right order.
    ZsSurfaceSetPixel(&frameWindow.surface, 7, 5, 0x00C0FFEE);
    auto frame = zrtest::ZeroedFrameRunState();
    frame->frameWindowObject = frameWindow.window;
    frame->services.FirstExpressionParameterService = FirstArgument;
    frame->services.NextExpressionParameterService = NextArgument;
    ExpressionRoutine getPixel = runInfo().expressions[0];
    auto object = create(frame.get());

    struct Case {
        intptr_t x, y, colour;
    };
    // For a 40 by 30 surface, 39, 29 is the last pixel inside, while 40 and 30 are the first
    // column and row outside. The background colour is not zero, so a 0 can only mean out of
    // bounds.
    const Case kCases[] = {{7, 5, 0x00C0FFEE}, {0, 0, 0x00102030},  {39, 29, 0x00102030},
                           {40, 5, 0},         {7, 30, 0},          {-1, 5, 0},
                           {7, -1, 0},         {100000, -100000, 0}};
    for (const Case& c : kCases) {
        // Fresh arguments for each case start the cursor at the first value again.
        ExpressionArguments arguments = WithValues({c.x, c.y});
        g_arguments = &arguments;
        EXPECT_EQ(getPixel(object->object(), 0), c.colour) << c.x << ", " << c.y;
    }
    g_arguments = nullptr;
    destroy(*object);
}

} // namespace
