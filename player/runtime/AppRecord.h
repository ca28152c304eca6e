#pragma once
// One loaded application: the main one or a running sub-application. The record owns
// everything read from the data file and frees it in FreeApplication (AppList.h), except the
// player data it shares with its parent.
#include "extension-interface/ValueRecord.h"
#include "platform/Window.h"
#include "player/runtime/Chunks.h"
#include "player/runtime/ExtensionHost.h"
#include "zrvs2/ZsFile.h"
#include "zrvs2/ZsInstance.h"
#include "zrvs2/ZsList.h"
#include "zrvs2/ZsSurface.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SpareBlocks;

struct FrameDefinition;
struct AppIcon;
struct ObjectDefinition;
struct ResourceBanks;
struct FrameRunState;

// Frees the application's bank tables (ResourceBanks.cpp), so that the record can own them
// without knowing their layout.
struct ResourceBanksDeleter {
    void operator()(ResourceBanks* banks) const noexcept;
};
// The same for its store of global objects (player/app/GlobalObjectStore.cpp).
struct GlobalObjectStore;
struct GlobalObjectStoreDeleter {
    void operator()(GlobalObjectStore* store) const noexcept;
};
// The same for its movement plug-ins and their objects (player/movement/MovementPlugins.cpp).
struct MovementPluginTable;
struct MovementPluginTableDeleter {
    void operator()(MovementPluginTable* table) const noexcept;
};

// Flag word A of the application header.
enum : uint16_t {
    kAppFlagAMainWindowProc = 0x0001,
    kAppFlagAWindowStyle = 0x0002,
    kAppFlagACatchUp = 0x0008,    // frame loops catch up with lost time
    kAppFlagAStretch = 0x0010,    // the frame display is stretched to the window
    kAppFlagAMenuHidden = 0x0080, // with 0x0100: no menu bar when the window is first shown
    kAppFlagAMenuShown = 0x0100,
    kAppFlagAMaximised = 0x0200,
    kAppFlagAActivate32 = 0x0400, // the instance is activated with 32 instead of 1
    kAppFlagAFullScreen = 0x0800, // start in full screen
    kAppFlagAKeepFullScreenCommand = 0x1000,
    kAppFlagABanks = 0x8000,
};
// Flag word B.
enum : uint16_t {
    kAppFlagBKeepSounds = 0x0001,
    kAppFlagBOneFrame = 0x0004,      // ends after its first frame; no frame passwords kept
    kAppFlagBWindowOptionA = 0x0008, // main window option word A gets 0x04; samples get flag 0x20
    kAppFlagBPlacement = 0x0080,
    kAppFlagBNoClose = 0x0200, // the main window's close command is ignored
    kAppFlagBHidden = 0x0400,  // the main window is not shown when a frame opens
    kAppFlagBNoTheme = 0x0800,
    kAppFlagBVerticalSync = 0x1000,
    kAppFlagBWindowProcs = 0x2000,
    kAppFlagBMdi = 0x4000,
    kAppFlagBRunInModalLoops = 0x8000,
};
// Flag word C.
enum : uint16_t {
    kAppFlagCDirect = 0x0002,
    kAppFlagCVideoMemory = 0x0004,
    kAppFlagCStopSharing = 0x0008,       // a sub-application stops sharing player data
    kAppFlagCFilesInTempFolder = 0x0040, // the application's files were extracted to the plug-in folder
};

constexpr uint32_t kAppHeaderSize = 112;
constexpr uint32_t kPlayerControlsSize = 72;
constexpr uint32_t kPlayerNamesSize = 400;
constexpr int kPlayerCount = 4;
// Frames are numbered in 15 bits where a jump names one by number.
constexpr uint32_t kMaxFrames = 0x7FFF;
constexpr uint32_t kMinFrameRate = 1, kMaxFrameRate = 1000;

// The 16-byte file header, as read.
struct AppFileHeader {
    char magic[4] = {};
    uint16_t version = 0;
    uint16_t unused = 0;
    uint32_t mainField = 0;      // 3 for a main application
    uint32_t headerSumField = 0; // 200 to 244 skip the frame item lists' header-sum check
};

