// The entry points of the stage-effects plug-in. The player binds and calls the ones of
// PluginExports.h; the rest serve only the authoring tool and answer as stubs. Each keeps its
// argument count, which is part of its contract.
#include "base/ByteStream.h"
#include "extension-interface/PluginExports.h"
#include "lumenkit/Lumenkit.h"

#include <cstdlib>
#include <cstring>
#include <new>

using lumenkit::ParamReader;
using lumenkit::RunData;

// ---- Entry points the player calls.

intptr_t GetInfos(intptr_t code) {
    return zrkit::AnswerInfo(lumenkit::kPlugin, code);
}

intptr_t GetRunObjectInfos(PlayerServices*, ExtensionRunInfo* info) {
    return zrkit::AnswerRunInfo(lumenkit::kPlugin, lumenkit::Routines(), info);
}

// Older stored data becomes a new 84-byte version-2 block with the old header; the player owns
// it from then on and frees it with free. Only the header bytes the old data has are read.
void* UpdateEditStructure(PlayerServices*, const uint8_t* editData) {
    using byte_order::StoreU32;
    if (!editData) return nullptr;
    const uint32_t oldSize = ByteReader(editData, 4).u32();
    if (oldSize < 12) return nullptr; // too short to hold a version: kept as it is
    ByteReader old(editData, oldSize);
    old.skip(8);
    if (old.u32() >= lumenkit::kEditDataVersion) return nullptr;
    auto* block = static_cast<uint8_t*>(std::calloc(1, lumenkit::kEditDataSize));
    if (!block) return nullptr; // the old data stays in place
    std::memcpy(block, editData, oldSize < kExtensionEditHeaderSize ? oldSize : kExtensionEditHeaderSize);
    StoreU32(block, lumenkit::kEditDataSize);
    StoreU32(block + 8, lumenkit::kEditDataVersion);
    block[lumenkit::kOptionByte20] = 1;
    block[lumenkit::kOptionByte21] = 1;
    return block;
}

intptr_t GetRunObjectDataSize(FrameRunState*, const uint8_t*) {
    return ExtensionObjectSize(sizeof(RunData));
}

// An allocation failure leaves a null reader and still succeeds; the pixel expression then
// reads with a reader of its own.
intptr_t CreateRunObject(ObjectHeader* object, const uint8_t*, ObjectCreateInfo*) {
    RunData* data = lumenkit::RunDataOf(object);
    if (!data) return 1; // a record too small for the object's data
    data->reader = new (std::nothrow) ParamReader{object, lumenkit::ReadFirstParam};
    return 0;
}

intptr_t DestroyRunObject(ObjectHeader* object, intptr_t) {
    if (RunData* data = lumenkit::RunDataOf(object)) {
        delete data->reader;
        data->reader = nullptr;
    }
    return 0;
}

// Nothing to do each loop: the player stops calling it.
intptr_t HandleRunObject(ObjectHeader*) {
    return 1;
}

#include "extension-interface/IdleExports.inc"

// ---- Entry points of the authoring tool only.
#include "extension-interface/AuthoringExports.inc"
