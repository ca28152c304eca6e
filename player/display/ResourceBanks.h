#pragma once
// The application's banks of images, fonts, sounds and musics. Their items stay in the data
// file until a frame or an object needs them; each is then read, handed to the outside library's
// bank (the instance) and counted by references, and released when no frame needs it any more.
//
// An item is named by its index in its bank (the number stored in definitions, frame items and
// events); once loaded it also has a bank handle (the library's item number). A stored word that
// names an item holds the index until the frame's resources are remapped, the handle after.
#include "zrvs2/ZsFile.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct AppRecord;
struct ObjectDefinition;

enum ResourceType : int {
    kResourceImage = 0,
    kResourceFont = 1,
    kResourceSound = 2,
    kResourceMusic = 3,
};
inline constexpr int kResourceTypes = 4;
inline constexpr uint16_t kNoResource = 0xFFFF;
// Handles are kept in 16 bits; a library item numbered beyond is given back at once.
inline constexpr uint32_t kMaxResourceHandle = 0xFFFE;
inline constexpr uint32_t kReverseMapStart = 256;
inline constexpr int kSampleChannels = 32;

// One type's bank.
struct ResourceBank {
    ZsInputFile file = kZsNoFile; // the bank's file, -1 when none
    std::string filePath;         // for a bank in a file of its own (else empty)
    int64_t start = 0;            // of the bank chunk's body in the file
    uint32_t size = 0;            // of that body: every item lies inside it
    uint32_t count = 0;           // items (below 65536)
    std::vector<int64_t> offsets; // absolute file positions, 0 for an empty slot
    uint32_t reverseCapacity = 0;
    std::vector<uint16_t> reverse; // bank handle -> item index, kNoResource for none
    std::vector<uint16_t> handles; // item index -> bank handle, 0 when not loaded; count + 1 entries
};

// Use counts of a frame change, one array per type with an entry per item index. After
// UpdateFrameResources or AddResources each entry holds the item's bank handle (0 for none), which
// RemapResourceHandle reads.
using ResourceUseCounts = std::array<std::vector<uint32_t>, kResourceTypes>;

struct ResourceBanks {
    std::array<ResourceBank, kResourceTypes> banks;
    std::vector<uint8_t> runTimeImages; // one mark per image handle: made at run time
    // What was last played by file name, empty for none: the music, and per channel 1 to 32 the
    // sample (index 0 unused). The sound playback writes them; StopApplicationSounds reads them.
    std::string lastMusic;
    std::array<std::string, kSampleChannels + 1> lastSample;
};

// The application's banks (made on first use; null only without memory).
ResourceBanks* ResourceBanksOf(AppRecord* app);

// Reads the offset tables of the banks the data file holds (chunks 0x5555 + t at the places the
// loader noted, each relative to its own bank chunk 0x6666 + t). 0, 8 for memory, 9 for a table
// without its bank, before it, or with an offset outside the bank's body, or a read code.
int ReadResourceBanks(AppRecord* app);

// The item's bank handle, loaded on first use, with one more reference; 0 for an index of
// kNoResource or beyond the count, an empty slot, or an item that cannot be read.
uint16_t GetResourceHandle(AppRecord* app, int type, uint32_t index);

// Frame change: item references brought to the frame's use counts (items the frame no longer
// uses released, unless a sound or music still plays), within one batch of the library.
void UpdateFrameResources(AppRecord* app, ResourceUseCounts* uses);
// The same for objects whose resources load when they are made: nothing is released.
void AddResources(AppRecord* app, ResourceUseCounts* uses);
// Application end: every item released, the tables freed, a bank file of its own closed. From
// then on the application's banks refuse every load, reference and release.
void ReleaseAllResources(AppRecord* app);
void StopApplicationSounds(AppRecord* app);

// Arrays of count + 1 zeroed entries per type; false without memory.
bool PrepareResourceUseCounts(AppRecord* app, ResourceUseCounts* uses);

// Enumeration routines for the words that name items, over the current application's banks
// (a: the ResourceUseCounts; b unused). Each answers 0.
intptr_t CountResourceUse(uint16_t* item, intptr_t type, intptr_t uses, intptr_t);
intptr_t CountResourceHandleUse(uint16_t* item, intptr_t type, intptr_t uses, intptr_t);
// Remapping: an index becomes its item's handle; none (0xFFFF), and an index past the count of a
// bank that holds items, become 0, so that nothing shows or plays for them. Without a bank of the
// type the words stay as they are.
intptr_t RemapResourceHandle(uint16_t* item, intptr_t type, intptr_t uses, intptr_t);

void AddResourceRef(AppRecord* app, int type, uint16_t handle);
void ReleaseResource(AppRecord* app, int type, uint16_t handle);
int ResourceUseCount(AppRecord* app, int type, uint16_t handle);
void SetResourceHandle(AppRecord* app, int type, uint32_t index, uint16_t handle);
// The item index of a bank handle, kNoResource for none.
uint16_t ResourceIndexOf(AppRecord* app, int type, uint16_t handle);

// An image made at run time (image edits): released at the next frame change.
void MarkRunTimeImage(AppRecord* app, uint16_t handle);

// The flags image items are added with: 0x8090, or 0x8010 when the command line asks for images
// without the display's colour hint.
inline constexpr uint32_t kImageLoadFlags = 0x8090;
inline constexpr uint32_t kImageLoadFlagsNoColourHint = 0x8010;
void SetImageLoadFlags(uint32_t flags);

// Name of the n-th temporary music file of this run of the player.
std::string MusicFileName(uint32_t n);

// Resources loaded on demand, when an object of the definition is made: 0 or 8.
int LoadObjectResources(AppRecord* app, ObjectDefinition* definition);
