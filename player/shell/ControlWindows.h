#pragma once
// Control windows of objects (the rich-text object's scroll bars, an extension's edit boxes):
// subclassed so that the player knows their object, hands their messages to the owner's
// callback first and moves the focus between them with TAB; the frame's window hooks; the mouse
// capture of frames in which the mouse moves a player.
#include "platform/Window.h"

#include <cstdint>

struct FrameRunState;
struct ObjectHeader;

// The owner's routine for its windows' messages; non-zero eats the message.
using ControlWindowCallback = intptr_t (*)(FrameRunState* frameRunState, PlWindow* window, unsigned message,
                                           PlWParam wparam, PlLParam lparam);

// The four property atoms ("krdp", "kprc", "kspc", then "knum"), made at start-up and deleted at
// shut-down.
int CreateWindowAtoms();
void DeleteWindowAtoms();

// Subclasses the windows of the object's control window list (a count, then the handles; a
// handle of 0 is an empty place), each once. A list that does not fit inside the object is left
// alone.
void HookObjectWindows(ObjectHeader* object, int16_t number, ControlWindowCallback callback);
PlResult ObjectWindowProc(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam);
ObjectHeader* GetObjectOfWindow(PlWindow* window, int16_t* number);

// TAB and Shift+TAB: the focusable control windows in object-table and list order, then the
// frame window. 1 when a control window took the focus.
int FocusNextControlWindow(FrameRunState* frameRunState);
int FocusPreviousControlWindow(FrameRunState* frameRunState);

// The frame's window hooks (extensions that asked for the frame's messages, by their priority,
// equal priorities in slot order); also the run state's atoms and window service.
void BuildWindowHookList(FrameRunState* frameRunState);
// The hook chain for a message of the main or frame window while a frame runs: TAB focus, the
// play area redisplayed with the window, then the hooks. Answers the WindowHookResult (0: none).
int DispatchWindowHooks(PlWindow* window, unsigned message, PlWParam wparam, PlLParam lparam);

void CaptureMouse(FrameRunState* frameRunState);
void ReleaseMouseCapture(FrameRunState* frameRunState);
void SetCursorShowCount(FrameRunState* frameRunState, int target);
