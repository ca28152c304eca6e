#pragma once
// Reading a frame from the data file, preparing the resources it uses, opening it (window
// title, surface, scroll area, the start of the frame and the choice between fade-in and
// running), and freeing it.
#include <cstdint>
#include <string>

struct AppRecord;
struct FrameDefinition;
struct FrameRunState;

// Reads frame number (of the current application) with its definitions and resources. None on
// failure; a positive code has been shown (when error messages are on) and is kept in *error.
FrameDefinition* LoadFrame(AppRecord* app, int32_t number, int* error = nullptr);
// Opens the application's next frame, loading it when it changed: 0 when it opened (the state
// is then fade-in, running or frame ended), -1 when loading failed (and has shown its error),
// else an error code (the state is then quit).
int OpenFrame(AppRecord* app);
void FreeFrame(AppRecord* app, FrameDefinition* frame);

// Makes the frame the application's current one, with its run state; answers the previous one.
FrameDefinition* SetCurrentFrame(AppRecord* app, FrameDefinition* frame);
void ClearCurrentFrame(AppRecord* app);
// Clears the event fields of a new frame and the current run state.
void ResetFrameFields(FrameDefinition* frame);

// The window title for the current frame, and setting it.
std::string FrameWindowTitle(const AppRecord* app, const FrameDefinition* frame);
void SetWindowTitle(AppRecord* app);
// The title never exceeds the window text buffer of the system the applications come from.
inline constexpr size_t kMaxWindowTitle = 511;

// Counts what the frame and its definitions use in the banks and lets the banks load and
// release accordingly: 0 or 8.
int PrepareFrameResources(AppRecord* app, FrameDefinition* frame);

// The frame window's client size for the frame: a docked sub-application's given size, the
// screen for screen-size frames, else the smaller of the window and the frame per axis.
void ComputeDisplaySize(const AppRecord* app, FrameDefinition* frame);

// Layer (or -1 for all): the sprites of its frame items go at once (never those of layer 0),
// then every layer in the range gets its initial values back, and with freeNames its name goes.
void FreeLayerSprites(FrameDefinition* frame, int32_t layer, bool freeNames);
// When a frame begins, restarts or ends, and when a saved position is restored: every layer back
// to its initial values; with sounds, also the application's sounds stop unless keepSounds is set
// or the application keeps them between frames.
void ResetAllLayers(FrameRunState* frameRunState);
void ResetAllLayersAndSounds(FrameRunState* frameRunState, bool keepSounds);
