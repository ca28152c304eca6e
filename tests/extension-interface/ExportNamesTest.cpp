#include "extension-interface/ExtensionEntry.h"

#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

TEST(ExportNames, TwelveLoadTimeAndTwentyEightRunTimeNamesEachOnce) {
    EXPECT_EQ(std::size(kLoadTimeExportNames), 12u);
    EXPECT_EQ(std::size(kRunTimeExportNames), 28u);
    // Starting with the initialize and free names means that a list repeating either one fails
    // too. The total below is 2 + 12 + 28 = 42.
    std::set<std::string> seen{kInitializeExport, kFreeExport};
    for (const char* name : kLoadTimeExportNames) {
        EXPECT_GT(std::strlen(name), 0u);
        EXPECT_TRUE(seen.insert(name).second) << name << " listed twice";
    }
    for (const char* name : kRunTimeExportNames)
        EXPECT_TRUE(seen.insert(name).second) << name << " listed twice";
    EXPECT_EQ(seen.size(), 42u);
    // The calls the player makes by name must be among them.
    for (const char* needed : {"GetRunObjectInfos", "UpdateEditStructure", "StartFrame", "CreateRunObject",
                               "GetRunObjectDataSize", "HandleRunObject", "GetRunObjectCollisionMask"})
        EXPECT_EQ(seen.count(needed), 1u) << needed;
}

TEST(ExportNames, SlotsKeepTheListOrderInsideTheirRecords) {
    // The ASSERT leaves only this lambda, so a length mismatch in one table does not keep the
    // other from being checked.
    auto check = [](const auto& slots, const auto& names, size_t recordSize, size_t firstOffset) {
        ASSERT_EQ(std::size(slots), std::size(names));
        size_t previous = 0;
        for (size_t i = 0; i < std::size(slots); ++i) {
            EXPECT_STREQ(slots[i].name, names[i]);
            EXPECT_EQ(slots[i].offset % sizeof(void*), 0u) << slots[i].name;
            EXPECT_LE(slots[i].offset + sizeof(void*), recordSize) << slots[i].name;
            if (i == 0) {
                EXPECT_EQ(slots[i].offset, firstOffset);
            } else {
                // Strictly rising offsets also rule out two names sharing one field.
                EXPECT_GT(slots[i].offset, previous) << slots[i].name << " out of order";
            }
            previous = slots[i].offset;
        }
    };
    check(kLoadTimeExportSlots, kLoadTimeExportNames, sizeof(ExtensionEntry),
          offsetof(ExtensionEntry, GetInfos));
    // The limit is the offset of info, not the record's size, so every run-time slot must end
    // before that field.
    check(kRunTimeExportSlots, kRunTimeExportNames, offsetof(ExtensionRunRecord, info), 0);
    // The two places without a name keep their positions 7 and 8 of the fourteen.
    EXPECT_EQ(offsetof(ExtensionEntry, StartApp) - offsetof(ExtensionEntry, GetInfos), 9 * sizeof(void*));
}

namespace {
intptr_t StopAfterOneLoop(ObjectHeader*) {
    return 1;
}
// Adding 100 makes the result depend on the argument: frame 3 must come back as 103, which shows
// that the call went through with its parameter intact.
intptr_t StartFrameJournal(PlayerServices*, AppRecord*, intptr_t frameNumber) {
    return frameNumber + 100;
}
} // namespace

TEST(ExportNames, BindingAnExportFillsTheFieldOfThatName) {
    auto find = [](const auto& slots, const char* name) {
        for (const ExportSlot& slot : slots)
            if (std::strcmp(slot.name, name) == 0) return slot;
        return ExportSlot{nullptr, 0};
    };
    // Starts zeroed, so the null checks on neighbouring fields prove that binding wrote only the
    // named one.
    ExtensionRunRecord run{};
    BindExport(&run, find(kRunTimeExportSlots, "HandleRunObject"),
               reinterpret_cast<void*>(&StopAfterOneLoop));
    ASSERT_NE(run.HandleRunObject, nullptr);
    EXPECT_EQ(run.HandleRunObject(nullptr), 1);
    EXPECT_EQ(run.CreateRunObject, nullptr);
    EXPECT_EQ(run.DisplayRunObject, nullptr);

    ExtensionEntry entry{};
    BindExport(&entry, find(kLoadTimeExportSlots, "StartFrame"), reinterpret_cast<void*>(&StartFrameJournal));
    ASSERT_NE(entry.StartFrame, nullptr);
    EXPECT_EQ(entry.StartFrame(nullptr, nullptr, 3), 103);
    EXPECT_EQ(entry.EndFrame, nullptr);
    EXPECT_EQ(entry.module, nullptr);
}
