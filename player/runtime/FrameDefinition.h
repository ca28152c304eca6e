#pragma once
// The current frame as loaded from the data file: its header, layers, frame items, palette and
// the blocks the other parts of the player take up (transitions, events). It stays in memory
// until the application moves to another frame; reopening the same frame reuses it.
#include "extension-interface/ExtensionBasics.h"
#include "player/runtime/EventProgramRecord.h"
#include "zrvs2/ZsInstance.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ZsSurface;
struct ZsSprite;
struct ZsPalette;

// Flags of the frame header.
namespace FrameFlags {
inline constexpr uint32_t kTitleWithName = 0x0001;     // the window title shows the frame name
inline constexpr uint32_t kReplaceWindow = 0x0002;     // re-place the frame window when it opens
inline constexpr uint32_t kStartFromPrevious = 0x0004; // the new surface copies the previous display
inline constexpr uint32_t kWholeFrame = 0x0020;        // scroll area, collision map and tests over the frame
inline constexpr uint32_t kPassword = 0x0040;
inline constexpr uint32_t kScreenSize = 0x0100;
inline constexpr uint32_t kResourcesOnDemand = 0x0400; // definitions load their resources at first use
inline constexpr uint32_t kNoSurface = 0x0800;
inline constexpr uint32_t kStopSharing = 0x1000;
inline constexpr uint32_t kRecordInput = 0x4000;
inline constexpr uint32_t kTimeBasedMovement = 0x8000;
} // namespace FrameFlags

// Chunks of a frame, after those the application loader reads (AppChunks.h).
enum FrameSubChunkId : uint16_t {
    kFrameChunkItems = 0x3338,
    kFrameChunkFadeIn = 0x333B,
    kFrameChunkFadeOut = 0x333C,
    kFrameChunkEvents = 0x333D,
    kFrameChunkLayers = 0x3341,
    kFrameChunkVirtualRect = 0x3342,
    kFrameChunkRecordingFile = 0x3343,
    kFrameChunkRandomSeed = 0x3344,
    kFrameChunkMovementRate = 0x3347,
};

// Flags of a layer.
namespace LayerFlags {
inline constexpr uint32_t kCoefficientX = 0x01;
inline constexpr uint32_t kCoefficientY = 0x02;
inline constexpr uint32_t kAlternativeSprites = 0x04;
inline constexpr uint32_t kVisible = 0x10;
inline constexpr uint32_t kWrapX = 0x20;
inline constexpr uint32_t kWrapY = 0x40;
inline constexpr uint32_t kNeedsRedraw = 0x10000;
inline constexpr uint32_t kHiding = 0x20000;
inline constexpr uint32_t kShowing = 0x40000;
} // namespace LayerFlags

// The 20 bytes of a stored layer: its values as the frame opens.
struct LayerValues {
    uint32_t flags = 0;
    float coefficientX = 1.0f;
    float coefficientY = 1.0f;
    uint32_t itemCount = 0; // frame items on the layer, from firstItem
    uint32_t firstItem = 0;
};

// Run-time backdrops and ladder zones of a layer belong to the display (their own records);
// the frame keeps them here so that freeing a layer frees them.
struct LayerRecord {
    std::string name;
    int32_t offsetX = 0, offsetY = 0;
    int32_t pendingOffsetX = 0, pendingOffsetY = 0;
    std::vector<void*> backdrops; // run-time backdrop entries (the display's), none yet
    std::vector<ObjectRect> ladderZones;
    int32_t zOrder = 0; // raised for each object placed on the layer
    LayerValues current;
    LayerValues initial; // put back when the frame is freed or restarted
};

// Frame items: the objects and backdrops a frame places.
inline constexpr int kFrameItemSprites = 4; // plain, x-wrapped, y-wrapped, both
struct FrameItem {
    uint16_t handle = 0;
    uint16_t definition = 0; // definition number
    int32_t x = 0, y = 0;
    uint16_t createdByEvents = 0; // non-zero: not created at frame start
    uint16_t word14 = 0;
    uint16_t layer = 0;
    int16_t kind = 0; // the definition's kind
    std::array<ZsSprite*, kFrameItemSprites> sprites{};
};
inline constexpr uint16_t kNoFrameItem = 0xFFFF;

// The frame header's four values as read, and what loading derives from them.
struct FrameHeader {
    int32_t width = 0, height = 0;
    uint32_t background = 0; // colour value, red in the low byte
    uint32_t flags = 0;      // FrameFlags
};

struct FrameDefinition {
    int32_t number = -1;
    FrameHeader header;
    // A screen-size frame takes the screen's size; the stored one is kept here.
    int32_t storedWidth = 0, storedHeight = 0;
    std::string name;
    std::vector<ZsPaletteEntry> palette; // 256 entries, or empty without a palette chunk
    ZsSurface* surface = nullptr;        // the frame window's surface while the frame is open

    // Scroll position drawn and first-layer position; zeroed when the frame opens.
    int32_t scrollX = 0, scrollY = 0, layerScrollX = 0, layerScrollY = 0;

    std::vector<LayerRecord> layers;
    ObjectRect virtualRect{}; // -1 for right or bottom: no limit
    bool hasVirtualRect = false;

    std::vector<FrameItem> items;
    uint32_t handleBound = 0;           // largest handle + 1
    std::vector<uint16_t> handleToItem; // handleBound + 1 entries, kNoFrameItem for none
    uint32_t itemCursor = 0;

    // A sub-application's mapping of its palette: loaded for a display of more colours, or a
    // 256-byte table onto the root application's frame palette for a 256-colour one.
    ZsPalette* paletteLoaded = nullptr;
    std::vector<uint8_t> paletteTable;

    std::vector<uint8_t> fadeIn, fadeOut; // transition records, empty when none
    ZsSurface* transitionSurfaces[2] = {};
    void* transition = nullptr;

    // The request that ended the frame (0 while it runs) and its argument.
    int16_t endRequest = 0;
    int32_t endArgument = 0;

    bool hasRunState = false;
    FrameRunState* runState = nullptr;
    uint16_t keptLoopFlags = 0; // loop flags a new run state of the frame takes over

    // The frame's event program, as the event engine loaded it (empty without an event chunk).
    EventProgram events{};
    uint8_t playerCount = 0; // players the events use
    int32_t initialScrollX = 0, initialScrollY = 0;
    int32_t maxObjects = 0;      // object numbers of the frame
    int32_t objectInfoCount = 0; // entries of the object-info list
    uint16_t frameEventFlags = 0;

    // Time and ticks that had passed before a fade-in began.
    int32_t millisecondsBeforeFadeIn = 0;
    int64_t ticksBeforeFadeIn = 0;

    ZsSurface* savedDisplaySurface = nullptr; // during a transition

    int32_t displayWidth = 0, displayHeight = 0; // the frame window's client size
    uint32_t scrollAreaValue = 0;
    std::string recordingFile; // a file name only, without folders
    int16_t randomSeed = -1;   // -1: taken from the clock
    uint32_t movementRateBase = 0;
    // The texts of string values that a frame put back after a failed position load holds: kept
    // with the frame, as no object owns them.
    std::vector<std::unique_ptr<char[]>> keptValueTexts;
};

// Largest frame side: far from the 32-bit limits that play areas and scroll positions add to.
inline constexpr int32_t kMaxFrameSide = 0x100000;
// The frame run state's object table never has fewer numbers than this, nor more than object
// numbers can name.
inline constexpr int32_t kMinFrameObjects = 300;
inline constexpr int32_t kMaxFrameObjects = 0x7FFF;