// The application header (chunk 0x2223): the stored bytes and their fields.
struct AppHeader {
    uint8_t stored[kAppHeaderSize] = {};
    uint16_t flagsA = 0, flagsB = 0;
    uint16_t displayMode = 0; // preferred display mode: the low 4 bits are a mode code
    uint16_t flagsC = 0;
    int16_t windowWidth = 0, windowHeight = 0;
    int32_t initialScore = 0, initialLives = 0; // ones' complement of the values
    uint8_t controls[kPlayerControlsSize] = {}; // 4 u16 control types, then key assignments
    uint32_t borderColour = 0;
    uint32_t frameCount = 0;
    uint32_t frameRate = 0; // kept within kMinFrameRate .. kMaxFrameRate
    uint8_t menuBar = 0;
};

// Where a chunk lies in the data file, for the readers that take it up later.
struct AppChunkPlace {
    int64_t position = -1; // of the body
    uint32_t size = 0;
    uint16_t id = 0, flags = 0;
};

// A data file embedded in the application.
struct EmbeddedFile {
    std::string name;     // as stored, after RemapAppPath; shorter than 260 bytes
    std::string tempCopy; // a readable copy, empty when none
    uint32_t size = 0;
    int64_t offset = 0; // of the data in the application file
    int32_t useCount = 0;
};

// Player data of an application: its own, or its parent's when shared.
struct PlayerData {
    uint8_t controls[kPlayerControlsSize] = {};
    char names[kPlayerNamesSize] = {};
    int32_t lives[kPlayerCount] = {};  // ones' complement of the values
    int32_t scores[kPlayerCount] = {}; // ones' complement of the values
};

enum AppState : int32_t {
    kAppStateStart = 0,
    kAppStateOpenFrame = 1,
    kAppStateFadeIn = 2,
    kAppStateRunning = 3,
    kAppStateFadeOut = 4,
    kAppStateFrameEnded = 5,
    kAppStateQuit = 6,
};

// Bits of the 16-bit state word.
enum : uint16_t {
    kAppStateMenuImagesRemapped = 0x02,
    kAppStateLoopRunning = 0x04,
    kAppStatePausedBeforeModal = 0x08,
};

struct AppRecord {
    AppFileHeader fileHeader;
    AppHeader header;

    std::string name;
    std::string dataFilePath; // player path of the data file, or of the program holding the data
    std::string buildFolderA, buildFolderB; // paths under them are remapped (Paths.h)
    std::string aboutText105, aboutText104;
    std::string tempFolder; // made on first use by GetTempFolder, removed at release

    ZsInputFile dataFile = kZsNoFile;
    int64_t dataOffset = 0; // of the application data inside the file (0 for a separate file)
    // What the data file's unpack budget held once the application was loaded: each frame that
    // opens starts again from it, its predecessor's share freed.
    uint64_t unpackBudgetAfterLoad = kAppUnpackBudget;

    std::string helpPath;
    std::unique_ptr<AppIcon> icon; // sub-applications in a pop-up window

    std::vector<uint8_t> menuTemplate; // main application only
    std::vector<uint8_t> menuImages;   // u32 count, then 4-byte entries
    void* menu = nullptr;              // the menu made from the template (PlMenu)
    uint16_t menuState = 0;
    std::vector<uint8_t> accelerators; // 8-byte entries copied from the menu chunk

    uint32_t framesLoaded = 0;               // frame directory entries met while loading
    std::vector<uint16_t> frameHandles;      // frame handle -> frame number, 0xFFFF none
    std::vector<int64_t> frameOffsets;       // file position of each frame's sub-chunks
    std::vector<uint32_t> frameSizes;        // bytes of each frame's directory entry
    std::vector<std::string> framePasswords; // empty when no frame has one or not kept
    bool framePasswordsKept = false;
    bool anyFramePassword = false;
    std::vector<ZsPaletteEntry> palette; // the first frame palette, 256 entries, or empty

    // Chunks read by the readers of other parts of the player (plug-in lists, banks); until
    // those read them, only their places are known.
    std::vector<AppChunkPlace> extensionLists;
    ExtensionSlots extensionSlots; // loaded from those lists; freed by UnloadExtensions
    AppChunkPlace movementPluginList;
    // The plug-ins of that list and the objects they made, once the list is read.
    std::unique_ptr<MovementPluginTable, MovementPluginTableDeleter> movementPlugins;
    std::array<AppChunkPlace, 4> bankOffsets; // images, fonts, sounds, music
    std::array<AppChunkPlace, 4> banks;
    // Set when the application's end released its banks: from then on nothing is loaded,
    // counted or released for it (a freed item number may already name another's item).
    bool banksReleased = false;
    // The banks' tables, made on first use (ResourceBanksOf) and freed with the record or when
    // the application's end releases them.
    std::unique_ptr<ResourceBanks, ResourceBanksDeleter> resourceBanks;
    std::array<ZsInputFile, 4> bankFiles{kZsNoFile, kZsNoFile, kZsNoFile, kZsNoFile};

