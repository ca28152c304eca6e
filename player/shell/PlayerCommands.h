#pragma once
// The player's own menu commands (1008 to 1033), after the sub-applications and the menu event
// have seen them.
#include "platform/Window.h"

struct AppRecord;
struct FrameRunState;

// The frame's pause for a modal phase of the player (a dialog, a minimised window), and back;
// nothing when no frame runs.
void PauseForModal(FrameRunState* frameRunState);
void ResumeAfterModal(FrameRunState* frameRunState);

// A fade with a transition is under way: quitting, restarting, jumping and the menu events of
// sub-applications wait for its end.
bool FadingWithTransition(const AppRecord* app);

// WM_COMMAND to the frame windows of the running sub-applications.
void ForwardCommandToSubApplications(PlWParam wparam, PlLParam lparam);

// A menu or accelerator command of the main window while a frame runs. True when the window
// answers 0 at once, false when the default procedure follows.
bool RunPlayerCommand(AppRecord* app, FrameRunState* frameRunState, PlWindow* mainWindow, PlWParam wparam);
