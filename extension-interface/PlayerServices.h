#pragma once
// The player's services for its plug-ins outside any object: handles, the current application
// and frame, and a row of routines. A plug-in receives it in every load-time entry point and may
// keep the pointer while it is loaded; the player fills it while it starts and keeps the current
// application, frame and sub-name up to date. Plug-ins index it by word, so every word keeps its
// place; the words the player keeps for itself stay 0 here.
#include "extension-interface/ExtensionBasics.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// module: any address inside the plug-in (one of its own routines or variables); the player
// finds the slot whose library holds it.
using GetExtensionUserDataRoutine = intptr_t (*)(AppRecord* app, const void* module);
using SetExtensionUserDataRoutine = intptr_t (*)(AppRecord* app, const void* module, intptr_t value);
using ModelessDialogRoutine = intptr_t (*)(PlWindow* window);
using PasteImageIntoBackgroundRoutine = intptr_t (*)(ZsSurface* surface, int32_t x, int32_t y, int32_t effect,
                                                     int32_t effectParameter, int32_t obstacleType,
                                                     int32_t layer);
// pathOut: kPathBufferSize bytes.
using AcquireEmbeddedFileRoutine = intptr_t (*)(const char* name, char* pathOut, intptr_t ignored);
using ReleaseEmbeddedFileRoutine = intptr_t (*)(const char* name);
// Answers a file handle of the outside library, -1 when the file cannot be opened.
using OpenDataFileRoutine = intptr_t (*)(const char* name, uint32_t* sizeOut, intptr_t ignored);
using CloseDataFileRoutine = intptr_t (*)(intptr_t handle);
using PlayerVersionRoutine = intptr_t (*)();
using GeneralServiceRoutine = intptr_t (*)(PlayerServices* services, intptr_t code, intptr_t a, intptr_t b,
                                           intptr_t c);

inline constexpr intptr_t kPlayerVersion = 0x020040FE;

namespace GeneralServiceCode {
inline constexpr intptr_t kLayoutDockedWindows = 19;
inline constexpr intptr_t kAllocate = 100;       // a bytes, C runtime
inline constexpr intptr_t kAllocateZeroed = 101; // a bytes, zero-filled
inline constexpr intptr_t kResize = 102;         // block a to b bytes
inline constexpr intptr_t kFree = 103;           // block a
inline constexpr intptr_t kGetSoundPlayer = 104;
inline constexpr intptr_t kReleaseSoundPlayer = 105;
inline constexpr intptr_t kBeginModal = 106;
inline constexpr intptr_t kEndModal = 107;
inline constexpr intptr_t kParseEffectName = 108;
inline constexpr intptr_t kNothing = 109;
inline constexpr intptr_t kLoadImageFile = 110;
} // namespace GeneralServiceCode

inline constexpr size_t kPlayerServicesWords = 86;

struct PlayerServices {
    void* playerInstance;         // 0
    ZsInstance* library;          // 1
    ZsWindow* mainWindowObject;   // 2
    ZsWindow* frameWindowObject;  // 3
    PlWindow* mainWindow;         // 4
    PlWindow* frameWindow;        // 5
    intptr_t playerWord6;         // 6
    intptr_t displayMode;         // 7
    intptr_t playerWords8[5];     // 8..12
    AppRecord* app;               // 13: the current application
    FrameDefinition* frame;       // 14
    FrameRunState* frameRunState; // 15
    intptr_t soundFlags;          // 16
    const char* extensionSubName; // 17: set to the slot's sub-name before each GetRunObjectInfos
    intptr_t playerWord18;        // 18
    const char* applicationPath;  // 19: the file that holds the application data
    intptr_t playerWords20[53];   // 20..72
    GetExtensionUserDataRoutine GetExtensionUserData;         // 73
    SetExtensionUserDataRoutine SetExtensionUserData;         // 74
    ModelessDialogRoutine RegisterModelessDialog;             // 75
    ModelessDialogRoutine UnregisterModelessDialog;           // 76
    PasteImageIntoBackgroundRoutine PasteImageIntoBackground; // 77
    AcquireEmbeddedFileRoutine AcquireEmbeddedFile;           // 78
    ReleaseEmbeddedFileRoutine ReleaseEmbeddedFile;           // 79
    OpenDataFileRoutine OpenDataFileService;                  // 80
    CloseDataFileRoutine CloseDataFileService;                // 81
    void* reserved82;                                         // 82
    void* reserved83;                                         // 83
    PlayerVersionRoutine PlayerVersionService;                // 84
    GeneralServiceRoutine GeneralService;                     // 85
};

// The word index of each field is part of the interface.
constexpr size_t PlayerServicesWord(size_t offset) {
    return offset / sizeof(intptr_t);
}
static_assert(std::is_standard_layout_v<PlayerServices>);
static_assert(sizeof(PlayerServices) == kPlayerServicesWords * sizeof(intptr_t));
static_assert(PlayerServicesWord(offsetof(PlayerServices, displayMode)) == 7);
static_assert(PlayerServicesWord(offsetof(PlayerServices, app)) == 13);
static_assert(PlayerServicesWord(offsetof(PlayerServices, soundFlags)) == 16);
static_assert(PlayerServicesWord(offsetof(PlayerServices, applicationPath)) == 19);
static_assert(PlayerServicesWord(offsetof(PlayerServices, GetExtensionUserData)) == 73);
static_assert(PlayerServicesWord(offsetof(PlayerServices, CloseDataFileService)) == 81);
static_assert(PlayerServicesWord(offsetof(PlayerServices, GeneralService)) == 85);