    ZsList embeddedFiles{}; // of EmbeddedFile, owned

    // Object definitions (ObjectDefinition.h), owned: by index, and by number through the map.
    std::vector<ObjectDefinition*> definitions;
    bool definitionListRead = false;
    uint32_t definitionBound = 0;        // largest number + 1
    std::vector<uint16_t> definitionMap; // number -> index, 0xFFFF for none
    uint32_t definitionCursor = 0;

    AppRecord* parent = nullptr;
    void* subAppObject = nullptr;
    uint32_t subAppOptions = 0; // SubAppFlags (SubAppFlags.h)
    int32_t subAppWidth = 0, subAppHeight = 0;
    bool subAppShown = true; // a hidden sub-application's frame window stays hidden as its frames open
    // Set while a saved position rebuilds the frame: its objects are made again from the file, and
    // a sub-application object makes its child from what was saved, not at its creation.
    bool restoringPosition = false;
    // Set while a saved position rebuilds the frame: the freed objects' blocks are kept there for
    // the objects made again (SpareBlocks.h). Not owned.
    SpareBlocks* spareBlocks = nullptr;

    ZsInstance* bank = nullptr;
    int32_t surfaceDepth = 0;
    ZsPrototype prototype;
    bool hasPrototype = false;

    AppChunkPlace frameWindowMarker; // chunk 0x222C
    void* frameWindow = nullptr;     // made by the frame window Part
    bool frameWindowMade = false;

    FrameDefinition* currentFrame = nullptr;
    FrameRunState* frameRunState = nullptr; // of the frame playing (NoteFrameRunState), not owned
    bool modalTimer = false;
    // Set while a step started from a window message runs (timer 11): no second one starts inside.
    bool stepGuard = false;
    // Steps of the state machine under way, nested ones included (a window message's step runs
    // inside the wait of the step that was running).
    int32_t stepDepth = 0;
    uint32_t clockStart = 0;
    // Frames begun (restarts included) in the second of the clock that began at frameStartsSecond.
    uint32_t frameStartsSecond = 0;
    int32_t frameStartsInSecond = 0;

    int32_t state = kAppStateStart;
    // The error that ended the application (a frame that could not open), 0 after a normal end:
    // the player's exit code tells one from the other.
    int32_t endError = 0;
    int32_t startFrame = 0, nextFrame = 0, currentFrameNumber = -1;

    uint16_t savedFlagsA = 0;
    uint16_t stateWord = 0;
    int32_t stopped = 0;

    bool shareControls = false, shareLives = false, shareScores = false, shareValues = false,
         shareStrings = false;
    // Player data in use: this record's own or an ancestor's; null when absent.
    PlayerData own;
    uint8_t* controls = nullptr;
    char* playerNames = nullptr;
    int32_t* lives = nullptr;
    int32_t* scores = nullptr;

    std::vector<uint8_t> valuesBlock;  // chunk 0x2232, checked at load
    std::vector<ValueRecord> values;   // integers and doubles only
    std::vector<uint8_t> stringsBlock; // chunk 0x2233, checked at load
    std::vector<std::string> strings;

    // The store of global objects, made when a frame first stores into it.
    std::unique_ptr<GlobalObjectStore, GlobalObjectStoreDeleter> globalObjects;
    // A saved position chosen in one frame for another: its file and the identifier it was asked
    // with, kept until that frame starts and loads it.
    bool positionWaiting = false;
    std::string positionToRestore;
    uint32_t positionIdentifierToRestore = 0;

    uint32_t modalNesting = 0;
    uint32_t headerSum = 0;               // running sum over the application header
    std::vector<uint8_t> fullScreenBlock; // chunk 0x2245

    bool verified = true;
};

// A chunk-0x2235 icon, or a sub-application's stored one, turned into pixels (alpha from the
// mask) for the window.
struct AppIcon : PlIcon {};
