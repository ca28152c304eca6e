// A plug-in's view: definitions written against PluginExports.h must match the player's routine
// types, or this unit does not compile.
#include "extension-interface/PluginExports.h"
#include "extension-interface/ExtensionEntry.h"
#include "extension-interface/ObjectLayout.h"

#include <gtest/gtest.h>

namespace {
struct ProbeData {
    int32_t handled;
};
} // namespace

intptr_t GetRunObjectDataSize(FrameRunState*, const uint8_t*) {
    return ExtensionObjectSize(sizeof(ProbeData));
}

intptr_t HandleRunObject(ObjectHeader* object) {
    static_cast<ProbeData*>(ObjectKindData(object))->handled += 1;
    return 0;
}

TEST(PluginExports, AnObjectSizedByItsPluginHoldsItsDataWhateverItsFlags) {
    ExtensionRunRecord run{};
    run.GetRunObjectDataSize = &GetRunObjectDataSize;
    run.HandleRunObject = &HandleRunObject;
    for (uint32_t flags : {0u, ObjectFlags::kSprite, kAllObjectBlocks, ObjectFlags::kAlterableData}) {
        // Only the low 16 bits of the returned value count as the size.
        intptr_t size = run.GetRunObjectDataSize(nullptr, nullptr) & 0xFFFF;
        // max_align_t elements align the block for a header. The division rounds down, so one more
        // element covers the remainder: 100 bytes in 16-byte elements gives 6 + 1, or 112 bytes.
        // The elements start zeroed, so handled counts from 0.
        std::vector<std::max_align_t> storage(size / sizeof(std::max_align_t) + 1);
        auto object = reinterpret_cast<ObjectHeader*>(storage.data());
        object->size = int32_t(size);
        object->flags = flags;
        // Checked before the handler runs, because its write through ObjectKindData could land
        // outside the buffer if these flags needed a larger layout.
        ASSERT_GE(size, intptr_t(PlaceObjectBlocks(flags, sizeof(ProbeData)).totalSize));
        run.HandleRunObject(object);
        run.HandleRunObject(object);
        EXPECT_EQ(static_cast<ProbeData*>(ObjectKindData(object))->handled, 2) << "flags " << flags;
    }
}
