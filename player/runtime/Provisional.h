#pragma once
// What the application runtime needs from parts of the player that are not built yet, each in
// the least form that lets applications load and frames run. Each says what it stands for;
// headless, every one of them behaves as its real counterpart does with no display.
#include "player/runtime/ObjectDefinition.h"

#include <cstdint>
#include <string>
#include <vector>

struct AppRecord;
struct FrameDefinition;
struct FrameRunState;
struct PlayerServices;
struct ZsPaletteEntry;
struct ZsSprite;
struct ZsSurface;

// ---- The shell: main window, menus, full screen, joystick (start-up and window code).

// Stands for CreateMainWindow of the main-window code: the player's main window exists.
int ProvisionalCreateMainWindow();
void ProvisionalDestroyMainWindow();
bool ProvisionalMainWindowVisible();
void ProvisionalShowMainWindow(bool maximised);
void ProvisionalUpdateMainWindowStyle(AppRecord* app);
// Stands for SetWindowText of the main window; the text is kept for who asks.
void ProvisionalSetMainWindowTitle(const std::string& title);
const std::string& ProvisionalMainWindowTitle();
// Stands for ZsWindowOption on the main window: command 4 reads and 2 writes option word A,
// 9 reads and 10 writes option word B.
uint32_t ProvisionalMainWindowOption(int command, uint32_t value);
// Stands for EnterFullScreen of the full-screen code; answers 0.
int ProvisionalEnterFullScreen(int mode);
// The full-screen display surface; none while windowed.
ZsSurface* ProvisionalFullScreenSurface();
// Stand for the menu code: the menu made from the template, its release, one command removed.
void ProvisionalLoadAppMenu(AppRecord* app);
void ProvisionalFreeAppMenu(AppRecord* app);
void ProvisionalRemoveMenuCommand(AppRecord* app, int command);
// Stands for the joystick driver's position query: false, as with no joystick connected.
bool ProvisionalJoystickPosition(int id);
// Stands for discarding pending keyboard and mouse messages (frame window code).
void ProvisionalFlushInputMessages();
// Stand for the mouse capture of the frame window and the frame's window hooks.
void ProvisionalCaptureMouse(FrameRunState* frameRunState);
void ProvisionalReleaseMouseCapture(FrameRunState* frameRunState);
void ProvisionalBuildWindowHookList(FrameRunState* frameRunState);

// ---- The frame window of the outside library (ZsWindow) and its sprites.

// A frame window until the library's window objects exist: what the frame loader sets on it.
struct ProvisionalFrameWindow {
    ZsSurface* surface = nullptr; // owned: deleted with the window
    uint32_t spriteCapacity = 0;  // option 1
    bool refreshEnabled = true;
    bool visible = false;
    bool scrollAreaSet = false; // else margins
    int32_t scroll[4] = {};     // area (left, top, right, bottom) or margins (x, y)
    uint32_t scrollValue = 0;
    std::string title; // a sub-application's frame window text
};
// Stand for CreateFrameWindow and its release: the application's frame window exists.
int ProvisionalCreateFrameWindow(AppRecord* app, void* parentWindow, uint32_t style, uint32_t extraStyle);
void ProvisionalDestroyFrameWindow(AppRecord* app);
ProvisionalFrameWindow* ProvisionalFrameWindowOf(const AppRecord* app);
ZsSurface* ProvisionalFrameWindowSurface(const AppRecord* app);
void ProvisionalFrameWindowSetSurface(AppRecord* app, ZsSurface* surface);
void ProvisionalFrameWindowOption(AppRecord* app, int option, uint32_t value);
void ProvisionalEnableFrameRefresh(AppRecord* app, bool enabled);
bool ProvisionalFrameWindowVisible(const AppRecord* app);
void ProvisionalShowFrameWindow(AppRecord* app);
void ProvisionalPlaceFrameWindow(AppRecord* app);
void ProvisionalPlaceSubAppWindow(AppRecord* app, FrameDefinition* frame);
void ProvisionalSetFrameWindowTitle(AppRecord* app, const std::string& title);
void ProvisionalSetScrollArea(AppRecord* app, int32_t left, int32_t top, int32_t right, int32_t bottom,
                              uint32_t value);
void ProvisionalSetScrollMargins(AppRecord* app, int32_t x, int32_t y, uint32_t value);
void ProvisionalClearScrollArea(AppRecord* app);
// Sprites: none exist until objects and backdrops are shown.
void ProvisionalDeleteAllSprites(AppRecord* app);
void ProvisionalResetSprites(AppRecord* app);
void ProvisionalDeleteSpriteNow(ZsSprite* sprite);
void ProvisionalDeleteBackdropSprites(FrameDefinition* frame, int32_t layer);
void ProvisionalRemoveAllSprites(FrameRunState* frameRunState);
void ProvisionalRecreateAllSprites(FrameRunState* frameRunState);
// Stand for the library's palettes: a sub-application's mapping of its frame palette.
std::vector<uint8_t> ProvisionalPaletteLoad(const ZsPaletteEntry* palette);
std::vector<uint8_t> ProvisionalPaletteMapping(AppRecord* app, const ZsPaletteEntry* palette);

// ---- Objects and display (run-time object list, display update, layers, sounds).

