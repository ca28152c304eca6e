#pragma once
// Frame fades: the fade-in of a frame that opens (application state 2) and the fade-out of a
// frame that ended (state 4), each through the transition plug-in its record names. The fade
// draws into the frame surface, one step per frame period, and the frame window shows it.
struct AppRecord;
struct FrameDefinition;
struct ZsSurface;

// After the frame's first loop. previous: the last frame's surface, shown centred on the border
// colour when the record gives no colour to start from. 1 started (state 2); 0 not started: the
// objects that waited for it are made now.
int StartFadeIn(AppRecord* app, ZsSurface* previous);
// One step; 1 while the fade runs. 0 once it has finished, or after the quit command (state 6,
// frame end code -2) or the restart command (state 0, end code 4).
int StepFadeIn(AppRecord* app);
// Ends and destroys the transition, state 2 becomes 3, the waiting objects are made.
void EndFadeIn(AppRecord* app);

// When the frame loop ended: 1 started (state 4), 0 not (the frame ends at once).
int StartFadeOut(AppRecord* app);
int StepFadeOut(AppRecord* app);
// State 4 becomes 5.
void EndFadeOut(AppRecord* app);

// A frame freed while its fade runs lets the transition and its pictures go.
void ReleaseFrameTransition(FrameDefinition* frame);
