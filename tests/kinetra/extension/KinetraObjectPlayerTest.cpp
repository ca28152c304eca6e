// The physics object inside the player's own event engine: its actions read their parameters
// through the player's services, and the collisions it raises run the frame's triggered events
// before the trigger service returns.
#include "player/runtime/PlayerServicesHost.h"
#include "tests/kinetra/extension/KinetraObjectHost.h"
#include "tests/support/EventAssembler.h"
#include "tests/support/EventTestFrame.h"
#include "tests/support/PhysicsGameElements.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace {

using namespace zrtest;

constexpr int16_t kKind = 32;

ExtensionRunRecord RunRecordOf(PluginModule& module) {
    ExtensionRunRecord run{};
    for (const ExportSlot& slot : kRunTimeExportSlots) BindExport(&run, slot, module.get<void*>(slot.name));
    if (auto infos = module.get<GetRunObjectInfosRoutine>("GetRunObjectInfos")) infos(nullptr, &run.info);
    return run;
}

Element Act(int code) {
    return Action(kKind, ExtensionActionNumber(code), 1);
}
Element Cond(int code) {
    return Condition(kKind, ExtensionConditionNumber(code), 1);
}

TEST(KinetraInThePlayer, CollisionsRaisedInsideAndAfterTheStepRunTheFramesEvents) {
    PluginModule kinetra(std::string(ZR_BIN_DIR) + "/kinetra.zrx");
    ASSERT_TRUE(kinetra.loaded()) << kinetra.error();
    EventTestFrame frame;
    frame.addEntry(1, kKind);
    ObjectHeader* header = frame.addObject(1);
    // The record the player would allocate for the plug-in: header, blocks and its data.
    const auto size =
        size_t(kinetra.get<GetRunObjectDataSizeRoutine>("GetRunObjectDataSize")(frame.state(), nullptr));
    auto* object = static_cast<ObjectHeader*>(std::realloc(header, size));
    ASSERT_NE(object, nullptr);
    std::memset(reinterpret_cast<uint8_t*>(object) + sizeof(ObjectHeader), 0, size - sizeof(ObjectHeader));
    object->size = int32_t(size);
    object->self = object;
    frame.state()->objectTable[object->number].object = object;
    frame.addEntry(2, 2);
    frame.addEntry(3, 2);
    frame.addObject(2, 100, 100);
    frame.addObject(3, 200, 100);
    frame.setExtensions({RunRecordOf(kinetra)});
    InstallFrameRunServices(frame.state());
    const Bytes stored = kntest::EditData{}.bytes();
    ASSERT_EQ(kinetra.get<CreateRunObjectRoutine>("CreateRunObject")(object, stored.view().data(), nullptr),
              0);

    EventProgramWriter writer;
    // Once: a static floor of type 1 and a falling box of type 2, their pair registered.
    writer.group(Group()
                     .condition(CompareGlobal(9, kEqual, "0").everyLoop())
                     .action(SetGlobal(9, "1"))
                     .action(With(Act(11), "320", "300", "0"))
                     .action(With(Act(29), "-1", "600", "20", "0", "0", "0", "0", "0.5", "0"))
                     .action(With(Act(125), "-1", "-1", "1"))
                     .action(With(Act(11), "320", "250", "0"))
                     .action(With(Act(29), "-1", "20", "20", "0", "0", "0", "1", "0.5", "0"))
                     .action(With(Act(125), "-1", "-1", "2"))
                     .action(With(Act(186), "2", "1"))
                     .action(With(Act(1).param(ObjectParam(2, 2)), "0", "0", "0", "0")));
    // Conditions on objects narrow the selection through the player's own records.
    writer.group(Group().condition(Cond(43).param(ObjectParam(2, 2)).everyLoop()).action(SetGlobal(5, "1")));
    writer.group(Group().condition(Cond(43).param(ObjectParam(3, 2)).everyLoop()).action(SetGlobal(6, "1")));
    writer.group(Group().condition(Cond(45).param(ObjectParam(2, 2)).everyLoop()).action(SetGlobal(7, "1")));
    writer.group(Group().condition(Cond(18)).action(AddToGlobal(0, "1")));
    writer.group(Group().condition(Cond(12)).action(AddToGlobal(1, "1")));
    writer.group(Group()
                     .condition(With(Cond(13), "2"))
                     .action(AddToGlobal(2, "1"))
                     .action(SetGlobal(3, "$32.111[1]")));
    ASSERT_EQ(frame.start(writer), 0);

    auto handle = kinetra.get<HandleRunObjectRoutine>("HandleRunObject");
    frame.runLoop();
    EXPECT_EQ(frame.globalInt(9), 1);
    frame.runLoop();
    EXPECT_EQ(frame.globalInt(5), 1) << "the attached object's body is static";
    EXPECT_EQ(frame.globalInt(6), 0) << "an object without a body";
    EXPECT_EQ(frame.globalInt(7), 0) << "not a bullet";
    for (int i = 0; i < 90 && frame.globalInt(1) == 0; ++i) {
        handle(object);
        frame.runLoop();
    }
    EXPECT_EQ(frame.globalInt(0), 1) << "evaluation once, inside the step";
    EXPECT_EQ(frame.globalInt(1), 2) << "begin once per side, after the step";
    EXPECT_EQ(frame.globalInt(2), 1) << "for type 2 on the pass whose side 1 is the box";
    EXPECT_EQ(frame.globalInt(3), 1) << "CollBody1( reads the box's body there";
    kinetra.get<DestroyRunObjectRoutine>("DestroyRunObject")(object, 0);
}

} // namespace
