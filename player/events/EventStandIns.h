#pragma once
// What the event engine needs from other parts of the player, each in the least form its callers
// need. Still stand-ins, to be replaced by the real thing: position parameters and direction
// masks of the object routines, and the menus of the host below. The random generator, frame
// items, embedded files, the clipboard, external programs, paths, the command line and the
// frame's pause are the player's own.
#include "extension-interface/FrameRunState.h"
#include "extension-interface/ValueRecord.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The frame's 16-bit generator: seed = seed x 31415 + 1; answers 0 to n - 1 (0 for n below 1).
int32_t EventRandom(FrameRunState* frameRunState, int32_t n);

// Position parameters (types 16 and others) as object routines read them; false when the
// parameter gives no position.
bool ReadEventPosition(FrameRunState* frameRunState, const EventParameter* parameter, int32_t* x, int32_t* y);
// One direction (0 to 31) among those a 32-bit mask allows; 0 for an empty mask.
int32_t EventDirectionFromMask(FrameRunState* frameRunState, uint32_t mask);

// The handle of the first of the frame's items that places an object-info number; -1 for none
// (or without a loaded frame).
int32_t FirstFrameItemOf(FrameRunState* frameRunState, uint16_t objectInfoNumber);

// The facilities that system routines reach outside the event engine. Each is a plain routine
// so that tests can put their own in place; the defaults are the player's own: the clipboard and
// programs of the platform layer, the main window, the frame's pause, the running application's
// path and the player's command line. Only the menu routines are still stand-ins (no menu)
// until the application menu of the shell exists.
struct EventHost {
    // Menus of the application's main window; state answers -1 when there is no menu, else
    // bit 0x08 checked and bit 0x01 greyed. Stand-ins without a menu until the shell's menu.
    int (*menuState)(FrameRunState* frameRunState, uint32_t command);
    void (*enableMenuItem)(FrameRunState* frameRunState, uint32_t command, bool enabled);
    void (*checkMenuItem)(FrameRunState* frameRunState, uint32_t command, bool checked);
    bool (*menuBarShown)(FrameRunState* frameRunState);
    void (*showMenuBar)(FrameRunState* frameRunState, bool shown);
    void (*postMenuCommand)(FrameRunState* frameRunState, uint32_t command);
    // The clipboard's text (Windows-1252 inside the player).
    bool (*clipboardHasText)();
    std::string (*clipboardText)();
    // false when the clipboard cannot be opened.
    bool (*setClipboardText)(const std::string& text);
    // Starts a program from its arguments (no shell): the first names the program as the
    // application gives it (a player path, or a bare name looked up as the system does), the
    // others are passed as they are. Answers an id, or -1 when it was refused.
    int64_t (*startProgram)(const std::vector<std::string>& arguments);
    // While the program runs: true. Called between message pumps while the player waits.
    bool (*programRunning)(int64_t id);
    // Pumps the waiting messages, then waits up to that long for the program's end or the next
    // message.
    void (*pumpMessagesAndWait)(FrameRunState* frameRunState, int64_t program, int milliseconds);
    void (*showMainWindow)(FrameRunState* frameRunState, bool shown);
    void (*pauseFrame)(FrameRunState* frameRunState);
    void (*resumeFrame)(FrameRunState* frameRunState);
    // Parts of the application's path: 1 drive, 2 directory, 3 drive and directory, 4 name
    // without extension, 5 the player's plug-in folder ending with '\'.
    std::string (*appPathPart)(FrameRunState* frameRunState, int part);
    // The player's command line up to its last data-file switch.
    std::string (*commandLine)();
    // Embedded data files: a readable copy's path ("" when there is none), use counts.
    std::string (*embeddedFilePath)(FrameRunState* frameRunState, const char* name);
    void (*acquireEmbeddedFile)(FrameRunState* frameRunState, const char* name);
    void (*releaseEmbeddedFile)(FrameRunState* frameRunState, const char* name);
};
extern EventHost g_eventHost;
// The defaults above.
EventHost DefaultEventHost();

// Part of a player path as the application's path expressions answer it: 1 drive (letter and
// colon), 2 directory (up to and including its last backslash), 3 both, 4 file name without its
// extension; any other part "".
std::string PathPart(std::string_view path, int part);
