// The overlay plug-in: an object that keeps a surface and shows it at its place. The surface
// pointer is the first field of its data, where a drawing object (the physics object's debug
// drawing) finds it; colour 0 is transparent, so what is drawn shows over the frame.
// Stored data: the edit header, then the surface's width and height (u32 each).
#include "extension-interface/ExtensionInterface.h"
#include "extension-interface/PluginExports.h"
#include "zrvs2/ZsSurface.h"

namespace {

constexpr uint32_t kEditDataSize = kExtensionEditHeaderSize + 8;
constexpr uint32_t kMaxSide = 4096;
constexpr uint32_t kDefaultSide = 320;

struct OverlayData {
    ZsSurface* surface; // first field: what a drawing object reads; null without a surface
    ZsSurface storage;
};

OverlayData* DataOf(ObjectHeader* object) {
    void* data = object ? ObjectKindData(object) : nullptr;
    if (!data) return nullptr;
    if (size_t(static_cast<uint8_t*>(data) - reinterpret_cast<uint8_t*>(object)) + sizeof(OverlayData) >
        size_t(object->size))
        return nullptr;
    return static_cast<OverlayData*>(data);
}

// A side from stored data; the default when there is none or it is out of range.
uint32_t Side(const uint8_t* editData, size_t offset) {
    ExtensionEditHeader header;
    if (!ReadExtensionEditHeader(editData, kExtensionEditHeaderSize, &header) ||
        header.totalSize < kEditDataSize)
        return kDefaultSide;
    const uint32_t side = ByteReader(editData, header.totalSize).from(offset).u32();
    return side >= 1 && side <= kMaxSide ? side : kDefaultSide;
}

const ConditionRoutine kNoConditions[] = {nullptr};
const ActionRoutine kNoActions[] = {nullptr};
const ExpressionRoutine kNoExpressions[] = {nullptr};

} // namespace

intptr_t GetRunObjectInfos(PlayerServices*, ExtensionRunInfo* info) {
    if (!info) return 0;
    *info = ExtensionRunInfo{};
    info->conditions = kNoConditions;
    info->actions = kNoActions;
    info->expressions = kNoExpressions;
    info->editDataSize = uint16_t(kEditDataSize);
    info->identifier = FourCharCode("OVLY");
    info->editDataVersion = 1;
    return 1;
}

intptr_t GetRunObjectDataSize(FrameRunState*, const uint8_t*) {
    return ExtensionObjectSize(sizeof(OverlayData));
}

intptr_t CreateRunObject(ObjectHeader* object, const uint8_t* editData, ObjectCreateInfo*) {
    OverlayData* data = DataOf(object);
    if (!data) return 1;
    ZsSurfaceInit(&data->storage);
    data->surface = nullptr;
    const uint32_t width = Side(editData, kExtensionEditHeaderSize);
    const uint32_t height = Side(editData, kExtensionEditHeaderSize + 4);
    if (ZsSurfaceCreate(&data->storage, int(width), int(height), nullptr) != 0) return 1;
    ZsSurfaceSetTransparent(&data->storage, 0);
    ZsSurfaceFill(&data->storage, 0);
    data->surface = &data->storage;
    // The object covers its surface, so that the frame's display shows all of it.
    object->width = int32_t(width);
    object->height = int32_t(height);
    return 0;
}

intptr_t DestroyRunObject(ObjectHeader* object, intptr_t) {
    if (OverlayData* data = DataOf(object)) {
        data->surface = nullptr;
        ZsSurfaceFree(&data->storage);
    }
    return 0;
}

intptr_t HandleRunObject(ObjectHeader*) {
    return 0;
}

ZsSurface* GetRunObjectSurface(ObjectHeader* object) {
    OverlayData* data = DataOf(object);
    return data ? data->surface : nullptr;
}