// What a creation asked for, kept for who wants to know until objects exist.
struct ProvisionalCreateRequest {
    uint16_t frameItem;
    int16_t definition;
    uint16_t flags;
};
// Stands for CreateFrameObject: no object is made yet (-1); the request is kept.
int32_t ProvisionalCreateFrameObject(FrameRunState* frameRunState, uint16_t frameItem, int16_t definition,
                                     int32_t x, int32_t y, int32_t direction, uint16_t flags, int32_t layer,
                                     int32_t slot);
const std::vector<ProvisionalCreateRequest>& ProvisionalCreateRequests();
void ProvisionalClearCreateRequests();
void ProvisionalDestroyFrameObject(FrameRunState* frameRunState, int32_t number, bool fast);
void ProvisionalRedisplayChangedObjects(FrameRunState* frameRunState);
void ProvisionalDestroyMarkedObjects(FrameRunState* frameRunState);
void ProvisionalObjectChanged(FrameRunState* frameRunState, int32_t number);
// Stands for sending PauseRunObject (pause) or ContinueRunObject to every extension object;
// the number of such broadcasts is counted.
void ProvisionalBroadcastPause(FrameRunState* frameRunState, bool pause);
int ProvisionalPauseBroadcasts(bool pause);
// Stands for UpdateDisplay: the frame is drawn; draws are counted.
void ProvisionalUpdateDisplay(FrameRunState* frameRunState);
int ProvisionalDisplayCount();
void ProvisionalRedrawFrame(FrameRunState* frameRunState, uint32_t options);
void ProvisionalClearDeferredDraws(FrameRunState* frameRunState);
void ProvisionalResetAllLayers(FrameRunState* frameRunState);
void ProvisionalResetAllLayersAndSounds(FrameRunState* frameRunState, bool keep);
void ProvisionalStopAllSamples();
void ProvisionalStopAllMusic();
// Stands for ReadPlayerControls: no key or joystick moves a player.
void ProvisionalReadPlayerControls(FrameRunState* frameRunState);
// Stands for CompleteDirectionTable of the animations.
void ProvisionalCompleteDirectionTable(uint8_t* properties, uint32_t size, uint32_t animationBlock);
// Stand for the global object store: nothing is stored between frames yet.
void ProvisionalStoreGlobalObjects(FrameRunState* frameRunState);
void ProvisionalRestoreGlobalObjects(FrameRunState* frameRunState);

// ---- Input recording, saved positions.

// Stands for the input recorder: no recording is made; answers the recorder mode (0).
uint16_t ProvisionalStartRecording(FrameRunState* frameRunState);
void ProvisionalFinishRecording(FrameRunState* frameRunState);
void ProvisionalRecordLoop(FrameRunState* frameRunState);
void ProvisionalPlayLoop(FrameRunState* frameRunState);
// Stand for the saved positions. Asking for a file answers -1 (none chosen); loading answers
// 0 (nothing was changed); 1 would mean restored, -1 failed after the frame was touched.
bool ProvisionalPositionWaiting(const AppRecord* app);
int32_t ProvisionalAskPositionFile(FrameRunState* frameRunState);
int ProvisionalLoadPositionFile(FrameRunState* frameRunState);
void ProvisionalSavePosition(FrameRunState* frameRunState);

// ---- Plug-ins: movement plug-ins, transitions.

// Stand for the movement plug-ins: none is found, so a plug-in movement gets no definition.
void ProvisionalCreatePluginMovement(AppRecord* app, ObjectDefinition* definition, uint32_t movement,
                                     const char* name, uint32_t identifier, const uint8_t* data,
                                     uint32_t size);
void ProvisionalFreePluginMovements(AppRecord* app, ObjectDefinition* definition);
// Stand for the transitions: no fade starts or steps; a fade-in ends as it would start.
int ProvisionalStartFadeIn(AppRecord* app, ZsSurface* previous);
int ProvisionalStartFadeOut(AppRecord* app);
int ProvisionalStepFade(AppRecord* app);
// Stands for killing the main window's modal-loop timer (id 11).
void ProvisionalKillModalTimer();

// ---- Resource banks and object fonts.

// Until banks hold items, each type counts this many item numbers; uses of others are dropped.
inline constexpr uint32_t kProvisionalBankItems = 4096;
bool ProvisionalAllocResourceUses(ResourceUseArrays* arrays);
// The banks' counting routines (an item used once more, one already loaded used again), and
// the remapping one (numbers are kept: banks number their items as the file does).
intptr_t ProvisionalCountResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t);
intptr_t ProvisionalCountKeptResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t);
intptr_t ProvisionalRemapResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t);
// Stands for UpdateFrameResources: the items used are the loaded ones, the others released.
void ProvisionalUpdateFrameResources(AppRecord* app, ResourceUseArrays* arrays);
// Stands for AddResources: the items used are loaded in addition.
void ProvisionalAddResources(AppRecord* app, ResourceUseArrays* arrays);
bool ProvisionalResourceLoaded(int type, uint32_t item);
void ProvisionalCountMenuImages(AppRecord* app, ResourceUseArrays* arrays, bool remapped);
void ProvisionalRemapMenuImages(AppRecord* app, ResourceUseArrays* arrays);
void ProvisionalFreeObjectFonts(AppRecord* app);

// ---- Start-up and shut-down steps of other parts of the player.

// Stand for the picture and sound filter managers and their release.
void ProvisionalInitFilterManagers();
void ProvisionalFreeFilterManagers();
