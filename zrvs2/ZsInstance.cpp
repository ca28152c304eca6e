/*
 * Keeps the per-run state of the library in one heap object behind an opaque handle: activation
 * value, display mode, palette and bank store. The setters write plain fields that the getters
 * read back, with no locking. The bank store is made by the first ZsBankStoreOf call and lasts
 * until ZsBanksFree or ZsInstanceFree. A null instance is accepted throughout and reads as 0 or
 * null.
 */
#include "zrvs2/ZsInstance.h"

#include "zrvs2/ZsBank.h"
#include "zrvs2/ZsBankStore.h"

#include <cstring>
#include <memory>
#include <new>

struct ZsInstance {
    void* programInstance = nullptr;
    int activation = 0;
    uint32_t displayMode = 0;
    ZsPaletteEntry palette[kZsPaletteSize] = {};
    // The instance's banks, made on first use and freed with it. User-interface thread only, as
    // every bank call.
    std::unique_ptr<ZsBankStore> bankStore;
};

ZsBankStore* ZsBankStoreOf(ZsInstance* instance) {
    if (!instance) return nullptr;
    // A failed allocation leaves the pointer empty, so this call answers null and a later one
    // tries again.
    if (!instance->bankStore) instance->bankStore.reset(new (std::nothrow) ZsBankStore);
    return instance->bankStore.get();
}

void ZsBanksFree(ZsInstance* instance) {
    // Pointers got earlier from ZsBankStoreOf dangle after this; its next call makes a new, empty
    // store.
    if (instance) instance->bankStore.reset();
}

ZsInstance* ZsInstanceCreate(void* programInstance, unsigned flags) {
    if (flags != 0) return nullptr;
    ZsInstance* instance = new (std::nothrow) ZsInstance;
    if (!instance) return nullptr;
    instance->programInstance = programInstance;
    return instance;
}

void ZsInstanceFree(ZsInstance* instance) {
    ZsBanksFree(instance);
    delete instance;
}

void ZsInstanceActivate(ZsInstance* instance, int value) {
    if (instance) instance->activation = value;
}

int ZsInstanceActivation(const ZsInstance* instance) {
    return instance ? instance->activation : 0;
}

void ZsInstanceSetPalette(ZsInstance* instance, const ZsPaletteEntry* palette) {
    if (!instance) return;
    if (palette)
        std::memcpy(instance->palette, palette, sizeof instance->palette);
    else
        std::memset(instance->palette, 0, sizeof instance->palette);
}

const ZsPaletteEntry* ZsInstanceGetPalette(const ZsInstance* instance) {
    return instance ? instance->palette : nullptr;
}

uint32_t ZsInstanceSetDisplayMode(ZsInstance* instance, uint32_t requested) {
    if (!instance) return 0;
    // The old code must be cleared before 8 is set: a request of 0x0164 gives 0x0108, where a bare
    // OR would leave code 12.
    instance->displayMode = (requested & ~(kZsModeCodeMask | kZsModeDirect | kZsModeVideoMemory)) | 8;
    return instance->displayMode;
}

uint32_t ZsInstanceGetDisplayMode(const ZsInstance* instance) {
    return instance ? instance->displayMode : 0;
}

int ZsGetSystemColours(ZsPaletteEntry* out) {
    // Packed without the palette's gap: index 10 here is palette entry 246, index 19 is 255.
    static const ZsPaletteEntry kReserved[20] = {
        {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
        {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
        {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
        {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
    };
    if (!out) return 0;
    std::memcpy(out, kReserved, sizeof kReserved);
    return 1;
}
