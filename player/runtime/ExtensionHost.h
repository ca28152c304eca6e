#pragma once
// The extension host: object kinds 32 to 127 are served by plug-ins ("*.zrx") that the
// application lists; kind k by slot k - 32. The host loads the listed plug-ins while the
// application loads, binds their entry points by export name into the slot's ExtensionEntry and
// ExtensionRunRecord, tells them when applications and frames start and end, makes the per-object
// calls for the frame's object list, and unloads them with the application.
//
// Plug-ins are code: a name from the data file is refused when it has a folder part or "..", and
// a plug-in is loaded only by absolute path from the folder of plug-ins extracted from the
// player's own file or from the player's own folder, never through the system's search path.
#include "extension-interface/ExtensionInterface.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct AppRecord;
struct AppChunkPlace;

inline constexpr int16_t kFirstExtensionKind = 32;
inline constexpr int16_t kLastExtensionKind = 127;
inline constexpr uint32_t kMaxExtensionSlots = kLastExtensionKind - kFirstExtensionKind + 1;

// The slots of an application (both arrays have count entries).
struct ExtensionSlots {
    uint32_t count = 0;
    ExtensionEntry* entries = nullptr;
    ExtensionRunRecord* runRecords = nullptr;
};
// A copy of the application's slots; count 0 when it has none.
ExtensionSlots ExtensionSlotsOf(const AppRecord* app);

// ---- Loading and unloading.

// Loads the application's extension lists (chunks 0x2228 and 0x2234, as the loader recorded
// them) in file order. Answers 0, a code to show (9 for a malformed list, 8 for memory), or -1
// after a plug-in failed with its own message; on any failure every slot is unloaded.
int LoadApplicationExtensions(AppRecord* app);
// One list chunk's body; newFormat for chunk 0x2234 (names at entry offset 16 instead of 8).
int LoadExtensions(AppRecord* app, const uint8_t* chunk, size_t size, bool newFormat);
// Answers 0 (loaded, already loaded, or an empty name), 9 for a slot beyond the count, or -1
// after its message (13 "Cannot find", 21 "Cannot load") or a plug-in that refused silently.
int LoadExtension(AppRecord* app, uint32_t slot, std::string_view fileName, std::string_view subName);
void UnloadExtension(AppRecord* app, uint32_t slot);
// Unloads every slot and frees both arrays (FreeApplication and a failed load).
void UnloadExtensions(AppRecord* app);

// The file name a listed name loads: its extension replaced by (or set to) ".zrx". Empty when
// the name is refused: a folder part, a drive, "..", no name left, or too long for a path.
std::string PluginFileName(std::string_view listedName);
// The absolute player path of a plug-in file in the folders plug-ins may come from (extracted
// plug-ins first, then the player's own folder); empty when it is in neither.
std::string FindPluginFile(std::string_view fileName);

// The slot records serving a kind; null for a kind outside 32..127, a slot beyond the count or
// an empty slot.
ExtensionEntry* GetExtensionEntry(AppRecord* app, int32_t kind);
ExtensionRunRecord* GetExtensionRunRecord(AppRecord* app, int32_t kind);

// ---- Calls around applications and frames: every loaded slot that has the entry point, in
// slot order; answers are ignored.
void BroadcastStartApp(AppRecord* app);
void BroadcastEndApp(AppRecord* app);
// Also when a frame restarts in place, without an EndFrame before it.
void BroadcastStartFrame(AppRecord* app, int32_t frameNumber);
void BroadcastEndFrame(AppRecord* app, int32_t frameNumber);
// At a frame start, for a frame item of the kind: a slot with a sub-name fills its run
// information again with that sub-name current. False when the plug-in refused.
bool RefreshExtensionRunInfo(AppRecord* app, int32_t kind);

// ---- Calls around object definitions.

// The edit data an upgrade returned, checked before it replaces the stored data: the block must
// hold at least a header and the total size its header gives. Answers that size, or 0 for a
// block that lies about it.
uint32_t CheckedUpgradedEditDataSize(const void* block);
// The plug-in's UpdateEditStructure for a definition's stored data (which the caller has checked:
// its header's total size lies inside the block) when its version is older than the plug-in
// expects. Answers 0 with *upgraded null (the data stays) or with the checked new block, the
// caller's from then on (released with free), and its size; -1 after message 21 when the block
// does not hold what its header says (it is freed, and the application must not open).
int UpgradeExtensionEditData(AppRecord* app, int32_t kind, const uint8_t* editData, void** upgraded,
                             uint32_t* size);

// ---- Calls around run-time objects, for the frame's object list. An object of an extension
// kind is laid out by ObjectLayout.h: header, the blocks its flags ask for, the plug-in's data.

// The size to allocate for an object of the kind with these flags: the plug-in's answer, at
// least the room the header and the blocks take. 0 when no object can be made: no plug-in, no
// GetRunObjectDataSize, an answer of 0, or an answer too small for the header and the blocks the
// flags ask for (a plug-in that sized its object without ExtensionObjectSize).
uint32_t ExtensionObjectAllocationSize(AppRecord* app, int32_t kind, FrameRunState* frameRunState,
                                       const uint8_t* editData, uint32_t objectFlags);
// CreateRunObject on a header and blocks the player has built; true when the plug-in accepted.
// On a refusal the caller calls DestroyExtensionObject(object, true) and releases the record.
bool CreateExtensionObject(AppRecord* app, ObjectHeader* object, const uint8_t* editData,
                           ObjectCreateInfo* createInfo);
// fast: 1 at the frame's end and after a failed creation, 0 otherwise.
void DestroyExtensionObject(AppRecord* app, ObjectHeader* object, bool fast);
// The plug-in's own surface to blit for the object, or null.
ZsSurface* ExtensionObjectSurface(AppRecord* app, ObjectHeader* object);
void PauseExtensionObject(AppRecord* app, ObjectHeader* object);
void ContinueExtensionObject(AppRecord* app, ObjectHeader* object);
