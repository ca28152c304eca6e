#pragma once
// The library instance: one per run, made at start-up. It is also the bank that images, fonts
// and sounds are added to, and it holds the display mode and the palette that the player gives
// it.
#include <cstdint>

struct ZsInstance;

// Creators answer a handle; a value of 32 or less means failure.
inline bool ZsHandleFailed(const void* handle) {
    return reinterpret_cast<uintptr_t>(handle) <= 32;
}

// programInstance is the caller's own module handle (kept, not used); flags must be 0.
ZsInstance* ZsInstanceCreate(void* programInstance, unsigned flags);
void ZsInstanceFree(ZsInstance* instance);

// The value given when an application starts (1, or 32 for applications that ask for it).
void ZsInstanceActivate(ZsInstance* instance, int value);
int ZsInstanceActivation(const ZsInstance* instance);
