#pragma once
// The store of global objects: objects of a definition marked global carry their state from one
// frame to the next. At a frame's end the state of each such definition's objects is kept under
// a key of its name and kind ("%s::%i", letters compared without regard to case); at the start
// of a frame (and when a frame restarts in place) it goes into the new objects of a definition
// with the same key, newest object first, as far as both go. An application's store lives from
// its first use until the application restarts or its run stops.
#include <cstddef>
#include <cstdint>
#include <string>

struct AppRecord;
struct FrameRunState;
struct ObjectInfoEntry;

// The definition's global mark: a bit of its properties' object flags, next to the "no object
// at start" bit (the stored format names no other place for it).
inline constexpr uint32_t kGlobalObjectFlag = 0x00040000;

void StoreGlobalObjects(FrameRunState* frameRunState);
void RestoreGlobalObjects(FrameRunState* frameRunState);
// At a restart and when the application's run stops.
void FreeGlobalObjectStore(AppRecord* app);

// The key of an object-info entry, at most 191 characters.
std::string MakeGlobalObjectKey(const ObjectInfoEntry& entry);
// Items kept (one per key); 0 without a store.
size_t GlobalObjectItemCount(const AppRecord* app);
