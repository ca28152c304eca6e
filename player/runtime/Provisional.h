#pragma once
// What the application runtime needs from parts of the player that are not built yet, each in
// the least form that lets applications load and frames run. Each says what it stands for;
// headless, every one of them behaves as its real counterpart does with no display. A few calls
// into built parts pass through here as well, only to count or keep what they did for the tests
// (creations, pause broadcasts, display updates, bank items loaded).
#include "player/runtime/ObjectDefinition.h"

#include <cstdint>
#include <vector>

struct AppRecord;
struct FrameRunState;
struct ZsSurface;

// ---- The shell: menus, full screen, joystick, mouse capture and window hooks.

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
// Stand for the mouse capture of the frame window and the frame's window hooks.
void ProvisionalCaptureMouse(FrameRunState* frameRunState);
void ProvisionalReleaseMouseCapture(FrameRunState* frameRunState);
void ProvisionalBuildWindowHookList(FrameRunState* frameRunState);

// ---- Objects and display (run-time object list, display update, layers, sounds).

// What a creation asked for, kept for who wants to know.
struct ProvisionalCreateRequest {
    uint16_t frameItem;
    int16_t definition;
    uint16_t flags;
};
// CreateFrameObject, with the request kept.
int32_t ProvisionalCreateFrameObject(FrameRunState* frameRunState, uint16_t frameItem, int16_t definition,
                                     int32_t x, int32_t y, int32_t direction, uint16_t flags, int32_t layer,
                                     int32_t slot);
const std::vector<ProvisionalCreateRequest>& ProvisionalCreateRequests();
void ProvisionalClearCreateRequests();
// Stands for telling the display an object changed: its update routine runs.
void ProvisionalObjectChanged(FrameRunState* frameRunState, int32_t number);
// PauseRunObject (pause) or ContinueRunObject sent to every extension object; the broadcasts
// are counted.
void ProvisionalBroadcastPause(FrameRunState* frameRunState, bool pause);
int ProvisionalPauseBroadcasts(bool pause);
// UpdateDisplay, the draws counted.
void ProvisionalUpdateDisplay(FrameRunState* frameRunState);
int ProvisionalDisplayCount();
// Stand for the layer resets and the sound code: nothing is reset or stopped yet.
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

bool ProvisionalAllocResourceUses(ResourceUseArrays* arrays);
// The banks' counting routines (an item used once more, one already loaded used again), and
// the remapping one (numbers are kept: banks number their items as the file does).
intptr_t ProvisionalCountResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t);
intptr_t ProvisionalCountKeptResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t);
intptr_t ProvisionalRemapResource(uint16_t* item, intptr_t type, intptr_t arrays, intptr_t);
// UpdateFrameResources and AddResources, the items loaded noted for ProvisionalResourceLoaded.
void ProvisionalUpdateFrameResources(AppRecord* app, ResourceUseArrays* arrays);
void ProvisionalAddResources(AppRecord* app, ResourceUseArrays* arrays);
bool ProvisionalResourceLoaded(int type, uint32_t item);
void ProvisionalCountMenuImages(AppRecord* app, ResourceUseArrays* arrays, bool remapped);
void ProvisionalRemapMenuImages(AppRecord* app, ResourceUseArrays* arrays);
void ProvisionalFreeObjectFonts(AppRecord* app);

// ---- Start-up and shut-down steps of other parts of the player.

// Stand for the picture and sound filter managers and their release.
void ProvisionalInitFilterManagers();
void ProvisionalFreeFilterManagers();
