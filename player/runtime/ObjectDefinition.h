#pragma once
// Object definitions: every object of an application is an instance of one. The application
// lists them once at load (number, kind, name, where the properties lie); the properties are
// read when a frame needs them and dropped when a frame no longer does. Frame items place
// definitions in a frame.
#include "extension-interface/ExtensionExports.h"
#include "player/runtime/ObjectKinds.h"
#include "zrvs2/ZsFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct AppRecord;
struct ChunkHeader;
struct FrameDefinition;
struct FrameItem;

// Definitions are of the backdrop kinds (0 shapes, 1 images), the built-in kinds (2 to 9) and
// the extension kinds (32 to 127) of ObjectKind. A definition's kind is checked against that range
// when it is read; these answer for a checked one.
inline constexpr int16_t kShapeBackdropKind = 0;
inline constexpr int16_t kImageBackdropKind = 1;
inline bool IsObjectDefinitionKind(int16_t kind) {
    return kind >= ObjectKind::kActive;
}
inline bool IsExtensionDefinitionKind(int16_t kind) {
    return kind >= ObjectKind::kFirstExtension;
}

// Bits of the definition header's word.
namespace DefinitionHeaderWord {
inline constexpr uint16_t kResourcesOnCreate = 0x01; // resources load when an object is first made
inline constexpr uint16_t kAlwaysCounted = 0x40;     // resources are counted at frame start regardless
} // namespace DefinitionHeaderWord

namespace DefinitionFlags {
inline constexpr uint32_t kLoaded = 0x01;
inline constexpr uint32_t kCounted = 0x02; // resources counted and remapped
inline constexpr uint32_t kToLoad = 0x04;
inline constexpr uint32_t kToFree = 0x08;
inline constexpr uint32_t kUsedByFrame = 0x10;
inline constexpr uint32_t kReload = 0x20; // freed and read again at the next frame load
inline constexpr uint32_t kCreatedAtStart = 0x40;
} // namespace DefinitionFlags

struct ObjectDefinition {
    // The 16-byte header.
    uint16_t number = 0;
    int16_t kind = 0;
    uint16_t headerWord = 0; // DefinitionHeaderWord
    uint16_t headerWord2 = 0;
    uint32_t inkEffect = 0; // effect code in the low 16 bits, flag bits 28 and 29
    uint32_t effectParameter = 0;

    std::string name;
    uint8_t* properties = nullptr; // null until loaded
    uint32_t propertiesSize = 0;
    int64_t propertiesChunk = -1; // file position of the properties chunk's header
    uint32_t flags = 0;           // DefinitionFlags
    uint16_t spare = 0;           // cleared whenever a frame loads its definitions
    uint16_t frameItemCount = 0;  // items of the current frame that place it
    // A sub-application's file name, remapped to where the application's files are.
    std::string subAppFileName;
};

inline constexpr uint16_t kNoDefinition = 0xFFFF;

// The list of chunk 0x2229 or 0x223F, read where it lies in the data file (the properties
// chunks are found again by their positions). 0, 8, 9 or a read code; on error every definition
// read so far is freed.
int LoadObjectDefinitions(AppRecord* app, int64_t body, uint32_t size);
void FreeObjectDefinitions(AppRecord* app);

// None for a number without a definition. The second form also moves the definition cursor.
ObjectDefinition* GetDefinition(const AppRecord* app, uint32_t number);
ObjectDefinition* GetDefinitionAndSetCursor(AppRecord* app, uint32_t number);

// The object definitions (kind 2 or more) used by the current frame's items, in definition
// order. The first call marks them (DefinitionFlags::kUsedByFrame).
ObjectDefinition* FirstFrameDefinition(AppRecord* app);
ObjectDefinition* NextFrameDefinition(AppRecord* app);

// The frame's items whose definition is of an object kind, in order.
FrameItem* FirstFrameObjectItem(FrameDefinition* frame);
FrameItem* NextFrameObjectItem(FrameDefinition* frame);
FrameItem* GetFrameItem(FrameDefinition* frame, uint32_t handle);
uint16_t GetFrameItemHandle(const FrameItem* item);

// Frame chunk 0x3338 at the file's position. 0, 8, 9 or a read code.
int LoadFrameItems(AppRecord* app, FrameDefinition* frame, const ChunkHeader& chunk);

// The per-frame life cycle: before the frame is read, after it, and then the load itself.
void MarkDefinitionsToFree(AppRecord* app);
void CountFrameItemUses(AppRecord* app, FrameDefinition* frame);
int LoadFrameDefinitions(AppRecord* app);
int LoadObjectProperties(AppRecord* app, ObjectDefinition* definition);
void FreeDefinitionProperties(AppRecord* app, ObjectDefinition* definition);

// Resources: every bank item the definition uses (type 0 image, 1 font), through routine.
void EnumDefinitionResources(AppRecord* app, ObjectDefinition* definition, ResourceEnumRoutine routine,
                             intptr_t a, intptr_t b);
// At frame start: definitions already counted go through counted, the others whose resources
// load at frame start through uncounted. Remapping then runs over the latter and marks them.
// Use counts of bank items by type (images, fonts, sounds, music), one entry per item and one
// more; the banks' counting and remapping routines get the record as their first word.
struct ResourceUseArrays {
    std::array<std::vector<uint32_t>, 4> uses;
};
void CountDefinitionResources(AppRecord* app, FrameDefinition* frame, ResourceEnumRoutine uncounted,
                              ResourceEnumRoutine counted, ResourceUseArrays* arrays);
void RemapDefinitionResources(AppRecord* app, FrameDefinition* frame, ResourceEnumRoutine remap,
                              ResourceUseArrays* arrays);

// Drawing-effect names: 1 for a known name (or none), 0 for any other with effect 0.
int ParseEffectName(const AppRecord* app, const char* name, int32_t* effect, int32_t* parameter);

// What the frame window's scroll area tells the library about obstacles of layer 0.
uint32_t ScrollAreaMask(const AppRecord* app, const FrameDefinition* frame);
